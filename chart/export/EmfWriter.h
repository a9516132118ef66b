#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace chartexport {

// The pixels of every exported picture stand for pixels of a 96 dpi screen, the resolution the
// chart is laid out at; the metafile's physical frame is derived from it.
inline constexpr int kEmfDotsPerInch = 96;

// An Enhanced Metafile showing `image` as one 24-bit device-independent bitmap: a header, one
// EMR_STRETCHDIBITS record (SRCCOPY, bottom-up rows) and the end record. A bitmap keeps the
// picture exact in any EMF reader, which vector records drawn from QPainter could not promise.
// Transparent parts of `image` come out white. `application` and `picture`, when either is given,
// form the header's description. Returns an empty array for a null image or one too large for the
// format's 32-bit sizes.
QByteArray EmfFromImage(const QImage& image, const QString& application = {},
                        const QString& picture = {});

} // namespace chartexport
