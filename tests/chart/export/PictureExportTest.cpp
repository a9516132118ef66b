#include "chart/export/PictureExport.h"
#include "tests/chart/export/EmfTestReader.h"
#include "tests/support/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using chartexport::PictureFormat;
using chartexport::PictureFormatForFile;
using chartexport::SavePicture;

namespace {

std::string Text(const QString& s) {
    return s.toStdString();
}

std::string Describe(std::optional<PictureFormat> format) {
    if (!format) return "none";
    switch (*format) {
    case PictureFormat::Bmp:
        return "Bmp";
    case PictureFormat::Emf:
        return "Emf";
    case PictureFormat::Jpeg:
        return "Jpeg";
    case PictureFormat::Png:
        return "Png";
    case PictureFormat::Svg:
        return "Svg";
    case PictureFormat::Pdf:
        return "Pdf";
    }
    return "?";
}

// An odd size, so row padding and partial JPEG blocks are exercised.
const QSize Canvas(123, 77);

// Red left half, blue upper right, a green corner to catch flips, and a patch left unpainted
// at the bottom right to show the white underneath.
void PaintTestPicture(QPainter& painter) {
    painter.fillRect(QRect(0, 0, 61, 77), QColor(255, 0, 0));
    painter.fillRect(QRect(61, 0, 62, 60), QColor(0, 0, 255));
    painter.fillRect(QRect(0, 0, 12, 12), QColor(0, 255, 0));
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 30, 61, 20), Qt::AlignCenter, QStringLiteral("距离1"));
}

struct Probe {
    QPoint at;
    QRgb expected;
    const char* what;
};
const std::vector<Probe> Probes = {
    {{30, 20}, qRgb(255, 0, 0), "red left half"},
    {{90, 30}, qRgb(0, 0, 255), "blue upper right"},
    {{4, 4}, qRgb(0, 255, 0), "green top-left corner"},
    {{100, 70}, qRgb(255, 255, 255), "white where nothing was painted"},
    {{121, 2}, qRgb(0, 0, 255), "blue up to the right edge"},
};

int ChannelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

std::string Hex(QRgb c) {
    return Text(QColor(c).name());
}

void ExpectProbes(const QImage& image, int tolerance) {
    for (const Probe& p : Probes) {
        const QRgb got = image.pixel(p.at);
        EXPECT_LE(ChannelDistance(got, p.expected), tolerance)
            << p.what << " at (" << p.at.x() << ", " << p.at.y() << "): expected "
            << Hex(p.expected) << ", got " << Hex(got);
    }
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage ReadRaster(const QString& path, const char* expectedFormat) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format().toStdString(), expectedFormat) << "content of " << Text(path);
    return reader.read();
}

double PixelsAt96Dpi(QStringView millimetres) {
    EXPECT_TRUE(millimetres.endsWith(u"mm")) << Text(millimetres.toString());
    return millimetres.chopped(2).toDouble() * 96 / 25.4;
}

// The physical size is in millimetres at 96 dpi, as browsers read it; Qt's own renderer assumes
// 90 dpi for millimetres, so the picture is drawn at the canvas size instead of its default size.
QImage ReadSvg(const QString& path) {
    QXmlStreamReader xml(ReadAll(path));
    while (xml.readNextStartElement() && xml.name() != u"svg") {
    }
    const QXmlStreamAttributes root = xml.attributes();
    EXPECT_NEAR(PixelsAt96Dpi(root.value(QLatin1String("width"))), Canvas.width(), 0.01);
    EXPECT_NEAR(PixelsAt96Dpi(root.value(QLatin1String("height"))), Canvas.height(), 0.01);
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << Text(xml.errorString());

    QSvgRenderer svg(path);
    EXPECT_TRUE(svg.isValid()) << Text(path);
    EXPECT_EQ(svg.viewBox(), QRect(QPoint(0, 0), Canvas));
    QImage image(Canvas, QImage::Format_RGB32);
    image.fill(Qt::magenta); // anything the picture fails to cover shows up
    QPainter painter(&image);
    svg.render(&painter);
    return image;
}

