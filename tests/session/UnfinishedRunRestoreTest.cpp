#include "session/UnfinishedRunRestore.h"

#include "acquisition/Reading.h"
#include "journal/Journal.h"
#include "session/LogFileSink.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString kLines = QStringLiteral("10:00:00,1.0\n10:00:01,2.0\n10:00:02,3.0\n");

// A journal folder holding one run that ended with a kill: three lines, none saved.
struct CrashedRun {
    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("journal"));

    CrashedRun() {
        journal::Journal journal(
            folder, QDateTime::currentDateTime(), [] { return kLines; }, [](const QString&) {});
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
    {
        LogFileSink log(
            logPath, [](const QString&) {}, crashed.folder);

        const QString said = RestoreIntoLogFile(crashed.found(), log);

        EXPECT_TRUE(said.startsWith(QStringLiteral("Restored 3 unsaved lines")))
            << said.toStdString();
        EXPECT_TRUE(said.contains(logPath)) << said.toStdString();
        EXPECT_EQ(Contents(logPath),
                  QByteArray("10:00:00,1.0\r\n10:00:01,2.0\r\n10:00:02,3.0\r\n"));
        EXPECT_FALSE(crashed.journalLeft());
        EXPECT_EQ(log.end(true), QString()) << "a clean end: its lines are safe in the file";
    }
    EXPECT_FALSE(crashed.journalLeft());
    EXPECT_TRUE(QDir(crashed.folder).isEmpty(QDir::Files | QDir::Hidden));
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
        {
            LogFileSink log(
                c.logPath(crashed.root), [](const QString&) {}, crashed.folder);

            const QString said = RestoreIntoLogFile(run, log);

            EXPECT_TRUE(crashed.journalLeft()) << c.name;
            EXPECT_TRUE(said.contains(QDir::toNativeSeparators(run.path)))
                << c.name << ": " << said.toStdString();
            EXPECT_FALSE(said.startsWith(QStringLiteral("Restored"))) << c.name;
            if (log.writesToFile()) {
                EXPECT_FALSE(said.contains(QStringLiteral("into ,")))
                    << c.name << ": names where it could not go";
            }
        }

        // The next start, with a --log file that takes them, brings every line in.
        const QString good = crashed.root.filePath(QStringLiteral("good.csv"));
        LogFileSink log(
            good, [](const QString&) {}, crashed.folder);
        const QString said = RestoreIntoLogFile(crashed.found(), log);
        EXPECT_TRUE(said.startsWith(QStringLiteral("Restored 3 unsaved lines"))) << c.name;
        EXPECT_EQ(Contents(good), QByteArray("10:00:00,1.0\r\n10:00:01,2.0\r\n10:00:02,3.0\r\n"))
            << c.name;
    }
}

// A --log file a power cut or a kill left with a damaged end: the damage is set aside in a file
// of its own and said, and the lines go on after the last whole one.
TEST(LogFileSink, ADamagedEndIsSetAsideAndSaid) {
    const struct {
        const char* name;
        QByteArray tail;
    } cases[] = {
        {"zero bytes", QByteArray(512, '\0')},
        {"a cut line", "10:00:02,3"},
        {"a line cut after zero bytes", QByteArray(8, '\0') + "10:00"},
    };
    const QByteArray good = "10:00:00,1.0\r\n10:00:01,2.0\r\n";
    for (const auto& c : cases) {
        QTemporaryDir root;
        const QString path = root.filePath(QStringLiteral("service.csv"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(good + c.tail);
        }
        std::vector<QString> said;
        {
            LogFileSink log(
                path, [&](const QString& text) { said.push_back(text); },
                root.filePath(QStringLiteral("journal")));
            Reading reading;
            reading.value1 = 4.0f;
            log.take(reading);
            EXPECT_TRUE(log.flush()) << c.name;
        }
        const QByteArray bytes = Contents(path);
        EXPECT_TRUE(bytes.startsWith(good)) << c.name;
        EXPECT_EQ(bytes.count('\n'), 3) << c.name;
        EXPECT_FALSE(bytes.contains('\0')) << c.name;
        ASSERT_EQ(said.size(), 1u) << c.name;
        const QStringList aside = QDir(root.path()).entryList({"service-damaged-*"});
        ASSERT_EQ(aside.size(), 1) << c.name;
        EXPECT_EQ(Contents(root.filePath(aside[0])), c.tail) << c.name;
        EXPECT_TRUE(said[0].contains(aside[0])) << c.name;
    }
}

// The session's journal goes only when every line is safe in the file and every reading was
// acknowledged; otherwise it stays, and where is said.
TEST(LogFileSink, TheJournalStaysUntilEveryReadingWasAcknowledged) {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("journal"));
    LogFileSink log(root.filePath(QStringLiteral("service.csv")), {}, folder);
    log.acknowledged(0);
    Reading reading;
    log.take(reading);
    const QString kept = log.end(false);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_EQ(log.end(true), QString());
    EXPECT_FALSE(QFile::exists(kept));
}
