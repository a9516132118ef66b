#include "datalog/LogFile.h"
#include "datalog/Utf8Text.h"
#include "tests/datalog/LogFileTestSupport.h"
#include "tests/datalog/WholeLogFiles.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using datalog::LogFileReader;
using datalog::ReadLogFile;
using datalog::SaveLogFile;

namespace {

TEST_F(LogFileTest, SavesTheTextExactlyAndReadsItBack) {
    const QString text = QStringLiteral("09:05:07,535.0\n操作员的备注\n23:59:01,-534.0");
    SaveLogFile(text, pathOf("log.csv"));
    EXPECT_EQ(FileBytes(pathOf("log.csv")),
              QStringLiteral("09:05:07,535.0\r\n操作员的备注\r\n23:59:01,-534.0").toLocal8Bit());
    EXPECT_EQ(ReadLogFile(pathOf("log.csv")), text);
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"log.csv"}) << "a temporary file was left behind";
}

TEST_F(LogFileTest, EmptyLogEmptiesTheChosenFile) {
    WriteFileBytes(pathOf("log.csv"), "old contents\r\n");
    SaveLogFile(QString(), pathOf("log.csv"));
    EXPECT_EQ(QFileInfo(pathOf("log.csv")).size(), 0);
    SaveLogFile(QString(), pathOf("new"));
    EXPECT_TRUE(QFileInfo(pathOf("new")).isFile());
    EXPECT_EQ(QFileInfo(pathOf("new")).size(), 0);
}

TEST_F(LogFileTest, SaveThatCannotCreateNamesThePath) {
    const QString inMissingFolder = pathOf("missing/log.csv");
    EXPECT_EQ(errorOf([&] { SaveLogFile("x", inMissingFolder); }),
              "Cannot create file " + inMissingFolder.toStdString());
    EXPECT_EQ(errorOf([&] { SaveLogFile("x", dir.path()); }),
              "Cannot create file " + dir.path().toStdString());
}

// A device cannot host a temporary file beside it: it is written in place, and
// must stay a device (as root, renaming over it would replace it).
TEST_F(LogFileTest, DevicesAreWrittenInPlace) {
    const QString null = pathOf("null");
    const QString full = pathOf("full");
    if (::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "device nodes cannot be made here";

    EXPECT_EQ(errorOf([&] { SaveLogFile("09:05:07,535.0\n", null); }), "<no error>");
    EXPECT_EQ(errorOf([&] { SaveLogFile("09:05:07,535.0\n", full); }), "Stream write error");
    EXPECT_FALSE(QFileInfo(null).isFile());
    EXPECT_FALSE(QFileInfo(full).isFile());
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"full", "null"}));
}

TEST_F(FullDiskTest, FailedSaveKeepsThePreviousFileAndLeavesNoPartialFile) {
    const QString path = folder + "/log.csv";
    WriteFileBytes(path, "09:05:07,535.0\r\n");
    QString large;
    for (int i = 0; i < 10000; ++i)
        large += QStringLiteral("09:05:07,535.0\n");

    EXPECT_EQ(errorOf([&] { SaveLogFile(large, path); }), "Stream write error");
    EXPECT_EQ(FileBytes(path), "09:05:07,535.0\r\n");
    EXPECT_EQ(entriesOf(folder), QStringList{"log.csv"});

    EXPECT_EQ(errorOf([&] { SaveLogFile(large, folder + "/new.csv"); }), "Stream write error");
    EXPECT_EQ(entriesOf(folder), QStringList{"log.csv"});
}

struct LineBreakCase {
    QByteArray bytes;
    QString expected;
};

TEST_F(LogFileTest, EveryLineBreakBecomesOne) {
    const LineBreakCase cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\nb\n", "a\nb\n"},
        {"a\rb\r", "a\nb\n"},
        {"a\n\rb", "a\n\nb"},
        {"a\r\r\nb", "a\n\nb"},
        {"a\n\nb", "a\n\nb"},
        {"\r", "\n"},
        {"no break", "no break"},
        {"", ""},
    };
    for (const auto& c : cases) {
        WriteFileBytes(pathOf("in"), c.bytes);
        EXPECT_EQ(ReadLogFile(pathOf("in")), c.expected)
            << "bytes " << c.bytes.toPercentEncoding().constData();
    }
}

