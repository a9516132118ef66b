// A saved log stays the same file for everyone who uses it: its links, hard links, mode,
// owner and group survive the save, and a save that cannot be made atomically is made in
// place rather than refused, never at the cost of the file's contents.

#include "tests/datalog/LogFileTestSupport.h"
#include "tests/datalog/WholeLogFiles.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

using datalog::SaveLogFile;

namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
// A further group of the unprivileged user, as "users" is on Debian.
constexpr gid_t kSharedGroup = 100;

const QByteArray kOldBytes = "09:05:07,535.0\r\n";
const QString kNewText = QStringLiteral("09:05:08,536.0\n23:59:01,-534.0\n");
const QByteArray kNewBytes = "09:05:08,536.0\r\n23:59:01,-534.0\r\n";

struct stat statusOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) status.st_mode = 0;
    return status;
}

mode_t modeOf(const QString& path) {
    return statusOf(path).st_mode & 07777;
}

QByteArray linkTargetOf(const QString& path) {
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(),
                                      static_cast<size_t>(target.size()));
    return length < 0 ? QByteArray("<not a link>") : target.left(length);
}

void makeLink(const QString& link, const QByteArray& target) {
    ASSERT_EQ(::symlink(target.constData(), QFile::encodeName(link).constData()), 0);
}

void setOwner(const QString& path, uid_t owner, gid_t group) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, group), 0);
}

void setMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

using SaveKeepsTheFileTest = LogFileTest;

struct LinkCase {
    const char* what;
    // Each link and where it leads; "@" stands for the case's own folder.
    std::vector<std::pair<QString, QByteArray>> links;
    QString file; // where the text lands, or empty when the save is refused
};

TEST_F(SaveKeepsTheFileTest, LinksStayLinksAndTheFileTheyLeadToIsReplaced) {
    const LinkCase cases[] = {
        {"a chain of relative links",
         {{"link", "data/second"}, {"data/second", "log.csv"}},
         "data/log.csv"},
        {"an absolute link", {{"link", "@/data/log.csv"}}, "data/log.csv"},
        {"a link to a file not there yet", {{"link", "data/new.csv"}}, "data/new.csv"},
        {"a loop of links", {{"link", "data/back"}, {"data/back", "../link"}}, ""},
    };
    int caseNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = pathOf(QString::number(++caseNumber));
        ASSERT_TRUE(QDir().mkpath(root + "/data"));
        WriteFileBytes(root + "/data/log.csv", kOldBytes);
        for (const auto& [link, target] : c.links)
            makeLink(root + '/' + link, QByteArray(target).replace('@', QFile::encodeName(root)));
        QStringList expectedEntries = entriesOf(root + "/data");
        if (!c.file.isEmpty() && !QFile::exists(root + '/' + c.file))
            expectedEntries << QFileInfo(c.file).fileName();
        expectedEntries.sort();

        const std::string error = errorOf([&] { SaveLogFile(kNewText, root + "/link"); });

        if (c.file.isEmpty()) {
            EXPECT_EQ(error, "Cannot create file " + (root + "/link").toStdString());
            EXPECT_EQ(FileBytes(root + "/data/log.csv"), kOldBytes);
        } else {
            EXPECT_EQ(error, "<no error>");
            EXPECT_EQ(FileBytes(root + '/' + c.file), kNewBytes);
        }
        for (const auto& [link, target] : c.links)
            EXPECT_EQ(linkTargetOf(root + '/' + link),
                      QByteArray(target).replace('@', QFile::encodeName(root)));
        EXPECT_EQ(entriesOf(root + "/data"), expectedEntries) << "a temporary file was left";
    }
}

