// The journal of the log against real files: what reaches the disk, what survives a full disk
// or a removed folder, and what a restart finds and reads back.
#include "journal/Journal.h"
#include "journal/JournalFile.h"
#include "journal/JournalRecords.h"
#include "journal/JournalRecovery.h"
#include "journal/JournalState.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

using journal::Journal;

const QDateTime kRunStart(QDate(2026, 12, 12), QTime(10, 15, 2));

QString Line(int i) {
    return QStringLiteral("10:15:%1,%2.0").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i);
}

// A journal with the log it mirrors, the way the window keeps the two.
class JournalTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void makeJournal(const QString& folder) {
        journal = std::make_unique<Journal>(
            folder, kRunStart, [this] { return log; },
            [this](const QString& message) { troubles.push_back(message); });
    }
    void append(int i) {
        const QString piece = Line(i) + u'\n';
        log += piece;
        journal->appendReading({std::uint64_t(i), 0, 0, float(i), std::nullopt}, piece);
    }
    static QString textOf(const QString& path) { return journal::ReadJournal(path).text; }
    QString folder() const { return dir.filePath("journal"); }

    QTemporaryDir dir;
    QString log;
    std::vector<QString> troubles;
    std::unique_ptr<Journal> journal;
};

TEST_F(JournalTest, EveryPieceReachesTheFileAtOnce) {
    makeJournal(folder());
    append(0);
    journal->append(u"operator\u00a0note");
    journal->append(QStringLiteral("\n") + Line(1));
    const QString path = journal->path();
    EXPECT_EQ(QFileInfo(path).fileName(), "run-20261212-101502.csv");
    // Read through a descriptor of our own, before any flush or close.
    EXPECT_TRUE(journal::StartsAsRecords(FileBytes(path)));
    EXPECT_EQ(textOf(path), Line(0) + "\noperator\u00a0note\n" + Line(1));
    EXPECT_TRUE(troubles.empty());
}

// A killed program runs no destructor: what was appended must already be the kernel's.
TEST_F(JournalTest, AKilledProcessLosesNoLine) {
    QString path;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        makeJournal(folder());
        for (int i = 0; i < 100; ++i)
            append(i);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const QStringList files = QDir(folder()).entryList({"run-*.csv"});
    ASSERT_EQ(files.size(), 1);
    QString expected;
    for (int i = 0; i < 100; ++i)
        expected += Line(i) + "\n";
    EXPECT_EQ(textOf(QDir(folder()).filePath(files[0])), expected);
}

TEST_F(JournalTest, HeldLockedWhileItsRunGoesOn) {
    makeJournal(folder());
    append(0);
    const QString path = journal->path();
    EXPECT_TRUE(journal::JournalFile::IsHeldElsewhere(path));
    EXPECT_EQ(journal::JournalFile::Open(path), nullptr);
    EXPECT_TRUE(journal::FindUnfinishedRuns(folder()).empty()) << "a running journal is no crash";
    journal.reset();
    EXPECT_FALSE(journal::JournalFile::IsHeldElsewhere(path));
    EXPECT_EQ(journal::FindUnfinishedRuns(folder()).size(), 1u);
}

TEST_F(JournalTest, SavedLinesAndEditsDecideWhatARestartOffers) {
    makeJournal(folder());
    for (int i = 0; i < 5; ++i)
        append(i);
    journal->markSaved();
    append(5);
    append(6);
    const QString path = journal->path();

    // An edit of line 3 and the lines after it: saved no more.
    log.replace(Line(3), QStringLiteral("edited"));
    journal->replace(log, 3);
    EXPECT_EQ(textOf(path), log);
    journal.reset();

    const auto runs = journal::FindUnfinishedRuns(folder());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].path, path);
    EXPECT_EQ(runs[0].unsavedLines, 4);
    EXPECT_EQ(runs[0].started, kRunStart);
}

