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

// A no-window run killed with readings 2, 3 and 4 (from 0) never acknowledged, the last not yet
// saved to its log: the next start owes them to the broker even after the restore took the
// run's journal over and that start was killed too; a start with another log owes nothing.
TEST(UnfinishedRunRestore, UnacknowledgedReadingsOutliveTheRestoreAndASecondKill) {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("journal"));
    const QString logPath = root.filePath(QStringLiteral("service.csv"));
    const QDateTime started = QDateTime::currentDateTime();
    const auto take = [](LogFileSink& log, std::uint64_t sample) {
        Reading reading;
        reading.sample = sample;
        reading.taken.msSinceEpoch = 1'000'000 + std::int64_t(sample);
        reading.value1 = float(sample) + 0.5f;
        log.take(reading);
    };
    {
        LogFileSink killed(logPath, {}, folder, 0, started);
        killed.acknowledged(0);
        for (std::uint64_t sample = 0; sample < 4; ++sample)
            take(killed, sample);
        ASSERT_TRUE(killed.flush());
        killed.acknowledged(2);
        take(killed, 4);
    } // left as a kill leaves it
    const auto samplesOf = [&started](const std::vector<UnacknowledgedRun>& runs) {
        std::vector<std::uint64_t> samples;
        for (const UnacknowledgedRun& run : runs)
            for (const publish::Reading& reading : run.readings) {
                EXPECT_EQ(reading.runMs, started.toMSecsSinceEpoch());
                EXPECT_EQ(reading.msSinceEpoch, 1'000'000 + std::int64_t(reading.sample) - 1);
                EXPECT_EQ(reading.value, float(reading.sample - 1) + 0.5f);
                samples.push_back(reading.sample);
            }
        return samples;
    };
    const std::vector<std::uint64_t> published = {3, 4, 5}; // the broker's count starts at 1
    {
        LogFileSink next(logPath, {}, folder);
        const auto found = NewestUnfinishedRun(folder);
        ASSERT_TRUE(found.has_value());
        EXPECT_TRUE(
            TakeUnacknowledgedRuns(folder, root.filePath(QStringLiteral("other.csv")), nullptr)
                .empty())
            << "another service's run";
        const std::vector<UnacknowledgedRun> owed =
            TakeUnacknowledgedRuns(folder, logPath, &found->run);
        EXPECT_EQ(samplesOf(owed), published);
        // The last line reached the file before the kill: nothing is written twice.
        const QString said = RestoreIntoLogFile(found->run, next);
        EXPECT_TRUE(said.startsWith(QStringLiteral("Restored 0"))) << said.toStdString();
    } // killed too, before the broker acknowledged them
    EXPECT_FALSE(NewestUnfinishedRun(folder).has_value()) << "every line is in the log";
    EXPECT_EQ(samplesOf(TakeUnacknowledgedRuns(folder, logPath, nullptr)), published);
}
