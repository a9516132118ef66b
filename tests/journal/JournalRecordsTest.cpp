// The journal's records: the checksum's known answers, and what a restart trusts of a journal
// whose end a crash, a file system or an older file left damaged.
#include "journal/JournalRecords.h"
#include "journal/Crc32c.h"
#include "journal/Journal.h"
#include "journal/JournalFile.h"
#include "journal/JournalRecovery.h"
#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// RFC 3720 (iSCSI), B.4, and the common check value.
TEST(Crc32c, KnownAnswers) {
    std::string ascending(32, '\0');
    for (int i = 0; i < 32; ++i)
        ascending[std::size_t(i)] = char(i);
    const struct {
        std::string input;
        std::uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xE3069283u},
        {std::string(32, '\0'), 0x8A9136AAu},
        {std::string(32, '\xff'), 0x62A8AB43u},
        {ascending, 0x46DD794Eu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(journal::Crc32c(c.input.data(), c.input.size()), c.crc)
            << "input of " << c.input.size() << " bytes";
        // In two parts, as a record's frame and payload are checked.
        const std::size_t half = c.input.size() / 2;
        EXPECT_EQ(journal::Crc32c(c.input.data() + half, c.input.size() - half,
                                  journal::Crc32c(c.input.data(), half)),
                  c.crc);
    }
}

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A journal of `readings` readings, left as a kill leaves it; its path.
    QString journalOf(const QString& folder, int readings) {
        journal::Journal journal(folder, QDateTime(QDate(2026, 12, 12), QTime(10, 15, 2)),
                                 [] { return QString(); }, {});
        for (int i = 0; i < readings; ++i)
            journal.appendReading({std::uint64_t(i), 0, 0, float(i), std::nullopt}, line(i));
        journal.tick();
        return journal.path();
    }
    static QString line(int i) { return QStringLiteral("10:15:%1,%2.0\n").arg(10 + i).arg(i); }
    static QString lines(int n) {
        QString text;
        for (int i = 0; i < n; ++i)
            text += line(i);
        return text;
    }

    QTemporaryDir dir;
};

TEST_F(RecordsTest, ARestartTrustsNothingPastTheFirstBadRecord) {
    const QByteArray three = FileBytes(journalOf(dir.filePath("a"), 3));
    const QByteArray one = FileBytes(journalOf(dir.filePath("b"), 1));
    const qsizetype recordSize = (three.size() - one.size()) / 2;
    const QByteArray otherJournal = FileBytes(journalOf(dir.filePath("c"), 4));
    const QByteArray foreignRecord = otherJournal.right(recordSize); // checks only in its own
    QByteArray flipped = three;
    flipped[one.size() + recordSize / 2] = char(flipped[one.size() + recordSize / 2] ^ 0x10);
    QByteArray header = three;
    header[12] = char(header[12] ^ 0x01);
    const struct {
        const char* what;
        QByteArray bytes;
        int linesBack;
        bool damaged;
    } cases[] = {
        {"whole", three, 3, false},
        {"cut in its last record", three.chopped(3), 2, true},
        {"cut in its last record's frame", three.chopped(recordSize - 2), 2, true},
        {"zero bytes at the end", three + QByteArray(4096, '\0'), 3, true},
        {"zero bytes in place of its last record",
         three.chopped(recordSize) + QByteArray(recordSize, '\0'), 2, true},
        {"stale bytes after it", three + "10:15:40,99.9\r\n10:15:41,99", 3, true},
        {"a record of another journal after it", three + foreignRecord, 3, true},
        {"a byte changed in its second record", flipped, 1, true},
        {"its run's header damaged", header, 0, true},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath("run-20261212-101502.csv");
        WriteFileBytes(path, c.bytes);
        const journal::JournalText read = journal::ReadJournal(path);
        EXPECT_EQ(read.text, lines(c.linesBack)) << c.what;
        EXPECT_EQ(read.damaged, c.damaged) << c.what;
        const auto run = journal::ReadUnfinishedRun(path);
        ASSERT_TRUE(run) << c.what;
        EXPECT_EQ(run->lines, c.linesBack) << c.what;
    }
}