QImage ReadEmf(const QString& path) {
    return ImageFromEmf(ReadAll(path));
}

class PictureExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication<QGuiApplication>();
        ASSERT_TRUE(dir_.isValid());
    }

    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    QStringList FilesInDir() const {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir dir_;
};

} // namespace

TEST(PictureFormatForFile, EndingDecidesCaseInsensitively) {
    struct Case {
        QString path;
        std::optional<PictureFormat> expected;
    };
    const std::vector<Case> cases = {
        {"chart.bmp", PictureFormat::Bmp},
        {"chart.emf", PictureFormat::Emf},
        {"chart.jpg", PictureFormat::Jpeg},
        {"chart.jpeg", PictureFormat::Jpeg},
        {"chart.png", PictureFormat::Png},
        {"chart.svg", PictureFormat::Svg},
        {"chart.pdf", PictureFormat::Pdf},
        {"C:/Data/CHART.PNG", PictureFormat::Png},
        {"/tmp/Chart.JpEg", PictureFormat::Jpeg},
        {"/tmp/曲线.Emf", PictureFormat::Emf},
        {"/tmp/archive.tar.bmp", PictureFormat::Bmp},
        {"/tmp/.png", PictureFormat::Png},
        {"chart.gif", std::nullopt},
        {"chart.txt", std::nullopt},
        {"chart.png.bak", std::nullopt},
        {"chart.", std::nullopt},
        {"Untitled", std::nullopt},
        {"png", std::nullopt},
        {"chart.jpgx", std::nullopt},
        {"chart. png", std::nullopt},
        {"/tmp/pictures.png/Untitled", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = PictureFormatForFile(c.path);
        EXPECT_EQ(got, c.expected) << "path \"" << Text(c.path) << "\": expected "
                                   << Describe(c.expected) << ", got " << Describe(got);
    }
}

TEST_F(PictureExportTest, EachFormatReadsBackAsPainted) {
    ASSERT_TRUE(QImageWriter::supportedImageFormats().contains("jpeg"))
        << "Qt's JPEG image plugin (imageformats/libqjpeg.so) is missing";
    struct Case {
        QString name;
        std::function<QImage(const QString&)> read;
        int tolerance; // per colour channel
    };
    const std::vector<Case> cases = {
        {"chart.png", [](const QString& p) { return ReadRaster(p, "png"); }, 0},
        {"chart.bmp", [](const QString& p) { return ReadRaster(p, "bmp"); }, 0},
        {"chart.jpg", [](const QString& p) { return ReadRaster(p, "jpeg"); }, 24},
        {"chart.JPEG", [](const QString& p) { return ReadRaster(p, "jpeg"); }, 24},
        {"chart.svg", ReadSvg, 0},
        {"chart.emf", ReadEmf, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.name));
        const QString path = PathOf(c.name);
        ASSERT_TRUE(SavePicture(path, Canvas, PaintTestPicture));
        const QImage image = c.read(path);
        ASSERT_EQ(image.size(), Canvas);
        ExpectProbes(image, c.tolerance);
    }
    EXPECT_EQ(FilesInDir().size(), cases.size())
        << "no temporary files left: " << Text(FilesInDir().join(", "));
}

TEST_F(PictureExportTest, PdfIsOnePageTheSizeOfThePicture) {
    const QString path = PathOf("chart.pdf");
    ASSERT_TRUE(SavePicture(path, Canvas, PaintTestPicture));
    const QByteArray pdf = ReadAll(path);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page/") + pdf.count("/Type /Page "), 1)
        << "exactly one page";

    // 123 x 77 pixels at 96 dpi are 92.25 x 57.75 points; the page keeps whole points.
    const QRegularExpressionMatch box =
        QRegularExpression(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])")
            .match(QString::fromLatin1(pdf));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_DOUBLE_EQ(box.captured(1).toDouble(), 92.0);
    EXPECT_DOUBLE_EQ(box.captured(2).toDouble(), 58.0);
}

