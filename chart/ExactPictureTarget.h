#pragma once

#include <QImage>

class QPainter;

// The format of the image `painter` draws into when a picture drawn apart, in that format and
// at the origin, then copied in at a whole-pixel offset gives the very pixels of drawing
// directly there: a 32-bit image at one device pixel per pixel, under no transformation but a
// whole-pixel offset. Format_Invalid for any other target (printers, SVG, scaled painters).
QImage::Format ExactPictureFormat(const QPainter& painter);

// Copies `image` to `at` (the painter's coordinates) one rectangle of the area being painted at
// a time. Under a clip of several rectangles Qt blends a copy row by row, and hands it to its
// thread pool once it spans about a hundred rows, whose wake-ups at every paint cost the
// window more than the copy; within one rectangle it copies the rows as they are. Only for a
// painter with no clip of its own, on a target ExactPictureFormat accepts.
void DrawImageByRects(QPainter& painter, QPoint at, const QImage& image);