TEST_F(JournalTest, ARunWhoseLinesWereAllSavedLeavesNothingBehind) {
    makeJournal(folder());
    append(0);
    journal->markSaved();
    const QString path = journal->path();
    journal.reset(); // ended without a word, but nothing unsaved
    EXPECT_TRUE(journal::FindUnfinishedRuns(folder()).empty());
    EXPECT_FALSE(QFile::exists(path)) << "its own last record says everything was saved";
    EXPECT_FALSE(QFile::exists(journal::StatePathOf(path)));
}

TEST_F(JournalTest, AnOpenedLogStartsTheJournalOverAsSaved) {
    makeJournal(folder());
    append(0);
    log = Line(7) + "\n" + Line(8) + "\n";
    journal->startOver(log);
    EXPECT_EQ(textOf(journal->path()), Line(7) + "\n" + Line(8) + "\n");
    journal->append(Line(9) + "\n");
    journal.reset();
    const auto runs = journal::FindUnfinishedRuns(folder());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].unsavedLines, 1);
}

TEST_F(JournalTest, ACleanEndRemovesTheJournal) {
    makeJournal(folder());
    append(0);
    const QString path = journal->path();
    journal->discard();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(journal::StatePathOf(path)));
}

TEST_F(JournalTest, NewestUnfinishedRunComesFirst) {
    for (const char* name : {"run-20261210-080000.csv", "run-20261211-080000.csv",
                             "run-20261211-080000-2.csv", "notes.csv"})
        WriteFileBytes(QDir(dir.path()).filePath(name), "08:00:00,1.0\r\n");
    const auto runs = journal::FindUnfinishedRuns(dir.path());
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].path.endsWith("run-20261211-080000-2.csv"));
    EXPECT_TRUE(runs[1].path.endsWith("run-20261211-080000.csv"));
    EXPECT_TRUE(runs[2].path.endsWith("run-20261210-080000.csv"));
    EXPECT_TRUE(QFile::exists(dir.filePath("notes.csv")));
}

TEST_F(JournalTest, TheFolderRemovedIsReportedOnceAndTheJournalComesBackWhole) {
    makeJournal(folder());
    append(0);
    journal->tick();
    ASSERT_TRUE(QDir(folder()).removeRecursively());
    append(1); // written into a file that no longer has a name
    journal->tick();
    ASSERT_EQ(troubles.size(), 1u);
    append(2);
    journal->tick(); // the folder is made again, and the log written whole
    append(3);
    journal->tick();
    EXPECT_EQ(troubles.size(), 1u);
    EXPECT_FALSE(journal->isFailing());
    EXPECT_EQ(textOf(journal->path()), log);
}

// What a restart reads back from a journal of plain text, an older program's, that a crash or a
// power cut left: by that program's rules.
struct DamageCase {
    const char* what;
    QByteArray bytes;
    qint64 syncedBytes;
    QString text;
    bool damaged;
};

TEST_F(JournalTest, ARestartRestoresUpToTheDamage) {
    const QByteArray two = "10:15:01,535.0\r\n10:15:02,536.0\r\n";
    const DamageCase cases[] = {
        {"whole", two, 0, "10:15:01,535.0\n10:15:02,536.0\n", false},
        {"cut in a line", two + "10:15:0", 0, "10:15:01,535.0\n10:15:02,536.0\n", true},
        {"cut in a value", two + "10:15:03,53", 0, "10:15:01,535.0\n10:15:02,536.0\n", true},
        {"cut in its break", two + "10:15:03,537.0\r", 0,
         "10:15:01,535.0\n10:15:02,536.0\n10:15:03,537.0", true},
        {"zero bytes at the end", two + QByteArray(4096, '\0'), 0,
         "10:15:01,535.0\n10:15:02,536.0\n", true},
        {"zero bytes in a line", two + "10:15:03,5" + QByteArray(100, '\0'), 0,
         "10:15:01,535.0\n10:15:02,536.0\n", true},
        {"nothing but zero bytes", QByteArray(4096, '\0'), 0, "", true},
        {"a whole reading after a note", "note\r\n10:15:03,537.0", 0, "note\n10:15:03,537.0",
         false},
        {"a note the operator left open, flushed", two + "note", two.size() + 4,
         "10:15:01,535.0\n10:15:02,536.0\nnote", false},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath("run-20261212-101502.csv");
        WriteFileBytes(path, c.bytes);
        ASSERT_TRUE(journal::WriteJournalState(path, {0, c.syncedBytes}));
        const journal::JournalText read = journal::ReadJournal(path);
        EXPECT_EQ(read.text, c.text) << c.what;
        EXPECT_EQ(read.damaged, c.damaged) << c.what;
        EXPECT_EQ(read.soundBytes, c.text.count(u'\n') + c.text.toLocal8Bit().size()) << c.what;
    }
}

