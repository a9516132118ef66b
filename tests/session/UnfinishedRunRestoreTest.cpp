#include "session/UnfinishedRunRestore.h"

#include "journal/Journal.h"
#include "session/LogFileSink.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kLines = QStringLiteral("10:00:00,1.0\n10:00:01,2.0\n10:00:02,3.0\n");

// A journal folder holding one run that ended with a kill: three lines, none saved.
struct CrashedRun {
    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("journal"));

    CrashedRun() {
        journal::Journal journal(folder, QDateTime::currentDateTime(), [] { return kLines; },
                                 [](const QString&) {});
        journal.append(kLines);
        journal.tick();
    } // left behind, as a kill leaves it

    journal::UnfinishedRun found() const {
        const auto run = NewestUnfinishedRun(folder);
        EXPECT_TRUE(run.has_value());
        return run ? run->run : journal::UnfinishedRun{};
    }
    bool journalLeft() const { return NewestUnfinishedRun(folder).has_value(); }
};

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(UnfinishedRunRestore, TheJournalGoesOnlyOnceItsLinesAreInTheLogFile) {
    CrashedRun crashed;
    const QString logPath = crashed.root.filePath(QStringLiteral("service.csv"));
    LogFileSink log(logPath, [](const QString&) {});

    const QString said = RestoreIntoLogFile(crashed.found(), log);

    EXPECT_TRUE(said.startsWith(QStringLiteral("Restored 3 unsaved lines"))) << said.toStdString();
    EXPECT_TRUE(said.contains(logPath)) << said.toStdString();
    EXPECT_EQ(Contents(logPath), QByteArray("10:00:00,1.0\r\n10:00:01,2.0\r\n10:00:02,3.0\r\n"));
    EXPECT_FALSE(crashed.journalLeft());
}

// Where the lines cannot be written, the run's journal is all that holds them: it stays, and
// what is said names it.
TEST(UnfinishedRunRestore, AJournalStaysWhenItsLinesHaveNowhereSafeToGo) {
    struct Case {
        const char* name;
        QString (*logPath)(const QTemporaryDir& root); // empty: standard output
    };
    const Case cases[] = {
        {"no --log", [](const QTemporaryDir&) { return QString(); }},
        {"a folder under a plain file",
         [](const QTemporaryDir& root) {
             QFile plain(root.filePath(QStringLiteral("plain")));
             EXPECT_TRUE(plain.open(QIODevice::WriteOnly));
             return root.filePath(QStringLiteral("plain/service.csv"));
         }},
        {"a folder where the file should be",
         [](const QTemporaryDir& root) {
             EXPECT_TRUE(QDir(root.path()).mkdir(QStringLiteral("taken.csv")));
             return root.filePath(QStringLiteral("taken.csv"));
         }},
    };
    for (const Case& c : cases) {
        CrashedRun crashed;
        const journal::UnfinishedRun run = crashed.found();
        LogFileSink log(c.logPath(crashed.root), [](const QString&) {});

        const QString said = RestoreIntoLogFile(run, log);

        EXPECT_TRUE(crashed.journalLeft()) << c.name;
        EXPECT_TRUE(said.contains(QDir::toNativeSeparators(run.path)))
            << c.name << ": " << said.toStdString();
        EXPECT_FALSE(said.startsWith(QStringLiteral("Restored"))) << c.name;
    }
}
