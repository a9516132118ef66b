#include "app/widgets/ReadoutPictures.h"

#include <QPainter>

#include <algorithm>

const QImage& ReadoutPictures::picture(const ReadoutCells& cells, char decimalSeparator, QSize size,
                                       QImage::Format format) {
    const auto found = std::find_if(faces_.begin(), faces_.end(), [&](const Face& face) {
        return face.cells == cells && face.decimalSeparator == decimalSeparator &&
               face.size == size && face.picture.format() == format;
    });
    if (found != faces_.end()) {
        std::rotate(faces_.begin(), found, found + 1);
        return faces_.front().picture;
    }
    Face face{cells, decimalSeparator, size, QImage(size, format)};
    {
        QPainter painter(&face.picture);
        PaintReadout(painter, size, cells, decimalSeparator);
    }
    if (faces_.size() == kKept) faces_.pop_back();
    faces_.insert(faces_.begin(), std::move(face));
    return faces_.front().picture;
}