// A start counts a journal's lines from its state and reads only what follows the flushed part;
// the count must be what reading the whole journal gives, whatever the tail holds.
TEST_F(JournalTest, ARestartCountsTheLinesAReadWouldGive) {
    const QByteArray flushed = "10:15:01,535.0\r\n10:15:02,536.0\r\nnote";
    const QByteArray tails[] = {
        "", "\r\n10:15:03,537.0\r\n", "\r\n10:15:03,53", QByteArray(64, '\0'), "\r", "\r\nx\ry\nz"};
    for (const QByteArray& tail : tails) {
        const QString path = dir.filePath("run-20261212-101502.csv");
        WriteFileBytes(path, flushed + tail);
        ASSERT_TRUE(journal::WriteJournalState(path, {0, flushed.size(), 2}));
        const journal::JournalText read = journal::ReadJournal(path);
        const auto runs = journal::FindUnfinishedRuns(dir.path());
        ASSERT_EQ(runs.size(), 1u) << tail.toPercentEncoding().constData();
        EXPECT_EQ(runs[0].lines, read.lines) << tail.toPercentEncoding().constData();
        EXPECT_EQ(runs[0].soundBytes, read.soundBytes) << tail.toPercentEncoding().constData();
        EXPECT_EQ(runs[0].damaged, read.damaged) << tail.toPercentEncoding().constData();
    }
}

TEST_F(JournalTest, AnAdoptedJournalLosesItsDamagedTailAndGoesOn) {
    makeJournal(folder());
    append(1);
    const QString path = journal->path();
    journal.reset();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("\x10\0\0\0\x02torn"); // a record cut by a crash
    }
    const auto runs = journal::FindUnfinishedRuns(folder());
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_TRUE(runs[0].damaged);
    makeJournal(folder());
    log = Line(1) + "\n";
    ASSERT_TRUE(journal->adopt(journal::JournalFile::Open(path), runs[0]));
    EXPECT_EQ(journal->path(), path);
    append(2);
    EXPECT_EQ(textOf(path), Line(1) + "\n" + Line(2) + "\n");
    EXPECT_FALSE(journal::ReadJournal(path).damaged);
    EXPECT_TRUE(journal::FindUnfinishedRuns(folder()).empty()) << "held by this run now";
}

// A tmpfs small enough to fill; needs the right to mount.
class FullDiskJournalTest : public JournalTest {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        small = dir.filePath("small");
        ASSERT_TRUE(QDir().mkpath(small));
        if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
        mounted = true;
    }
    void TearDown() override {
        journal.reset();
        if (mounted) ::umount(QFile::encodeName(small).constData());
    }

    QString small;
    bool mounted = false;
};

