#pragma once

#include <QRect>

class QPainter;
class QPainterPath;

// Strokes `path` with the painter's pen, clipped to `clip`, in exactly the pixels one
// drawPath of the whole path gives there, at a fraction of the cost for a long trace: Qt's
// antialiasing rasteriser keeps each pixel row's cells in a list it walks on every insert,
// so a row crossed by hundreds of pixels of outline costs the square of them. Each strip of
// columns is stroked from only the segments that can reach it; the outline of the ones left
// out closes on itself outside the strip and adds nothing to its pixels.
//
// Holds only on a raster device under a whole-pixel translation; elsewhere (vector devices,
// scaled printing) it strokes the path whole. `reach` is how far the pen's marks spread
// beyond a segment's control points: half its width, and the antialiasing's pixel.
void StrokeInStrips(QPainter& painter, const QPainterPath& path, const QRect& clip, double reach);
