// A save that must write its file in place (here: a file with a second hard link) keeps the old
// contents beside the journal first. A kill at any step of it leaves, once the next start has
// run, the old file whole or the new one, never the new text's start followed by the old text's
// rest; with no room for the copy the save is refused and the file stays as it was. A save
// through a temporary file records it, so that a kill leaves none behind for good.

#include "datalog/SaveKeeping.h"
#include "datalog/LogFile.h"
#include "tests/datalog/LogFileTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using datalog::InPlaceStep;

namespace {

// Megabytes, so that the new text's start and the old text's rest are both long.
const QByteArray kOldBytes = QByteArray("09:05:07,535.0\r\n").repeated(128 * 1024);
const QByteArray kNewBytes = QByteArray("23:59:01,-534.0\r\n").repeated(192 * 1024);

// Where the child process stops: set before the fork, read in the child.
std::optional<InPlaceStep> stopAt;
bool writeHalfFirst = false;

// At the chosen step, the child is killed as kill -9 kills it; a kill in the middle of the
// file's writing leaves the new text's first half over the old text, which is written here.
void StopAtTheChosenStep(InPlaceStep step, const QString& path) {
    if (!stopAt || step != *stopAt) return;
    if (writeHalfFirst) {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            file.write(kNewBytes.left(kNewBytes.size() / 2));
        file.close();
    }
    ::raise(SIGKILL);
}

// Limits on the child process: the size it may give a file, and what it does past that.
struct FileSizeLimit {
    rlim_t bytes = RLIM_INFINITY;
    bool killed = true; // SIGXFSZ kills, as the system does by default; else the write fails
};

// Saves `bytes` to `path` in a child process, which `stopAt` may kill midway. Returns the child's
// wait status; its exit code is 0 for a save made, 2 for one that failed.
int SaveInChild(const QString& path, const QByteArray& bytes, const QString& journalFolder,
                FileSizeLimit limit = {}) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const rlimit size{limit.bytes, limit.bytes};
        ::setrlimit(RLIMIT_FSIZE, &size);
        if (!limit.killed) ::signal(SIGXFSZ, SIG_IGN);
        datalog::WatchInPlaceSteps(StopAtTheChosenStep);
        const std::string error =
            errorOf([&] { datalog::WriteSavedLog(bytes, path, journalFolder); });
        ::_exit(error == "<no error>" ? 0 : 2);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

ino_t InodeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

class SaveKeepingTest : public LogFileTest {
protected:
    void SetUp() override {
        WriteFileBytes(path, kOldBytes);
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                  0);
    }
    void TearDown() override { stopAt.reset(); }

    // What the saves left in the journal's folder: nothing, once all is settled.
    QStringList kept() const { return entriesOf(journal + "/saves"); }

    const QString path = pathOf("log.csv");
    const QString other = pathOf("other.csv"); // the second hard link
    const QString journal = pathOf("journal");
};

enum class After { OldWhole, NewWhole };

struct KillCase {
    const char* what;
    std::optional<InPlaceStep> step; // none: the save runs to its end
    bool halfWritten;                // the file holds the new text's first half over the old
    FileSizeLimit limit;
    int signal; // what ends the child; 0 for a save that ends by itself
    After after;
    std::size_t linesSaid; // by the next start
};

TEST_F(SaveKeepingTest, AKillAtAnyStepLeavesTheOldFileOrTheNewOneAfterTheNextStart) {
    const rlim_t pastTheOldSize = rlim_t(kOldBytes.size()) + 64 * 1024;
    const KillCase cases[] = {
        {"record made, no copy yet",
         InPlaceStep::RecordMade,
         false,
         {},
         SIGKILL,
         After::OldWhole,
         0},
        {"copy written, record not",
         InPlaceStep::CopyWritten,
         false,
         {},
         SIGKILL,
         After::OldWhole,
         1},
        {"record written, file untouched",
         InPlaceStep::RecordWritten,
         false,
         {},
         SIGKILL,
         After::OldWhole,
         1},
        {"file half written", InPlaceStep::RecordWritten, true, {}, SIGKILL, After::OldWhole, 1},
        {"file grown past the process's size limit",
         std::nullopt,
         false,
         {pastTheOldSize, true},
         SIGXFSZ,
         After::OldWhole,
         1},
        {"file written, record not removed",
         InPlaceStep::FileWritten,
         false,
         {},
         SIGKILL,
         After::OldWhole,
         1},
        {"record removed, copy not",
         InPlaceStep::RecordRemoved,
         false,
         {},
         SIGKILL,
         After::NewWhole,
         1},
        {"not killed", std::nullopt, false, {}, 0, After::NewWhole, 0},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(path, kOldBytes);
        stopAt = c.step;
        writeHalfFirst = c.halfWritten;

        const int status = SaveInChild(path, kNewBytes, journal, c.limit);
        if (c.signal != 0) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        } else {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        const QByteArray left = FileBytes(path);
        if (c.halfWritten || c.limit.bytes != RLIM_INFINITY) {
            EXPECT_TRUE(left != kOldBytes && left != kNewBytes) << "the kill left no mixed file";
        }

        const std::vector<QString> said = datalog::RestoreInterruptedSaves(journal);
        EXPECT_EQ(said.size(), c.linesSaid)
            << (said.empty() ? std::string() : said.front().toStdString());
        const QByteArray& expected = c.after == After::OldWhole ? kOldBytes : kNewBytes;
        // Compared whole, but not printed: the texts are megabytes.
        EXPECT_TRUE(FileBytes(path) == expected) << FileBytes(path).size() << " bytes";
        EXPECT_TRUE(FileBytes(other) == expected) << FileBytes(other).size() << " bytes";
        EXPECT_EQ(InodeOf(path), InodeOf(other)) << "the hard link was broken";
        EXPECT_EQ(kept(), QStringList());
        EXPECT_EQ(entriesOf(dir.path()), (QStringList{"journal", "log.csv", "other.csv"}));
        EXPECT_TRUE(datalog::RestoreInterruptedSaves(journal).empty()) << "a second start";
    }
}

