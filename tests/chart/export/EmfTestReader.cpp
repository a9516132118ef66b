#include "tests/chart/export/EmfTestReader.h"

#include <QtEndian>

namespace {

constexpr quint32 kEmrStretchDiBits = 81;

} // namespace

quint16 U16At(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 U32At(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

qint32 I32At(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

EmfWalk WalkEmfRecords(const QByteArray& bytes) {
    EmfWalk walk;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) {
            walk.error = "record header cut off at " + std::to_string(at);
            return walk;
        }
        const EmfRecord record{U32At(bytes, at), U32At(bytes, at + 4), at};
        if (record.size < 8 || record.size % 4 != 0 || record.size > quint64(bytes.size() - at)) {
            walk.error =
                "record at " + std::to_string(at) + " has size " + std::to_string(record.size);
            return walk;
        }
        walk.records.push_back(record);
        at += record.size;
    }
    return walk;
}

QImage ImageFromEmf(const QByteArray& bytes) {
    const EmfWalk walk = WalkEmfRecords(bytes);
    for (const EmfRecord& record : walk.records) {
        if (record.type != kEmrStretchDiBits) continue;
        const qsizetype bmi = record.offset + U32At(bytes, record.offset + 48);
        const qsizetype bits = record.offset + U32At(bytes, record.offset + 56);
        const qint32 width = I32At(bytes, bmi + 4);
        const qint32 signedHeight = I32At(bytes, bmi + 8);
        if (U16At(bytes, bmi + 14) != 24 || U32At(bytes, bmi + 16) != 0 || width <= 0) return {};
        const qint32 height = signedHeight < 0 ? -signedHeight : signedHeight;
        const qsizetype rowBytes = (qsizetype(width) * 3 + 3) / 4 * 4;
        if (bits + rowBytes * height > record.offset + qsizetype(record.size)) return {};
        QImage image(width, height, QImage::Format_RGB32);
        for (qint32 row = 0; row < height; ++row) {
            const qint32 y = signedHeight > 0 ? height - 1 - row : row;
            const auto* pixel =
                reinterpret_cast<const uchar*>(bytes.constData()) + bits + rowBytes * row;
            for (qint32 x = 0; x < width; ++x, pixel += 3)
                image.setPixel(x, y, qRgb(pixel[2], pixel[1], pixel[0]));
        }
        return image;
    }
    return {};
}
