// The icon files the package installs are the program's own artwork: each picture exactly what
// the window icon holds at its size, and the scalable drawing the same tick with its colours.
#include "app/ProgramIdentity.h"
#include "app/widgets/Artwork.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const QString kIconFolder = QStringLiteral(ICON_FOLDER);

QString IconFile(const QString& sizeFolder, const char* ending) {
    return kIconFolder +
           QStringLiteral("/%1/apps/%2.%3")
               .arg(sizeFolder, QString::fromLatin1(kDesktopId), QString::fromLatin1(ending));
}

QImage WindowIcon(int side) {
    return ProgramIcon().pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The largest difference of any channel of any pixel.
int LargestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            for (const int d : {p.red() - q.red(), p.green() - q.green(), p.blue() - q.blue(),
                                p.alpha() - q.alpha()})
                largest = std::max(largest, std::abs(d));
        }
    return largest;
}

class IconFiles : public testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QApplication>(); }
};

} // namespace

TEST_F(IconFiles, EachPictureIsTheWindowIconAtItsSize) {
    for (const int side : kProgramIconSizes) {
        const QString path = IconFile(QStringLiteral("%1x%1").arg(side), "png");
        const QImage file(path);
        ASSERT_FALSE(file.isNull()) << "no picture at " << path.toStdString();
        EXPECT_EQ(file.size(), QSize(side, side)) << path.toStdString();
        EXPECT_EQ(LargestDifference(file.convertToFormat(QImage::Format_ARGB32), WindowIcon(side)),
                  0)
            << path.toStdString();
    }
}

TEST_F(IconFiles, ScalableDrawingShowsTheSameTickInItsColours) {
    const QString path = IconFile(QStringLiteral("scalable"), "svg");
    QSvgRenderer drawing(path);
    ASSERT_TRUE(drawing.isValid()) << path.toStdString();
    for (const int side : {32, 256}) {
        QImage rendered(side, side, QImage::Format_ARGB32);
        rendered.fill(Qt::transparent);
        QPainter painter(&rendered);
        drawing.render(&painter);
        painter.end();
        // Edges may round a little differently; a lost colour or shape differs by far more.
        EXPECT_LE(LargestDifference(rendered, WindowIcon(side)), 8) << "at " << side;
    }
}