TEST_F(SaveKeepingTest, TheNextStartSaysWhatItPutBack) {
    stopAt = InPlaceStep::RecordWritten;
    writeHalfFirst = true;
    SaveInChild(path, kNewBytes, journal);

    EXPECT_EQ(datalog::RestoreInterruptedSaves(journal),
              std::vector<QString>{"A save into " + path +
                                   " was interrupted: its previous contents were put back."});
}

// The file was replaced between the kill and the next start: the copy is not written over the
// new file, and stays where the operator is told it is.
TEST_F(SaveKeepingTest, AFileReplacedSinceTheKillIsLeftAloneAndTheCopyKept) {
    stopAt = InPlaceStep::RecordWritten;
    writeHalfFirst = true;
    SaveInChild(path, kNewBytes, journal);
    ASSERT_TRUE(QFile::remove(path));
    WriteFileBytes(path, "someone else's file\r\n");

    const std::vector<QString> said = datalog::RestoreInterruptedSaves(journal);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_TRUE(said[0].contains("has since been removed or replaced")) << said[0].toStdString();
    EXPECT_EQ(FileBytes(path), "someone else's file\r\n");
    const QStringList copies = QDir(journal + "/saves").entryList({"*.old"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(FileBytes(journal + "/saves/" + copies[0]) == kOldBytes);
}

// The system refuses the file's growth midway (the process's size limit, as a full disk would):
// the save fails as any save fails, and the file has its old contents back at once.
TEST_F(SaveKeepingTest, AWriteThatFailsMidwayPutsTheOldContentsBackAtOnce) {
    const int status =
        SaveInChild(path, kNewBytes, journal, {rlim_t(kOldBytes.size()) + 64 * 1024, false});
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 2) << "the save did not fail";
    EXPECT_TRUE(FileBytes(path) == kOldBytes) << FileBytes(path).size() << " bytes";
    EXPECT_EQ(kept(), QStringList());
}

struct RoomCase {
    const char* what;
    qint64 oldBytes;
    bool journalOnTheSmallDisk; // else under a plain file, where no folder can be made
    bool saved;
};

// The copy goes on a disk of 64 KiB: a file larger than the room left is refused, with the file
// and the disk as they were.
TEST_F(FullDiskTest, ASaveWhoseOldContentsFindNoRoomIsRefused) {
    const QString path = pathOf("log.csv");
    const QString other = pathOf("other.csv");
    const QString plainFile = pathOf("plain");
    WriteFileBytes(plainFile, "not a folder");
    const RoomCase cases[] = {
        {"the copy fits", 16 * 1024, true, true},
        {"the copy is larger than the room left", 128 * 1024, true, false},
        {"no folder can be made for the copy", 16 * 1024, false, false},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString journal = c.journalOnTheSmallDisk ? folder + "/journal" : plainFile + "/j";
        const QByteArray oldBytes = QByteArray("09:05:07,535.0\r\n").repeated(c.oldBytes / 16);
        QFile::remove(other);
        WriteFileBytes(path, oldBytes);
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                  0);

        const std::string error =
            errorOf([&] { datalog::WriteSavedLog(kNewBytes.left(4096), path, journal); });
        if (c.saved) {
            EXPECT_EQ(error, "<no error>");
            EXPECT_EQ(FileBytes(other), kNewBytes.left(4096));
        } else {
            EXPECT_EQ(error.rfind("文件 " + path.toStdString() + " 只能原地改写", 0), 0u) << error;
            EXPECT_NE(error.find("文件未保存，保持原样"), std::string::npos) << error;
            EXPECT_TRUE(FileBytes(other) == oldBytes);
        }
        EXPECT_EQ(entriesOf(folder + "/journal/saves"), QStringList());
    }
}

// The save's temporary file beside the log is recorded before it is made: the system kills the
// save while it writes the temporary, and the next start removes it.
TEST_F(LogFileTest, ATemporaryOfAKilledSaveIsRemovedAtTheNextStart) {
    const QString path = pathOf("log.csv");
    const QString journal = pathOf("journal");
    WriteFileBytes(path, kOldBytes);
    const struct {
        const char* what;
        FileSizeLimit limit;
        std::size_t temporariesLeft;
        QByteArray after;
    } cases[] = {
        {"killed", {1024 * 1024, true}, 1, kOldBytes},
        {"not killed", {}, 0, kNewBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveInChild(path, kNewBytes, journal, c.limit);
        const QStringList beside = entriesOf(dir.path()).filter(QRegularExpression("^\\.log"));
        EXPECT_EQ(std::size_t(beside.size()), c.temporariesLeft);

        const std::vector<QString> said = datalog::RestoreInterruptedSaves(journal);
        ASSERT_EQ(said.size(), c.temporariesLeft);
        if (!said.empty()) {
            EXPECT_EQ(said[0], "Removed " + pathOf(beside[0]) +
                                   ", a temporary file of an interrupted save.");
        }
        EXPECT_EQ(entriesOf(dir.path()), (QStringList{"journal", "log.csv"}));
        EXPECT_EQ(entriesOf(journal + "/saves"), QStringList());
        EXPECT_TRUE(FileBytes(path) == c.after);
    }
}

} // namespace