TEST_F(LogFileTest, ReadsUpToTheFirstZeroByte) {
    WriteFileBytes(pathOf("in"), QByteArray("09:05:07,535.0\r\n\0"
                                            "09:05:08,536.0\r\n",
                                            32));
    EXPECT_EQ(ReadLogFile(pathOf("in")), "09:05:07,535.0\n");
    // A UTF-16 text: its first character and then a zero byte.
    WriteFileBytes(pathOf("utf16"), QByteArray("5\0003\0005\0", 6));
    EXPECT_EQ(ReadLogFile(pathOf("utf16")), "5");
}

TEST_F(LogFileTest, OpenThatFailsNamesThePath) {
    const QString missing = pathOf("missing.csv");
    EXPECT_EQ(errorOf([&] { ReadLogFile(missing); }), "Cannot open file " + missing.toStdString());
    EXPECT_EQ(errorOf([&] { ReadLogFile(dir.path()); }),
              "Cannot open file " + dir.path().toStdString());
}

// Root reads and writes anything: the access checks of this thread are made as an
// unprivileged user instead, for as long as this lives.
class AccessAsNobody {
public:
    AccessAsNobody() : previous_(::setfsuid(65534)) {}
    ~AccessAsNobody() { ::setfsuid(static_cast<uid_t>(previous_)); }

private:
    int previous_;
};

TEST_F(LogFileTest, AccessDeniedFailsWithTheOperatorsMessage) {
    const QString locked = pathOf("locked.csv");
    WriteFileBytes(locked, "09:05:07,535.0\r\n");
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
    {
        const AccessAsNobody nobody;
        if (QFile(locked).open(QIODevice::ReadOnly))
            GTEST_SKIP() << "file permissions are not enforced here";

        EXPECT_EQ(errorOf([&] { ReadLogFile(locked); }),
                  "Cannot open file " + locked.toStdString());
        EXPECT_EQ(errorOf([&] { SaveLogFile("new", locked); }),
                  "Cannot create file " + locked.toStdString());
        EXPECT_EQ(errorOf([&] { SaveLogFile("new", pathOf("other.csv")); }),
                  "Cannot create file " + pathOf("other.csv").toStdString());
    }
    EXPECT_EQ(FileBytes(locked), "09:05:07,535.0\r\n");
}

TEST_F(LogFileTest, FileLargerThanTheCapacityIsRefused) {
    WriteFileBytes(pathOf("in"), QByteArray(100, 'x'));
    EXPECT_EQ(ReadLogFile(pathOf("in"), 100).size(), 100);
    EXPECT_EQ(errorOf([&] { ReadLogFile(pathOf("in"), 99); }), "Text exceeds memo capacity");
}