// Left by runs that died while writing them, held by none: they go at start; one a running
// instance holds stays.
TEST_F(RecordsTest, TemporariesOfDeadRunsGoAtStart) {
    const QString folder = dir.filePath("journal");
    const QString path = journalOf(folder, 2);
    WriteFileBytes(path + ".new", "half written");
    WriteFileBytes(QDir(folder).filePath(".opening-3"), "half opened");
    WriteFileBytes(path + ".state.Xy12ab", "saved-lines 2\n");
    const std::unique_ptr<journal::JournalFile> held =
        journal::JournalFile::Create(QDir(folder).filePath(".opening-4"));
    ASSERT_NE(held, nullptr);

    const auto runs = journal::FindUnfinishedRuns(folder);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{".opening-4", QFileInfo(path).fileName()}));
}

// A journal past the size a restore once could not take (2 GiB, the open's limit) is restored
// whole, a piece at a time: the suite runs it past 1 MiB, the Release build's `large` test past
// 2 GiB (JOURNAL_RESTORE_TEST_LIMIT). A long text in one record's place is in pieces too.
TEST_F(RecordsTest, AJournalPastTheLimitIsRestoredWhole) {
    const qint64 limit = qEnvironmentVariableIsSet("JOURNAL_RESTORE_TEST_LIMIT")
                             ? qEnvironmentVariable("JOURNAL_RESTORE_TEST_LIMIT").toLongLong()
                             : qint64{1} << 20;
    // The journal, and the text restored from it beside it in memory: a machine whose disk
    // cannot hold the journal says so instead of failing on a full disk.
    const qint64 room = QStorageInfo(dir.path()).bytesAvailable();
    if (room < limit + limit / 2)
        GTEST_SKIP() << "needs " << (limit + limit / 2) << " bytes free, " << room << " here";
    const QString folder = dir.filePath("journal");
    QString path;
    {
        journal::Journal journal(folder, QDateTime(QDate(2026, 12, 12), QTime(10, 15, 2)),
                                 [] { return QString(); }, {});
        const QString note = QString(int(journal::kTextPieceBytes) + 10, u'n') + u'\n';
        journal.replace(note, 0); // in two records
        journal.tick();
        path = journal.path();
    }
    // Readings appended straight to the file, as a long run leaves them.
    const auto found = journal::ReadUnfinishedRun(path);
    ASSERT_TRUE(found);
    qint64 readings = 0;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        QByteArray block;
        while (file.size() <= limit + limit / 10) {
            block.resize(0);
            for (int i = 0; i < 4096; ++i, ++readings)
                journal::AppendReading(block, found->identity.salt(),
                                       {std::uint64_t(readings), 0, 0, 1.0f, std::nullopt},
                                       "10:15:02,1.0\n");
            ASSERT_EQ(file.write(block), block.size());
        }
    }
    const auto runs = journal::FindUnfinishedRuns(folder);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].lines, readings + 1);
    EXPECT_FALSE(runs[0].damaged);
    qint64 bytes = 0;
    qint64 breaks = 0;
    qint64 seen = 0;
    bool noteWhole = false;
    ASSERT_TRUE(journal::ReadRunText(
        runs[0], journal::RestorePart::Whole,
        [&](QByteArrayView piece) {
            if (bytes == 0) noteWhole = piece.indexOf('\n') == journal::kTextPieceBytes + 10;
            bytes += piece.size();
            breaks += piece.count('\n');
        },
        [&](qint64, const journal::RecordedReading&) { ++seen; }));
    EXPECT_TRUE(noteWhole);
    EXPECT_EQ(breaks, readings + 1);
    EXPECT_EQ(seen, readings);
    EXPECT_EQ(bytes, journal::kTextPieceBytes + 11 + 13 * readings);
}

} // namespace
