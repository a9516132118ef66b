#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace chartexport {

enum class PictureFormat { Bmp, Emf, Jpeg, Png, Svg, Pdf };

// By the file's ending, case-insensitive: bmp, emf, jpg, jpeg, png, svg, pdf. Anything else,
// a name without an ending included: nullopt.
std::optional<PictureFormat> PictureFormatForFile(const QString& path);

// Writes a picture of what `paint` draws on a `size` canvas (pixels at 96 dpi; an empty size is
// taken as 1 x 1), over white. Returns false, and writes and says nothing, for an unknown ending.
// Throws std::runtime_error("Cannot create file <path>") when the file cannot be written, leaving
// no file behind (an existing file stays as it was). An exception from `paint` passes through
// the same way. Needs a QGuiApplication for text.
bool SavePicture(const QString& path, QSize size, const std::function<void(QPainter&)>& paint);

} // namespace chartexport
