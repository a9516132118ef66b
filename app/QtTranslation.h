#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

// The window speaks Chinese whatever the system's locale, and so do Qt's own texts in it (the
// standard buttons' 是 / 否 / 取消, its dialogs): Qt's translation of its base module, where Qt
// keeps its translations (Debian's qt6-translations-l10n), or else beside the program, where
// the Windows zip ships it. False when neither has it: Qt's texts then stay English.
inline bool LoadQtTranslation(QTranslator& translator) {
    const QString file = QStringLiteral("qtbase_zh_CN");
    return translator.load(file, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
           translator.load(file, QCoreApplication::applicationDirPath());
}