// pdftoppm (Debian package poppler-utils) renders the page the way a viewer would.
TEST_F(PictureExportTest, PdfRendersAsPainted) {
    const QString renderer = QStandardPaths::findExecutable("pdftoppm");
    if (renderer.isEmpty()) GTEST_SKIP() << "pdftoppm is not installed";
    const QString path = PathOf("chart.pdf");
    ASSERT_TRUE(SavePicture(path, Canvas, PaintTestPicture));
    QProcess process;
    process.start(renderer, {"-r", "96", "-png", "-singlefile", path, PathOf("page")});
    ASSERT_TRUE(process.waitForFinished());
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage page(PathOf("page.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_LE(std::abs(page.width() - Canvas.width()), 1) << "width " << page.width();
    EXPECT_LE(std::abs(page.height() - Canvas.height()), 1) << "height " << page.height();
    ExpectProbes(page, 8);
}

TEST_F(PictureExportTest, UnknownEndingWritesNothing) {
    const std::vector<QString> names = {"chart.gif", "chart.txt", "Untitled",
                                        "chart.",    "png",       "chart.png.bak"};
    for (const QString& name : names) {
        int paints = 0;
        EXPECT_FALSE(SavePicture(PathOf(name), Canvas, [&](QPainter&) { ++paints; })) << Text(name);
        EXPECT_EQ(paints, 0) << Text(name);
    }
    EXPECT_TRUE(FilesInDir().isEmpty()) << Text(FilesInDir().join(", "));
    EXPECT_FALSE(SavePicture("/no/such/folder/chart.gif", Canvas, PaintTestPicture))
        << "an unknown ending is answered before the folder is tried";
}

TEST_F(PictureExportTest, UnwritablePathThrowsAndLeavesNothing) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("taken.png"));
    const std::vector<QString> paths = {
        PathOf("missing/chart.png"), PathOf("missing/chart.bmp"), PathOf("missing/chart.jpg"),
        PathOf("missing/chart.emf"), PathOf("missing/chart.svg"), PathOf("missing/chart.pdf"),
        PathOf("缺少/距离.png"),     PathOf("taken.png"),
    };
    for (const QString& path : paths) {
        const std::string expected = "Cannot create file " + Text(path);
        try {
            SavePicture(path, Canvas, PaintTestPicture);
            ADD_FAILURE() << "no error for " << Text(path);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
    EXPECT_EQ(FilesInDir(), QStringList{"taken.png"}) << Text(FilesInDir().join(", "));
    EXPECT_TRUE(QFileInfo(PathOf("taken.png")).isDir());
}

TEST_F(PictureExportTest, ReplacesAnExistingFile) {
    const QString path = PathOf("chart.png");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file, longer than nothing");
    }
    ASSERT_TRUE(SavePicture(path, Canvas, PaintTestPicture));
    const QImage image = ReadRaster(path, "png");
    ASSERT_EQ(image.size(), Canvas);
    ExpectProbes(image, 0);
}

TEST_F(PictureExportTest, FailingPaintKeepsTheOlderFileAndLeavesNoOther) {
    const QString path = PathOf("chart.svg");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older");
    }
    for (const char* name : {"chart.svg", "chart.pdf", "chart.png", "chart.emf"}) {
        EXPECT_THROW(SavePicture(PathOf(name), Canvas,
                                 [](QPainter&) { throw std::runtime_error("paint failed"); }),
                     std::runtime_error)
            << name;
    }
    EXPECT_EQ(ReadAll(path), "older");
    EXPECT_EQ(FilesInDir(), QStringList{"chart.svg"}) << Text(FilesInDir().join(", "));
}

TEST_F(PictureExportTest, EmptySizeStillGivesAPicture) {
    for (QSize size : {QSize(0, 0), QSize(-5, 10), QSize()}) {
        const QString path = PathOf("tiny.png");
        ASSERT_TRUE(SavePicture(path, size, [](QPainter&) {}));
        const QImage image = ReadRaster(path, "png");
        EXPECT_EQ(image.size(), QSize(1, 1).expandedTo(size))
            << "size " << size.width() << " x " << size.height();
    }
}
