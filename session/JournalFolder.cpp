#include "session/JournalFolder.h"

#include <QStandardPaths>

QString DefaultJournalFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/journal");
}