TEST_F(FullDiskJournalTest, AFullDiskIsReportedOnceAndTheJournalCatchesUp) {
    makeJournal(small);
    append(0);
    const QString filler = QDir(small).filePath("filler");
    {
        QFile fill(filler);
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
    }
    for (int i = 1; i < 2000; ++i) {
        append(i);
        if (i % 100 == 0) journal->tick();
    }
    ASSERT_EQ(troubles.size(), 1u);
    EXPECT_TRUE(journal->isFailing());
    const QString partial = textOf(journal->path());
    EXPECT_TRUE(log.startsWith(partial) && partial.endsWith(u'\n')) << "whole lines only";

    ASSERT_TRUE(QFile::remove(filler));
    journal->tick();
    EXPECT_FALSE(journal->isFailing());
    EXPECT_EQ(troubles.size(), 1u);
    EXPECT_EQ(textOf(journal->path()), log);
}

// A state file of an older program that says more line breaks than bytes (here the largest
// count there is) is no count: the journal is read through, and nothing wraps or goes.
TEST_F(JournalTest, AnImpossibleLineCountInAnOlderStateIsNotBelieved) {
    const QString path = dir.filePath("run-20261212-101502.csv");
    WriteFileBytes(path, "10:15:01,535.0\r\n");
    ASSERT_TRUE(journal::WriteJournalState(path, {0, 12, std::numeric_limits<qint64>::max()}));
    const auto runs = journal::FindUnfinishedRuns(dir.path());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].lines, 1);
    EXPECT_EQ(runs[0].unsavedLines, 1);
    EXPECT_TRUE(QFile::exists(path));
}

// An older program's journal whose state says every line was saved is never removed at start:
// that count may be stale.
TEST_F(JournalTest, AnOlderJournalIsNeverRemovedOnItsCount) {
    const QString path = dir.filePath("run-20261212-101502.csv");
    WriteFileBytes(path, "10:15:01,535.0\r\n");
    ASSERT_TRUE(journal::WriteJournalState(path, {5, 16, 1}));
    EXPECT_TRUE(journal::FindUnfinishedRuns(dir.path()).empty());
    EXPECT_TRUE(QFile::exists(path));
}

// What the journal's records say a start should offer, from the records alone.
TEST_F(JournalTest, AnEditAfterASaveLeavesEveryLineUnsaved) {
    makeJournal(folder());
    for (int i = 0; i < 4; ++i)
        append(i);
    journal->markSaved();
    for (int i = 4; i < 64; ++i)
        append(i);
    log.remove(0, log.indexOf(u'\n') + 1); // the first saved line deleted
    journal->replace(log, 0);
    journal.reset(); // no tick: as a kill at the first flush after the edit leaves it
    const auto runs = journal::FindUnfinishedRuns(folder());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].unsavedLines, 63);
    EXPECT_EQ(journal::ReadJournal(runs[0].path).text, log);
}

// Readings come back with both values, their sample and their moment, each at its line.
TEST_F(JournalTest, ReadingsComeBackWithBothValues) {
    makeJournal(folder());
    const journal::RecordedReading first{7, 1'765'000'000'123, 3600, 21.5f, -3.25f};
    const journal::RecordedReading second{8, 1'765'000'000'223, 3600, 21.75f, std::nullopt};
    journal->append(u"note\n");
    journal->appendReading(first, u"10:15:01,21.5\n");
    journal->appendReading(second, u"10:15:01,21.8\n");
    const QString path = journal->path();
    journal.reset();
    const auto runs = journal::FindUnfinishedRuns(folder());
    ASSERT_EQ(runs.size(), 1u);
    std::vector<std::pair<qint64, journal::RecordedReading>> seen;
    QByteArray text;
    ASSERT_TRUE(journal::ReadRunText(
        runs[0], journal::RestorePart::Whole, [&](QByteArrayView piece) { text += piece; },
        [&](qint64 line, const journal::RecordedReading& r) {
            seen.push_back({line, r});
        }));
    EXPECT_EQ(text, "note\n10:15:01,21.5\n10:15:01,21.8\n");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 1);
    EXPECT_EQ(seen[0].second, first);
    EXPECT_EQ(seen[1].first, 2);
    EXPECT_EQ(seen[1].second, second);
    EXPECT_EQ(*runs[0].lastSample, 8u);
}

} // namespace