// Sets the umask for as long as this lives.
class Umask {
public:
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

struct ModeCase {
    const char* what;
    std::optional<mode_t> existing;
    mode_t umask;
    mode_t expected;
};

TEST_F(SaveKeepsTheFileTest, ExistingFileKeepsItsModeAndNewFileTakesTheUmask) {
    const ModeCase cases[] = {
        {"an existing file keeps its mode", 0640, 022, 0640},
        {"the umask does not narrow an existing file", 0666, 077, 0666},
        {"a new file takes the usual umask", std::nullopt, 022, 0644},
        {"a new file takes a strict umask", std::nullopt, 077, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = pathOf("log.csv");
        QFile::remove(path);
        if (c.existing) {
            WriteFileBytes(path, kOldBytes);
            setMode(path, *c.existing);
        }
        const Umask mask(c.umask);
        EXPECT_EQ(errorOf([&] { SaveLogFile(kNewText, path); }), "<no error>");
        EXPECT_EQ(modeOf(path), c.expected);
        EXPECT_EQ(FileBytes(path), kNewBytes);
    }
}

TEST_F(SaveKeepsTheFileTest, EveryHardLinkSeesTheNewText) {
    const QString path = pathOf("log.csv");
    const QString other = pathOf("other.csv");
    WriteFileBytes(path, kOldBytes);
    setMode(path, 0640);
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);

    EXPECT_EQ(errorOf([&] { SaveLogFile(kNewText, path); }), "<no error>");
    EXPECT_EQ(FileBytes(other), kNewBytes);
    EXPECT_EQ(statusOf(path).st_ino, statusOf(other).st_ino);
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"log.csv", "other.csv"}));
}

struct OwnerCase {
    const char* what;
    mode_t mode;
};

