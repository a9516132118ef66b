// Opening a log file away from the window's thread: the text, the values and the journal's new
// text it makes are what the open made before (ReadLogFile, ReplotLog, Journal::startOver), and
// a stopped open leaves nothing behind.
#include "datalog/LogFileOpening.h"
#include "datalog/Replot.h"
#include "datalog/Utf8Text.h"
#include "journal/Journal.h"
#include "journal/JournalRecovery.h"
#include "journal/JournalState.h"
#include "tests/datalog/LogFileTestSupport.h"
#include "tests/datalog/WholeLogFiles.h"
#include "tests/support/FakeLogText.h"
#include "tests/support/NumberedLogLines.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using datalog::LogFileOpening;

// What an open reads from a file, the old way or the new.
struct Opened {
    QString text;
    std::vector<float> values;
    std::string error; // "" when every value converted
};

Opened OpenTheOldWay(const QString& path, char separator) {
    Opened opened;
    FakeLogText log;
    std::uint64_t counter = 0;
    try {
        datalog::OpenLogFile(log, path, separator, counter, [&](double, double y) {
            opened.values.push_back(static_cast<float>(y));
        });
    } catch (const std::runtime_error& error) {
        opened.error = error.what();
    }
    opened.text = log.wholeText();
    return opened;
}

Opened OpenInPieces(const QString& path, char separator, int* reports = nullptr) {
    Opened opened;
    QByteArray utf8;
    LogFileOpening opening(path, separator, nullptr);
    const bool done = opening.run([&](QByteArrayView piece) { utf8 += piece; },
                                  [&](qint64, qint64) {
                                      if (reports) ++*reports;
                                      return true;
                                  });
    EXPECT_TRUE(done);
    opened.text = datalog::DecodedUtf8(utf8);
    for (const std::vector<float>& block : opening.values().blocks())
        opened.values.insert(opened.values.end(), block.begin(), block.end());
    if (opening.valueError()) opened.error = *opening.valueError();
    return opened;
}

class LogFileOpeningTest : public LogFileTest {};

TEST_F(LogFileOpeningTest, ReadsWhatTheOpenReadBefore) {
    const struct {
        const char* what;
        QByteArray bytes;
        char separator;
    } files[] = {
        {"saved lines", "09:05:07,535.0\r\n09:05:08,-534.0\r\n", '.'},
        {"every kind of line break", "a,1\nb,2\rc,3\r\r\nd,4\r", '.'},
        {"a zero byte", QByteArray("09:05:07,1.0\r\n09:05:08,2.0\0\r\n09:05:09,3.0\r\n", 43), '.'},
        {"lines without a comma", "caption\r\n09:05:07,535.0\r\nnote\r\n09:05:08,20.1", '.'},
        {"spaces around a value", "09:05:07, 535.0 \r\n", '.'},
        {"the other decimal separator", "09:05:07,535,0\r\n09:05:08,1,5\r\n", ','},
        {"a value in the other form", "09:05:07,535.0\r\n", ','},
        {"a bad value", "09:05:07,1.0\r\n09:05:08,x\r\n09:05:09,3.0\r\n", '.'},
        {"an empty value", "09:05:07,1.0\r\n09:05:08,\r\n", '.'},
        {"overflow", "09:05:07,1.5\r\n09:05:08,1e39\r\n", '.'},
        {"a value in Chinese", "09:05:07,\xe4\xba\x94\xe7\x99\xbe\r\n", '.'},
        {"malformed bytes in a value", "09:05:07,5\xff\xe4\r\n", '.'},
        {"a byte-order mark before a value",
         "09:05:07,\xef\xbb\xbf"
         "5\r\n",
         '.'},
        {"a byte-order mark at the start",
         "\xef\xbb\xbf"
         "09:05:07,5\r\n",
         '.'},
        {"a bad line deep in a large file", NumberedLogLines(300'000, 250'000), '.'},
        {"a bad last line without its break", NumberedLogLines(3) + "10:00:00,y", '.'},
        {"empty", "", '.'},
    };
    for (const auto& file : files) {
        WriteFileBytes(pathOf("in.csv"), file.bytes);
        const Opened before = OpenTheOldWay(pathOf("in.csv"), file.separator);
        const Opened now = OpenInPieces(pathOf("in.csv"), file.separator);
        EXPECT_EQ(now.text, before.text) << file.what;
        EXPECT_EQ(now.values, before.values) << file.what;
        EXPECT_EQ(now.error, before.error) << file.what;
    }
}

TEST_F(LogFileOpeningTest, AFileThatCannotBeReadFailsBeforeAnyProgress) {
    int reports = 0;
    EXPECT_EQ(errorOf([&] { OpenInPieces(pathOf("missing.csv"), '.', &reports); }),
              "Cannot open file " + pathOf("missing.csv").toStdString());
    EXPECT_EQ(reports, 0);
}

// The journal's new text is written beside it while the file is read, and takes its place only
// when handed to the journal: a stopped open leaves the journal as it was, with no file beside.
class OpeningJournalTest : public LogFileTest {
protected:
    void makeJournal(const QString& folder) {
        journal = std::make_unique<journal::Journal>(
            folder, QDateTime(QDate(2026, 12, 12), QTime(10, 15, 2)), [this] { return log; },
            [this](const QString& message) { troubles.push_back(message); });
    }
    QString folder() const { return dir.filePath("journal"); }
    QStringList filesInFolder() const { return entriesOf(folder()); }

