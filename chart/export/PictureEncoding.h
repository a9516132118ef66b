#pragma once

#include "chart/export/PictureExport.h"

#include <QByteArray>

namespace chartexport {

// The whole file content of a picture of what `paint` draws on a `size` canvas (pixels at
// 96 dpi, white underneath). `name` titles the picture where the format keeps a title. Empty
// when the format's encoder fails.
QByteArray EncodePicture(PictureFormat format, QSize size,
                         const std::function<void(QPainter&)>& paint, const QString& name);

} // namespace chartexport