// A log of 30 million readings (about 480 MB) opens; a file past the limit is refused by the
// size it reports, before a byte of it is read (the file here is sparse: it takes no room).
TEST_F(LogFileTest, ThirtyMillionLinesFitAndTheLimitStandsBeyond) {
    EXPECT_GT(datalog::kLogFileCapacity,
              qint64{30'000'000} * qint64(sizeof "23:59:59,-9999.9\r\n"));
    QFile huge(pathOf("huge.csv"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    if (!huge.resize(datalog::kLogFileCapacity + 1)) GTEST_SKIP() << "no sparse file here";
    huge.close();
    EXPECT_EQ(errorOf([&] { ReadLogFile(pathOf("huge.csv")); }), "Text exceeds memo capacity");
    EXPECT_EQ(errorOf([&] { LogFileReader reader(pathOf("huge.csv")); }),
              "Text exceeds memo capacity");
}

// The reader's pieces, joined and decoded, are ReadLogFile's text; each but the last ends a line.
struct Pieces {
    QString text;
    int count = 0;
    bool wholeLines = true;
};

Pieces ReadInPieces(const QString& path, qint64 capacity = datalog::kLogFileCapacity) {
    LogFileReader reader(path, capacity);
    Pieces pieces;
    QByteArray all;
    for (QByteArray piece = reader.next(); !piece.isEmpty(); piece = reader.next()) {
        if (!all.isEmpty() && !all.endsWith('\n')) pieces.wholeLines = false;
        all += piece;
        ++pieces.count;
    }
    pieces.text = datalog::DecodedUtf8(all);
    return pieces;
}

TEST_F(LogFileTest, PiecesMakeTheTextReadLogFileReads) {
    constexpr qsizetype kPiece = LogFileReader::kPieceBytes;
    QByteArray lines;
    for (int i = 0; lines.size() < 3 * kPiece; ++i)
        lines += QByteArray::number(i) + ",1.5\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
    } files[] = {
        {"CR LF", "a\r\nb\r\n"},
        {"lone LF and lone CR", "a\nb\rc\r\n"},
        {"CR CR LF, and a CR at the end", "a\r\r\nb\r"},
        {"no break at the end", "a\r\nb"},
        {"empty", ""},
        {"a zero byte ends the text", QByteArray("a\r\nb\0c\r\n", 8)},
        {"UTF-16", QByteArray("5\0003\0005\0", 6)},
        {"a byte-order mark at the start is dropped", "\xef\xbb\xbf"
                                                      "a\r\nb"},
        {"one later is a character", "a\r\n\xef\xbb\xbf"
                                     "b\r\n"},
        {"Chinese and malformed bytes", "\xe6\x95\xb0\r\n\xff\xe6\x95,1\r\n"},
        {"many pieces", lines},
        {"a CR LF across two pieces", QByteArray(kPiece - 1, 'a') + "\r\n" + lines},
        {"a CR across two pieces", QByteArray(kPiece - 1, 'a') + "\rb"},
        {"a line longer than two pieces", QByteArray(2 * kPiece + 5, 'a') + "\r\nb"},
        {"CR breaks only", QByteArray(lines).replace('\n', "")},
        {"a zero byte in the second piece", lines.left(kPiece + 3) + '\0' + lines},
    };
    for (const auto& file : files) {
        WriteFileBytes(pathOf("in.csv"), file.bytes);
        const Pieces pieces = ReadInPieces(pathOf("in.csv"));
        EXPECT_EQ(pieces.text, ReadLogFile(pathOf("in.csv"))) << file.what;
        EXPECT_TRUE(pieces.wholeLines) << file.what;
        if (file.bytes.size() > 2 * kPiece) {
            EXPECT_GE(pieces.count, 2) << file.what;
        }
    }
}

TEST_F(LogFileTest, PiecesFailAsReadLogFileFails) {
    const QString missing = pathOf("missing.csv");
    EXPECT_EQ(errorOf([&] { LogFileReader reader(missing); }),
              "Cannot open file " + missing.toStdString());
    EXPECT_EQ(errorOf([&] { LogFileReader reader(dir.path()); }),
              "Cannot open file " + dir.path().toStdString());
    WriteFileBytes(pathOf("in"), QByteArray(100, 'x'));
    EXPECT_EQ(ReadInPieces(pathOf("in"), 100).text, QString(100, u'x'));
    EXPECT_EQ(errorOf([&] { LogFileReader reader(pathOf("in"), 99); }),
              "Text exceeds memo capacity");
}

#ifdef __linux__
// Files under /proc report a size of 0: the capacity must hold for what is read.
TEST(LogFileSpecial, CapacityHoldsWhenTheSizeIsUnknown) {
    EXPECT_EQ(errorOf([] { ReadLogFile("/proc/self/maps", 10); }), "Text exceeds memo capacity");
    EXPECT_EQ(errorOf([] { ReadInPieces("/proc/self/maps", 10); }), "Text exceeds memo capacity");
}

TEST(LogFileSpecial, ReadFailureIsReported) {
    // Reading the start of a process's address space fails with an I/O error.
    EXPECT_EQ(errorOf([] { ReadLogFile("/proc/self/mem"); }), "Stream read error");
    EXPECT_EQ(errorOf([] { ReadInPieces("/proc/self/mem"); }), "Stream read error");
}
#endif

} // namespace
