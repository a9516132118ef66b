#include "chart/export/EmfWriter.h"
#include "tests/chart/export/EmfTestReader.h"
#include "tests/support/TestApplication.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using chartexport::EmfFromImage;

namespace {

constexpr quint32 kEmrHeader = 1;
constexpr quint32 kEmrEof = 14;
constexpr quint32 kEmrStretchDiBits = 81;

// Widths 1..5 meet every amount of row padding a 24-bit DIB can need.
const std::vector<QSize> Sizes = {{1, 1}, {2, 3}, {3, 2}, {4, 4}, {5, 7}, {123, 77}, {640, 480}};

std::string Describe(QSize size) {
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

// Every pixel a different colour, so a lost row, a swapped channel or a flip all show.
QImage Pattern(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgb((x * 37 + 11) % 256, (y * 59 + 23) % 256, (x + y) * 13 % 256));
    return image;
}

qint32 HundredthsOfMm(int pixels) {
    return qRound(pixels * 2540.0 / 96.0);
}

struct DibRecord {
    qsizetype record, bmi, bits;
};

DibRecord LocateDib(const QByteArray& emf, const EmfRecord& record) {
    return {record.offset, record.offset + U32At(emf, record.offset + 48),
            record.offset + U32At(emf, record.offset + 56)};
}

} // namespace

TEST(EmfFromImage, RecordsAreHeaderOneBitmapAndEnd) {
    for (QSize size : Sizes) {
        SCOPED_TRACE("image " + Describe(size));
        const QByteArray emf = EmfFromImage(Pattern(size));
        const EmfWalk walk = WalkEmfRecords(emf);
        ASSERT_EQ(walk.error, "");
        ASSERT_EQ(walk.records.size(), 3u);
        EXPECT_EQ(walk.records[0].type, kEmrHeader);
        EXPECT_EQ(walk.records[1].type, kEmrStretchDiBits);
        EXPECT_EQ(walk.records[2].type, kEmrEof);
        EXPECT_EQ(walk.records[2].size, 20u);
        EXPECT_EQ(U32At(emf, walk.records[2].offset + 8), 0u) << "palette entries";
        EXPECT_EQ(U32At(emf, walk.records[2].offset + 16), 20u) << "end record's closing size";
    }
}

TEST(EmfFromImage, HeaderDescribesTheFile) {
    for (QSize size : Sizes) {
        SCOPED_TRACE("image " + Describe(size));
        const QByteArray emf = EmfFromImage(Pattern(size));
        ASSERT_GE(emf.size(), 108);
        EXPECT_EQ(U32At(emf, 40), 0x464D4520u) << "signature";
        EXPECT_EQ(emf.mid(41, 3), "EMF");
        EXPECT_EQ(U32At(emf, 44), 0x10000u) << "version";
        EXPECT_EQ(U32At(emf, 48), quint32(emf.size())) << "total bytes";
        EXPECT_EQ(U32At(emf, 52), 3u) << "record count";
        EXPECT_GE(U16At(emf, 56), 1u) << "handle count counts the reserved entry 0";
        EXPECT_EQ(U16At(emf, 58), 0u) << "reserved";
        EXPECT_EQ(U32At(emf, 68), 0u) << "palette entries";

        // Bounds in pixels and frame in hundredths of a millimetre, both inclusive.
        EXPECT_EQ(I32At(emf, 8), 0);
        EXPECT_EQ(I32At(emf, 12), 0);
        EXPECT_EQ(I32At(emf, 16), size.width() - 1);
        EXPECT_EQ(I32At(emf, 20), size.height() - 1);
        EXPECT_EQ(I32At(emf, 24), 0);
        EXPECT_EQ(I32At(emf, 28), 0);
        EXPECT_EQ(I32At(emf, 32), HundredthsOfMm(size.width()) - 1);
        EXPECT_EQ(I32At(emf, 36), HundredthsOfMm(size.height()) - 1);

        // The reference device, in pixels and millimetres, must work out to the same 96 dpi.
        const qint32 devicePixelsX = I32At(emf, 72), devicePixelsY = I32At(emf, 76);
        const qint32 deviceMmX = I32At(emf, 80), deviceMmY = I32At(emf, 84);
        ASSERT_GT(deviceMmX, 0);
        ASSERT_GT(deviceMmY, 0);
        EXPECT_DOUBLE_EQ(devicePixelsX * 25.4 / deviceMmX, 96.0);
        EXPECT_DOUBLE_EQ(devicePixelsY * 25.4 / deviceMmY, 96.0);
        EXPECT_EQ(I32At(emf, 100), deviceMmX * 1000) << "width in micrometres";
        EXPECT_EQ(I32At(emf, 104), deviceMmY * 1000) << "height in micrometres";
    }
}

