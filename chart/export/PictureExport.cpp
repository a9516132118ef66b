#include "chart/export/PictureExport.h"

#include "chart/export/PictureEncoding.h"

#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace chartexport {
namespace {

std::runtime_error CannotCreateFile(const QString& path) {
    return std::runtime_error(("Cannot create file " + path).toStdString());
}

} // namespace

std::optional<PictureFormat> PictureFormatForFile(const QString& path) {
    struct Ending {
        const char* text;
        PictureFormat format;
    };
    static constexpr Ending Endings[] = {
        {"bmp", PictureFormat::Bmp},   {"emf", PictureFormat::Emf}, {"jpg", PictureFormat::Jpeg},
        {"jpeg", PictureFormat::Jpeg}, {"png", PictureFormat::Png}, {"svg", PictureFormat::Svg},
        {"pdf", PictureFormat::Pdf},
    };
    // Only the last component counts, so a dot in a folder's name is no ending.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return std::nullopt;
    const QStringView ending = QStringView(name).mid(dot + 1);
    for (const Ending& e : Endings)
        if (ending.compare(QLatin1String(e.text), Qt::CaseInsensitive) == 0) return e.format;
    return std::nullopt;
}

bool SavePicture(const QString& path, QSize size, const std::function<void(QPainter&)>& paint) {
    const std::optional<PictureFormat> format = PictureFormatForFile(path);
    if (!format) return false;

    // The picture goes to a temporary file that replaces the target only once it is complete,
    // so a failure at any point leaves no half-written picture and no lost older file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw CannotCreateFile(path);
    const QByteArray bytes = EncodePicture(*format, size.expandedTo(QSize(1, 1)), paint,
                                           QFileInfo(path).completeBaseName());
    if (bytes.isEmpty() || file.write(bytes) != bytes.size() || !file.commit())
        throw CannotCreateFile(path);
    return true;
}

} // namespace chartexport
