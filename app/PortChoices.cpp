#include "app/PortChoices.h"

#include "acquisition/serial/PortName.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kRecentKey = QStringLiteral("ports/recent");
constexpr qsizetype kRecentKept = 8;

// In the program's own settings folder (~/.config/Project1 on Linux), beside nothing else.
QSettings Settings() {
    return QSettings(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                         QStringLiteral("/ports.conf"),
                     QSettings::IniFormat);
}

} // namespace

QStringList PortChoices(const QStringList& recentPorts, const std::vector<std::string>& devices) {
    QStringList choices = recentPorts;
    QStringList paths;
    for (const std::string& device : devices) {
        const QString name = QString::fromStdString(device);
        choices << name;
        if (!name.contains(u'/')) paths << QString::fromStdString(DevicePathForPortName(device));
    }
    choices << paths;
    choices.removeDuplicates();
    return choices;
}

QStringList RecentPorts() {
    return Settings().value(kRecentKey).toStringList();
}

void RememberPort(const QString& name) {
    QStringList recent = RecentPorts();
    recent.removeAll(name);
    recent.prepend(name);
    Settings().setValue(kRecentKey, recent.mid(0, kRecentKept));
}