TEST(EmfFromImage, BitmapRecordCopiesTheWholeImageOnce) {
    for (QSize size : Sizes) {
        SCOPED_TRACE("image " + Describe(size));
        const QByteArray emf = EmfFromImage(Pattern(size));
        const EmfWalk walk = WalkEmfRecords(emf);
        ASSERT_EQ(walk.records.size(), 3u);
        const EmfRecord& record = walk.records[1];
        const qsizetype r = record.offset;
        const quint32 rowBytes = (size.width() * 3 + 3) / 4 * 4;
        const quint32 bitsSize = rowBytes * size.height();

        EXPECT_EQ(I32At(emf, r + 8), 0) << "bounds left";
        EXPECT_EQ(I32At(emf, r + 12), 0) << "bounds top";
        EXPECT_EQ(I32At(emf, r + 16), size.width() - 1) << "bounds right";
        EXPECT_EQ(I32At(emf, r + 20), size.height() - 1) << "bounds bottom";
        EXPECT_EQ(I32At(emf, r + 24), 0) << "destination x";
        EXPECT_EQ(I32At(emf, r + 28), 0) << "destination y";
        EXPECT_EQ(I32At(emf, r + 32), 0) << "source x";
        EXPECT_EQ(I32At(emf, r + 36), 0) << "source y";
        EXPECT_EQ(I32At(emf, r + 40), size.width()) << "source width";
        EXPECT_EQ(I32At(emf, r + 44), size.height()) << "source height";
        EXPECT_EQ(U32At(emf, r + 48), 80u) << "bitmap header offset";
        EXPECT_EQ(U32At(emf, r + 52), 40u) << "bitmap header size";
        EXPECT_EQ(U32At(emf, r + 56), 120u) << "bits offset";
        EXPECT_EQ(U32At(emf, r + 60), bitsSize) << "bits size";
        EXPECT_EQ(U32At(emf, r + 64), 0u) << "DIB_RGB_COLORS";
        EXPECT_EQ(U32At(emf, r + 68), 0x00CC0020u) << "SRCCOPY";
        EXPECT_EQ(I32At(emf, r + 72), size.width()) << "destination width";
        EXPECT_EQ(I32At(emf, r + 76), size.height()) << "destination height";
        EXPECT_EQ(record.size, 120u + bitsSize) << "record holds header, bitmap and bits only";

        const qsizetype bmi = r + 80;
        EXPECT_EQ(U32At(emf, bmi), 40u) << "BITMAPINFOHEADER size";
        EXPECT_EQ(I32At(emf, bmi + 4), size.width());
        EXPECT_EQ(I32At(emf, bmi + 8), size.height()) << "positive: bottom-up rows";
        EXPECT_EQ(U16At(emf, bmi + 12), 1u) << "planes";
        EXPECT_EQ(U16At(emf, bmi + 14), 24u) << "bits per pixel";
        EXPECT_EQ(U32At(emf, bmi + 16), 0u) << "BI_RGB";
        EXPECT_EQ(U32At(emf, bmi + 20), bitsSize) << "image size";
        EXPECT_EQ(U32At(emf, bmi + 32), 0u) << "colours used";
    }
}

