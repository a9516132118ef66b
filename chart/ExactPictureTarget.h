#pragma once

#include <QImage>

class QPainter;

// The format of the image `painter` draws into when a picture drawn apart, in that format and
// at the origin, then copied in at a whole-pixel offset gives the very pixels of drawing
// directly there: a 32-bit image at one device pixel per pixel, under no transformation but a
// whole-pixel offset. Format_Invalid for any other target (printers, SVG, scaled painters).
QImage::Format ExactPictureFormat(const QPainter& painter);

// Copies `image` to `at` in bands of rows. Qt hands a copy under a clip of several rectangles to
// its thread pool once it spans about a hundred rows, and waking the workers at every paint
// costs the window more than the copy itself.
void DrawImageInBands(QPainter& painter, QPoint at, const QImage& image, const QRect& source);