    QString log;
    std::vector<QString> troubles;
    std::unique_ptr<journal::Journal> journal;
};

TEST_F(OpeningJournalTest, AnOpenedLogStartsTheJournalOverAsSaved) {
    makeJournal(folder());
    log = "10:15:02,1.0\n";
    journal->append(log);
    const QString path = journal->path();
    const QByteArray bytes =
        NumberedLogLines(200'000) + "operator's note: \xe5\xa4\x87\xe6\xb3\xa8";
    WriteFileBytes(pathOf("in.csv"), bytes);

    const std::unique_ptr<journal::JournalRewrite> rewrite = journal->beginRewrite();
    LogFileOpening opening(pathOf("in.csv"), '.', rewrite.get());
    ASSERT_TRUE(opening.run([](QByteArrayView) {}, [](qint64, qint64) { return true; }));
    EXPECT_EQ(journal::ReadJournal(path).text, "10:15:02,1.0\n")
        << "nothing changes before the open is put in place";
    journal->startOver(*rewrite);

    EXPECT_EQ(journal->path(), path);
    EXPECT_EQ(datalog::SavedBytes(journal::ReadJournal(path).text), bytes);
    EXPECT_EQ(journal::ReadUnfinishedRun(path)->savedLines, 200'001);
    EXPECT_EQ(filesInFolder(), (QStringList{QFileInfo(path).fileName()}));
    log = datalog::ReadLogFile(pathOf("in.csv")) + "\n10:15:03,2.0\n";
    journal->append(u"\n10:15:03,2.0\n");
    EXPECT_EQ(datalog::SavedBytes(journal::ReadJournal(path).text), bytes + "\r\n10:15:03,2.0\r\n");
    EXPECT_TRUE(troubles.empty());
}

TEST_F(OpeningJournalTest, AStoppedOpenLeavesTheJournalAsItWas) {
    makeJournal(folder());
    log = "10:15:02,1.0\n";
    journal->append(log);
    journal->tick();
    const QString path = journal->path();
    const QStringList files = filesInFolder();
    WriteFileBytes(pathOf("in.csv"), NumberedLogLines(300'000));
    {
        const std::unique_ptr<journal::JournalRewrite> rewrite = journal->beginRewrite();
        LogFileOpening opening(pathOf("in.csv"), '.', rewrite.get());
        int reports = 0;
        EXPECT_FALSE(
            opening.run([](QByteArrayView) {}, [&](qint64, qint64) { return ++reports < 3; }));
    }
    EXPECT_EQ(journal::ReadJournal(path).text, "10:15:02,1.0\n");
    EXPECT_EQ(journal::ReadUnfinishedRun(path)->savedLines, 0);
    EXPECT_EQ(filesInFolder(), files);
    EXPECT_TRUE(troubles.empty());
}

// A run that died while opening left its rewrite behind; no process holds that file any more.
TEST_F(OpeningJournalTest, ARewriteLeftByADeadRunIsRemoved) {
    makeJournal(folder());
    journal->append(u"10:15:02,1.0\n");
    WriteFileBytes(QDir(folder()).filePath(".opening-7"), "left behind");
    const std::unique_ptr<journal::JournalFile> held =
        journal::JournalFile::Create(QDir(folder()).filePath(".opening-0"));
    ASSERT_NE(held, nullptr);
    const std::unique_ptr<journal::JournalRewrite> rewrite = journal->beginRewrite();
    const QStringList files = filesInFolder();
    EXPECT_FALSE(files.contains(".opening-7"));
    EXPECT_TRUE(files.contains(".opening-0")) << "another open holds it";
    EXPECT_TRUE(files.contains(".opening-1")) << "this open's own";
}

// A full disk fails the rewrite; the journal says so once, as for any failure, and writes the
// log whole once the disk takes it.
TEST_F(OpeningJournalTest, AFailedRewriteIsReportedAndRepaired) {
    const QString small = dir.filePath("small");
    ASSERT_TRUE(QDir().mkpath(small));
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    struct Unmount {
        QString path;
        ~Unmount() { ::umount(QFile::encodeName(path).constData()); }
    } unmount{small};
    makeJournal(small);
    log = "10:15:02,1.0\n";
    journal->append(log);
    const QString filler = QDir(small).filePath("filler");
    {
        QFile fill(filler);
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
    }
    WriteFileBytes(pathOf("in.csv"), NumberedLogLines(2'000));
    {
        const std::unique_ptr<journal::JournalRewrite> rewrite = journal->beginRewrite();
        LogFileOpening opening(pathOf("in.csv"), '.', rewrite.get());
        ASSERT_TRUE(opening.run([](QByteArrayView) {}, [](qint64, qint64) { return true; }));
        log = datalog::ReadLogFile(pathOf("in.csv"));
        journal->startOver(*rewrite);
    }
    EXPECT_EQ(troubles.size(), 1u);
    EXPECT_TRUE(journal->isFailing());
    ASSERT_TRUE(QFile::remove(filler));
    journal->tick();
    EXPECT_FALSE(journal->isFailing());
    EXPECT_EQ(datalog::SavedBytes(journal::ReadJournal(journal->path()).text),
              NumberedLogLines(2'000));
    journal.reset();
}

} // namespace