TEST(EmfFromImage, RowsAreStoredBottomUpInBlueGreenRedOrder) {
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0x11, 0x12, 0x13)); // top left
    image.setPixel(1, 0, qRgb(0x21, 0x22, 0x23));
    image.setPixel(0, 1, qRgb(0x31, 0x32, 0x33)); // bottom left
    image.setPixel(1, 1, qRgb(0x41, 0x42, 0x43));
    const QByteArray emf = EmfFromImage(image);
    const EmfWalk walk = WalkEmfRecords(emf);
    ASSERT_EQ(walk.records.size(), 3u);
    const DibRecord dib = LocateDib(emf, walk.records[1]);
    EXPECT_EQ(emf.mid(dib.bits, 16).toHex(' '), "33 32 31 43 42 41 00 00 13 12 11 23 22 21 00 00");
}

TEST(EmfFromImage, EveryPixelSurvives) {
    for (QSize size : Sizes) {
        SCOPED_TRACE("image " + Describe(size));
        const QImage original = Pattern(size);
        const QImage decoded = ImageFromEmf(EmfFromImage(original));
        ASSERT_EQ(decoded.size(), size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                ASSERT_EQ(decoded.pixel(x, y), original.pixel(x, y))
                    << "pixel (" << x << ", " << y << ")";
    }
}

TEST(EmfFromImage, TransparentPartsComeOutWhite) {
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    const QImage decoded = ImageFromEmf(EmfFromImage(image));
    ASSERT_EQ(decoded.size(), image.size());
    EXPECT_EQ(decoded.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(decoded.pixel(3, 1), qRgb(255, 255, 255));
}

TEST(EmfFromImage, DescriptionNamesApplicationAndPicture) {
    struct Case {
        QString application, picture;
        std::u16string expected; // as stored, NULs included; empty: no description at all
    };
    const std::vector<Case> cases = {
        {"", "", u""},
        {"Project1", "Untitled", std::u16string(u"Project1\0Untitled\0\0", 19)},
        {"Project1", "实时距离曲线", std::u16string(u"Project1\0实时距离曲线\0\0", 17)},
        {"", "ab", std::u16string(u"\0ab\0\0", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("application \"" + c.application.toStdString() + "\", picture \"" +
                     c.picture.toStdString() + "\"");
        const QByteArray emf = EmfFromImage(Pattern({3, 3}), c.application, c.picture);
        const EmfWalk walk = WalkEmfRecords(emf);
        ASSERT_EQ(walk.error, "");
        const quint32 count = U32At(emf, 60);
        const quint32 offset = U32At(emf, 64);
        ASSERT_EQ(count, c.expected.size());
        if (count == 0) {
            EXPECT_EQ(offset, 0u);
            EXPECT_EQ(walk.records[0].size, 108u);
            continue;
        }
        ASSERT_LE(offset + 2 * count, walk.records[0].size) << "description inside the header";
        std::u16string stored;
        for (quint32 i = 0; i < count; ++i)
            stored.push_back(char16_t(U16At(emf, offset + 2 * i)));
        EXPECT_TRUE(stored == c.expected)
            << "stored " << QString::fromStdU16String(stored).toStdString();
    }
}

TEST(EmfFromImage, NullImageGivesNothing) {
    EXPECT_TRUE(EmfFromImage(QImage()).isEmpty());
}

// A reader written by others (emf2svg, Debian package emf2svg) must show the same picture.
TEST(EmfFromImage, AnIndependentReaderShowsThePicture) {
    const QString converter = QStandardPaths::findExecutable("emf2svg-conv");
    if (converter.isEmpty()) GTEST_SKIP() << "emf2svg-conv is not installed";
    TestApplication<QGuiApplication>();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    QFile emfFile(dir.filePath("chart.emf"));
    ASSERT_TRUE(emfFile.open(QIODevice::WriteOnly));
    emfFile.write(EmfFromImage(image));
    emfFile.close();

    QProcess process;
    process.start(converter, {"-i", emfFile.fileName(), "-o", dir.filePath("chart.svg")});
    ASSERT_TRUE(process.waitForFinished());
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    QSvgRenderer svg(dir.filePath("chart.svg"));
    ASSERT_TRUE(svg.isValid());
    QImage shown(image.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    svg.render(&painter);
    painter.end();
    EXPECT_EQ(shown.pixel(4, 4), qRgb(255, 0, 0)) << "top left";
    EXPECT_EQ(shown.pixel(30, 20), qRgb(0, 0, 255)) << "bottom right";
}
