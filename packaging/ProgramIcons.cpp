// Writes the program's icon for the hicolor icon theme, drawn by the program's own artwork code:
// <folder>/<size>x<size>/apps/<id>.png at each size the window icon has, and
// <folder>/scalable/apps/<id>.svg.
// Usage: program_icons <folder>
#include "app/ProgramIdentity.h"
#include "app/widgets/Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

QString IconPath(const QString& folder, const QString& sizeFolder, const char* ending) {
    const QString dir = folder + QStringLiteral("/%1/apps").arg(sizeFolder);
    if (!QDir().mkpath(dir)) return {};
    return dir + QStringLiteral("/%1.%2").arg(QString::fromLatin1(kDesktopId),
                                              QString::fromLatin1(ending));
}

bool WritePicture(const QString& folder, int side) {
    const QString path = IconPath(folder, QStringLiteral("%1x%1").arg(side), "png");
    const QPixmap picture = ProgramIcon().pixmap(QSize(side, side));
    return !path.isEmpty() && picture.size() == QSize(side, side) && picture.save(path, "PNG");
}

bool WriteDrawing(const QString& folder) {
    const QString path = IconPath(folder, QStringLiteral("scalable"), "svg");
    if (path.isEmpty()) return false;
    constexpr int kSide = 32;
    QSvgGenerator drawing;
    drawing.setFileName(path);
    drawing.setSize(QSize(kSide, kSide));
    drawing.setViewBox(QRect(0, 0, kSide, kSide));
    drawing.setTitle(QStringLiteral("Sensor Monitor"));
    drawing.setDescription(QStringLiteral("The program's icon: a green tick"));
    QPainter painter;
    if (!painter.begin(&drawing)) return false;
    PaintProgramIcon(painter, kSide);
    return painter.end();
}

} // namespace

int main(int argc, char* argv[]) {
    // Pictures need a GUI application object, but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: program_icons <folder>\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (const int side : kProgramIconSizes) {
        if (!WritePicture(folder, side)) {
            std::fprintf(stderr, "program_icons: could not write the %dx%d icon\n", side, side);
            return 1;
        }
    }
    if (!WriteDrawing(folder)) {
        std::fputs("program_icons: could not write the scalable icon\n", stderr);
        return 1;
    }
    return 0;
}