TEST_F(SaveKeepsTheFileTest, RootKeepsTheOwnerAndGroup) {
    if (::geteuid() != kRoot) GTEST_SKIP() << "only root may give a file to another user";
    const OwnerCase cases[] = {
        {"a plain mode", 0640},
        {"the set-group-ID bit, which a change of owner clears", 02750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = pathOf("log.csv");
        WriteFileBytes(path, kOldBytes);
        setOwner(path, kNobody, kNogroup);
        setMode(path, c.mode);

        EXPECT_EQ(errorOf([&] { SaveLogFile(kNewText, path); }), "<no error>");
        EXPECT_EQ(statusOf(path).st_uid, kNobody);
        EXPECT_EQ(statusOf(path).st_gid, kNogroup);
        EXPECT_EQ(modeOf(path), c.mode);
        EXPECT_EQ(FileBytes(path), kNewBytes);
    }
}

// What SaveLogFile says when a child process, as the user nobody (in nogroup and the shared
// group), saves `text` to `path`; nothing when the child cannot take that identity.
std::optional<std::string> errorOfSaveAsNobody(const QString& text, const QString& path) {
    const std::string cannotSwitch = "<cannot switch identity>";
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(channel[0]);
        const gid_t groups[] = {kSharedGroup};
        std::string result = cannotSwitch;
        if (::setgroups(1, groups) == 0 && ::setresgid(kNogroup, kNogroup, kNogroup) == 0 &&
            ::setresuid(kNobody, kNobody, kNobody) == 0)
            result = errorOf([&] { SaveLogFile(text, path); });
        const bool sent = ::write(channel[1], result.data(), result.size()) ==
                          static_cast<ssize_t>(result.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[256];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0)
            result.append(buffer, static_cast<size_t>(got));
        else if (errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<the saving process failed>";
    if (result == cannotSwitch) return std::nullopt;
    return result;
}

struct UnprivilegedCase {
    const char* what;
    uid_t folderOwner;
    mode_t folderMode;
    uid_t fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
    bool throughLink;
    uid_t ownerAfter;
};

// The tests run as root, to whom every folder is writable: the save runs as nobody.
class UnprivilegedSaveTest : public LogFileTest {
protected:
    void SetUp() override {
        if (::geteuid() != kRoot)
            GTEST_SKIP() << "only root can run the save as the unprivileged user nobody";
        // nobody must reach the files inside.
        setMode(dir.path(), 0755);
    }
};

TEST_F(UnprivilegedSaveTest, WritableFileIsSavedWhereNoTemporaryFileCanReplaceIt) {
    const UnprivilegedCase cases[] = {
        {"a writable file in a read-only folder", kRoot, 0555, kNobody, kNogroup, 0640, false,
         kNobody},
        {"a link to it", kRoot, 0555, kNobody, kNogroup, 0640, true, kNobody},
        // The sticky bit lets only a file's owner replace it, though others may write it.
        {"another user's writable file in a shared sticky folder", kRoot, 01777, kRoot, kRoot, 0666,
         false, kRoot},
        // nobody may not give the file to root, but keeps a group of its own.
        {"another user's file of a shared group, in nobody's folder", kNobody, 0755, kRoot,
         kSharedGroup, 0664, false, kNobody},
    };
    int caseNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = pathOf(QString::number(++caseNumber));
        const QString file = folder + "/log.csv";
        const QString link = pathOf("link" + QString::number(caseNumber));
        ASSERT_TRUE(QDir().mkpath(folder));
        WriteFileBytes(file, kOldBytes);
        setOwner(file, c.fileOwner, c.fileGroup);
        setMode(file, c.fileMode);
        setOwner(folder, c.folderOwner, kNogroup);
        setMode(folder, c.folderMode);
        if (c.throughLink) makeLink(link, QFile::encodeName(file));

        const std::optional<std::string> error =
            errorOfSaveAsNobody(kNewText, c.throughLink ? link : file);
        if (!error) GTEST_SKIP() << "a child process cannot become the user nobody here";

        EXPECT_EQ(*error, "<no error>");
        EXPECT_EQ(FileBytes(file), kNewBytes);
        EXPECT_EQ(modeOf(file), c.fileMode);
        EXPECT_EQ(statusOf(file).st_gid, c.fileGroup);
        EXPECT_EQ(statusOf(file).st_uid, c.ownerAfter);
        if (c.throughLink) {
            EXPECT_EQ(linkTargetOf(link), QFile::encodeName(file));
        }
        EXPECT_EQ(entriesOf(folder), QStringList{"log.csv"}) << "a temporary file was left";
    }
}

// A rename in nobody's own folder could replace the file, but read-only means read-only.
TEST_F(UnprivilegedSaveTest, ReadOnlyFileIsRefusedThoughItsFolderIsWritable) {
    const QString folder = pathOf("own");
    const QString file = folder + "/log.csv";
    ASSERT_TRUE(QDir().mkpath(folder));
    WriteFileBytes(file, kOldBytes);
    setOwner(file, kNobody, kNogroup);
    setMode(file, 0444);
    setOwner(folder, kNobody, kNogroup);

    const std::optional<std::string> error = errorOfSaveAsNobody(kNewText, file);
    if (!error) GTEST_SKIP() << "a child process cannot become the user nobody here";
    EXPECT_EQ(*error, "Cannot create file " + file.toStdString());
    EXPECT_EQ(FileBytes(file), kOldBytes);
    EXPECT_EQ(entriesOf(folder), QStringList{"log.csv"});
}

struct InPlaceCase {
    const char* what;
    int lines;
    std::string error;
};

// A file with a second hard link is written in place: the disk must have room for what the
// new text needs beyond the blocks the file holds already, or the file is left untouched.
TEST_F(FullDiskTest, FileWrittenInPlaceIsLeftWholeWhenTheNewTextDoesNotFit) {
    constexpr int kOldLines = 2048; // 32 KiB, half the disk
    const QByteArray oldBytes = QByteArray("09:05:07,535.0\r\n").repeated(kOldLines);
    const InPlaceCase cases[] = {
        {"new text as long as the old fits in the old text's blocks", kOldLines, "<no error>"},
        {"one line more does not fit", kOldLines + 1, "Stream write error"},
        {"a shorter text leaves nothing of the old behind it", 1, "<no error>"},
    };
    const QString path = folder + "/log.csv";
    const QString other = folder + "/other.csv";
    const QString filler = folder + "/filler";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(path, oldBytes);
        ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                  0);
        WriteFileBytes(filler, QByteArray(kDiskSize - oldBytes.size(), 'f'));
        struct statvfs disk {};
        ASSERT_EQ(::statvfs(QFile::encodeName(folder).constData(), &disk), 0);
        ASSERT_EQ(disk.f_bavail, 0u) << "the disk is not full";

        const QString text = QStringLiteral("09:05:08,536.0\n").repeated(c.lines);
        EXPECT_EQ(errorOf([&] { SaveLogFile(text, path); }), c.error);
        const QByteArray expected =
            c.error == "<no error>" ? QByteArray("09:05:08,536.0\r\n").repeated(c.lines) : oldBytes;
        // Compared whole, but not printed: the texts are 32 KiB.
        EXPECT_TRUE(FileBytes(path) == expected) << FileBytes(path).size() << " bytes";
        EXPECT_TRUE(FileBytes(other) == expected) << FileBytes(other).size() << " bytes";
        EXPECT_EQ(entriesOf(folder), (QStringList{"filler", "log.csv", "other.csv"}));

        for (const QString& name : {path, other, filler})
            QFile::remove(name);
    }
}

} // namespace
