#include "chart/export/EmfWriter.h"

#include <QPainter>
#include <QtEndian>

#include <limits>

namespace chartexport {
namespace {

// Record types and constants of the Enhanced Metafile format.
constexpr quint32 kEmrHeader = 1;
constexpr quint32 kEmrEof = 14;
constexpr quint32 kEmrStretchDiBits = 81;
constexpr quint32 kEnhMetaSignature = 0x464D4520; // " EMF" read as a little-endian number
constexpr quint32 kEmfVersion = 0x00010000;
constexpr quint32 kSrcCopy = 0x00CC0020;
constexpr quint32 kDibRgbColors = 0;
constexpr quint32 kBiRgb = 0;

// The header with both of its extensions, so readers that look for the physical size in
// micrometres find it; the description follows it.
constexpr quint32 kHeaderFixedSize = 108;
constexpr quint32 kStretchDiBitsFixedSize = 80;
constexpr quint32 kBitmapInfoHeaderSize = 40;
constexpr quint32 kEofSize = 20;
constexpr quint32 kRecordCount = 3;

// Readers that derive the resolution from the reference device must arrive at the same 96 dpi as
// the frame: 1920 x 1440 pixels over 508 x 381 mm is exactly that in both directions.
constexpr qint32 kReferenceWidthPixels = 1920;
constexpr qint32 kReferenceHeightPixels = 1440;
constexpr qint32 kReferenceWidthMm = 508;
constexpr qint32 kReferenceHeightMm = 381;

constexpr qint32 kPelsPerMetre = 3780; // 96 dpi, rounded

constexpr quint32 AlignedTo4(quint64 n) {
    return quint32((n + 3) & ~quint64(3));
}

// Length in hundredths of a millimetre of `pixels` at the export resolution, rounded.
qint32 HundredthsOfMm(qint64 pixels) {
    return qint32((pixels * 2540 + kEmfDotsPerInch / 2) / kEmfDotsPerInch);
}

class LittleEndianBytes {
public:
    explicit LittleEndianBytes(quint32 capacity) { bytes_.reserve(capacity); }

    void U16(quint16 v) { Append(v); }
    void U32(quint32 v) { Append(v); }
    void I32(qint32 v) { Append(v); }
    void Rect(qint32 left, qint32 top, qint32 right, qint32 bottom) {
        I32(left);
        I32(top);
        I32(right);
        I32(bottom);
    }
    void Raw(const char* data, qsizetype size) { bytes_.append(data, size); }
    void Zeros(qsizetype count) { bytes_.append(count, '\0'); }
    QByteArray Take() { return std::move(bytes_); }

private:
    template <typename T> void Append(T v) {
        char buffer[sizeof(T)];
        qToLittleEndian(v, buffer);
        bytes_.append(buffer, sizeof buffer);
    }

    QByteArray bytes_;
};

// The header's description: the creating application, then the picture's name, each ended by a
// NUL, and one more NUL to close the list.
QByteArray DescriptionUtf16(const QString& application, const QString& picture) {
    if (application.isEmpty() && picture.isEmpty()) return {};
    const QString text = application + QChar(0) + picture + QChar(0) + QChar(0);
    LittleEndianBytes out{quint32(text.size() * 2)};
    for (QChar c : text)
        out.U16(c.unicode());
    return out.Take();
}

// A DIB has no alpha; flattening over white keeps transparent parts light, as on screen.
QImage OpaqueBgr(const QImage& image) {
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_BGR888);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat.convertToFormat(QImage::Format_BGR888);
}

} // namespace

QByteArray EmfFromImage(const QImage& image, const QString& application, const QString& picture) {
    if (image.isNull()) return {};
    const qint32 width = image.width();
    const qint32 height = image.height();

    const QByteArray description = DescriptionUtf16(application, picture);
    const quint32 headerSize = kHeaderFixedSize + AlignedTo4(quint64(description.size()));
    const quint64 rowBytes = AlignedTo4(quint64(width) * 3);
    const quint64 bitsSize = rowBytes * quint64(height);
    const quint64 dibRecordSize = kStretchDiBitsFixedSize + kBitmapInfoHeaderSize + bitsSize;
    const quint64 totalSize = headerSize + dibRecordSize + kEofSize;
    if (totalSize > std::numeric_limits<quint32>::max()) return {};

    LittleEndianBytes out{quint32(totalSize)};

    // Bounds and frame are inclusive on both sides, hence the "- 1" on the far edges.
    out.U32(kEmrHeader);
    out.U32(headerSize);
    out.Rect(0, 0, width - 1, height - 1);
    out.Rect(0, 0, HundredthsOfMm(width) - 1, HundredthsOfMm(height) - 1);
    out.U32(kEnhMetaSignature);
    out.U32(kEmfVersion);
    out.U32(quint32(totalSize));
    out.U32(kRecordCount);
    out.U16(1); // handle table size: entry 0 is reserved even when no object is created
    out.U16(0); // reserved
    out.U32(quint32(description.size() / 2));
    out.U32(description.isEmpty() ? 0 : kHeaderFixedSize);
    out.U32(0); // palette entries
    out.I32(kReferenceWidthPixels);
    out.I32(kReferenceHeightPixels);
    out.I32(kReferenceWidthMm);
    out.I32(kReferenceHeightMm);
    out.U32(0); // pixel format size
    out.U32(0); // pixel format offset
    out.U32(0); // no OpenGL records
    out.I32(kReferenceWidthMm * 1000);
    out.I32(kReferenceHeightMm * 1000);
    out.Raw(description.constData(), description.size());
    out.Zeros(headerSize - kHeaderFixedSize - description.size());

    out.U32(kEmrStretchDiBits);
    out.U32(quint32(dibRecordSize));
    out.Rect(0, 0, width - 1, height - 1);
    out.I32(0); // destination x
    out.I32(0); // destination y
    out.I32(0); // source x
    out.I32(0); // source y
    out.I32(width);
    out.I32(height);
    out.U32(kStretchDiBitsFixedSize);
    out.U32(kBitmapInfoHeaderSize);
    out.U32(kStretchDiBitsFixedSize + kBitmapInfoHeaderSize);
    out.U32(quint32(bitsSize));
    out.U32(kDibRgbColors);
    out.U32(kSrcCopy);
    out.I32(width);
    out.I32(height);

    out.U32(kBitmapInfoHeaderSize);
    out.I32(width);
    out.I32(height); // positive: rows run bottom-up
    out.U16(1);      // planes
    out.U16(24);     // bits per pixel
    out.U32(kBiRgb);
    out.U32(quint32(bitsSize));
    out.I32(kPelsPerMetre);
    out.I32(kPelsPerMetre);
    out.U32(0); // colours used
    out.U32(0); // important colours

    const QImage bgr = OpaqueBgr(image);
    const qsizetype pixelBytes = qsizetype(width) * 3;
    for (qint32 y = height - 1; y >= 0; --y) {
        out.Raw(reinterpret_cast<const char*>(bgr.constScanLine(y)), pixelBytes);
        out.Zeros(qsizetype(rowBytes) - pixelBytes);
    }

    out.U32(kEmrEof);
    out.U32(kEofSize);
    out.U32(0);  // palette entries
    out.U32(16); // where a palette would start: right after these fields
    out.U32(kEofSize);

    return out.Take();
}

} // namespace chartexport
