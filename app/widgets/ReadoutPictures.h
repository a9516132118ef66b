#pragma once

#include "app/widgets/SevenSegmentReadout.h"

#include <QImage>
#include <QSize>

#include <vector>

// Pictures of the readout's last few faces: a sensor's readings wander over a handful of
// values, and drawing the antialiased segments afresh cost the window more at each reading
// than the chart's frame. Copied in at a whole-pixel offset onto a 32-bit image they give the
// very pixels of PaintReadout drawn there (ExactPictureFormat says where that holds).
class ReadoutPictures {
public:
    static constexpr std::size_t kKept = 32;

    // The picture of `cells` at `size` in `format`, drawn with PaintReadout when not kept.
    const QImage& picture(const ReadoutCells& cells, char decimalSeparator, QSize size,
                          QImage::Format format);

private:
    struct Face {
        ReadoutCells cells;
        char decimalSeparator = '.';
        QSize size;
        QImage picture; // its format is part of what it shows
    };

    // Most recently shown first.
    std::vector<Face> faces_;
};
