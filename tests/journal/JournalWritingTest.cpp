// How the window's journal writes: an edit as a small record whatever the log's size, a journal
// grown by edits written anew on the flusher's thread, and flushes on that thread, grouped, with
// a failed one repaired.
#include "journal/Journal.h"
#include "journal/JournalRecovery.h"
#include "tests/journal/FaultyJournalFiles.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using journal::Journal;
using namespace std::chrono_literals;

const QDateTime kRunStart(QDate(2026, 12, 12), QTime(10, 15, 2));

QString Line(int i) {
    return QStringLiteral("10:15:%1,%2.0\n").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i);
}

// Waits, a bounded while, until `done` holds: the flusher's thread has no other signal.
bool Eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A window's journal and the log it mirrors, edited as the log view reports edits.
class JournalWritingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    void makeJournal(bool ownThread) {
        journal = std::make_unique<Journal>(
            dir.filePath("journal"), kRunStart, [this] { return log; },
            [this](const QString& message) { troubles.push_back(message); });
        if (ownThread)
            journal->flushOnOwnThread([this] {
                return [text = log.toUtf8()](const Journal::TextPieces& put) { put(text); };
            });
    }
    void append(int i) {
        const QString line = Line(i);
        log += line;
        journal->appendReading({std::uint64_t(i), 0, 0, float(i), std::nullopt}, line);
    }
    void edit(qsizetype position, qsizetype removed, const QString& inserted) {
        const QString out = log.mid(position, removed);
        log.replace(position, removed, inserted);
        journal->edit(position, out, inserted, log.left(position).count(u'\n'), log.size(),
                      log.isEmpty() || log.endsWith(u'\n'));
    }
    QString restored() const { return journal::ReadJournal(journal->path()).text; }

    QTemporaryDir dir;
    QString log;
    std::vector<QString> troubles;
    std::unique_ptr<Journal> journal;
};

TEST_F(JournalWritingTest, AnEditInAMillionLineLogAppendsAFewKiBAndRewritesNothing) {
    makeJournal(false);
    log.reserve(20'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        log += Line(i);
    journal->startOver(log);
    journal->tick();
    const QByteArray before = FileBytes(journal->path());

    edit(log.size() / 2, 4, QStringLiteral("读数 "));

    const QByteArray after = FileBytes(journal->path());
    EXPECT_LT(after.size() - before.size(), 4096);
    EXPECT_TRUE(after.startsWith(before)) << "what was written before the edit changed";
    EXPECT_EQ(restored(), log);
}

// Undo and redo reach the journal as the edits they are; a long run of them makes the journal be
// written anew from a snapshot, on the flusher's thread, and what came meanwhile is kept.
TEST_F(JournalWritingTest, EditsGrowTheJournalUntilItIsWrittenAnewOffTheWritingThread) {
    makeJournal(true);
    journal->compactNotBelow(4096);
    for (int i = 0; i < 20; ++i)
        append(i);
    int edits = 0;
    while (!journal->isRewriting() && edits < 10'000) {
        // Typed, undone and redone.
        if (edits % 3 == 1)
            edit(5, 1, QString());
        else
            edit(5, 0, QStringLiteral("Z"));
        ++edits;
    }
    ASSERT_TRUE(journal->isRewriting()) << "after " << edits << " edits";
    const QString grownPath = journal->path();
    const qint64 grown = QFileInfo(grownPath).size();
    append(20);
    edit(0, 0, QStringLiteral("注 "));

    ASSERT_TRUE(Eventually([&] {
        journal->tick();
        return !journal->isRewriting();
    }));
    EXPECT_EQ(journal->path(), grownPath);
    EXPECT_LT(QFileInfo(journal->path()).size(), grown / 2);
    EXPECT_EQ(restored(), log);
    EXPECT_TRUE(troubles.empty());
}

// On its own thread, a record reaches the disk with no tick, and records that come faster than
// the disk flushes share flushes.
TEST_F(JournalWritingTest, FlushesComeUnaskedAndAreShared) {
    FaultyJournalFiles files({});
    makeJournal(true);
    append(0);
    EXPECT_TRUE(Eventually([&] { return journal->isDurable(); }));

    const int syncsBefore = files.calls(QStringLiteral("fdatasync"));
    const auto begun = std::chrono::steady_clock::now();
    for (int i = 1; i <= 2000; ++i)
        append(i);
    ASSERT_TRUE(Eventually([&] { return journal->isDurable(); }));
    const auto took = std::chrono::steady_clock::now() - begun;
    const int syncs = files.calls(QStringLiteral("fdatasync")) - syncsBefore;
    // At most one flush begins per interval, and one more finishes what came last.
    EXPECT_GE(syncs, 1);
    EXPECT_LE(syncs, 2 + took / journal::JournalFlusher::kInterval);
    EXPECT_LT(syncs, 2000 / 10);
    EXPECT_EQ(restored(), log);
}

// A flush that failed on the flusher's thread means the file cannot be trusted: the next tick
// writes the journal anew, and nothing is lost.
TEST_F(JournalWritingTest, AFlushThatFailedOnItsThreadIsRepaired) {
    FaultyJournalFiles files({});
    makeJournal(true);
    for (int i = 0; i < 5; ++i)
        append(i);
    ASSERT_TRUE(Eventually([&] { return journal->isDurable(); }));
    const int renamesBefore = files.calls(QStringLiteral("rename"));

    files.failNext(QStringLiteral("fdatasync"), EIO);
    append(5);
    ASSERT_TRUE(Eventually([&] {
        journal->tick();
        return journal->isFailing();
    }));
    ASSERT_EQ(troubles.size(), 1u);
    append(6); // while it is repaired
    ASSERT_TRUE(Eventually([&] {
        journal->tick();
        return !journal->isFailing() && journal->isDurable();
    }));
    EXPECT_GT(files.calls(QStringLiteral("rename")), renamesBefore) << "not written anew";
    EXPECT_EQ(restored(), log);
    EXPECT_EQ(troubles.size(), 1u);
}

} // namespace
