// At start, the temporary files of saves and opens are removed once the process that made them is
// gone, and kept while it still runs: a second window starting never takes what the first one is
// working on.
#include "session/Leftovers.h"

#include "datalog/SaveKeeping.h"
#include "journal/JournalFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Kind { SaveTemporary, OpeningCopy };

// A child process that makes one temporary file of `kind` as the program makes it, says so down
// a pipe, and then waits to be killed: alive until kill() is called.
class Owner {
public:
    Owner(Kind kind, const QString& journalFolder, const QString& temporary) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            std::unique_ptr<datalog::RecordedTemporary> record;
            std::unique_ptr<journal::JournalFile> opening;
            bool made = false;
            if (kind == Kind::SaveTemporary) {
                record = datalog::RecordedTemporary::Record(journalFolder, temporary);
                QFile file(temporary);
                made =
                    record && file.open(QIODevice::NewOnly) && file.write("10:00:00,1.0\r\n") > 0;
            } else {
                opening = journal::JournalFile::Create(temporary);
                made = opening && opening->append("10:00:00,1.0\r\n");
            }
            const char answer = made ? 'y' : 'n';
            if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 'n';
        made_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~Owner() { kill(); }

    bool made() const { return made_; }
    void kill() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    bool made_ = false;
};

TEST(LeftoversTest, TemporariesOfADeadProcessGoAndThoseOfALiveOneStay) {
    const struct {
        const char* what;
        Kind kind;
        const char* folder; // where the temporary is made, in the case's folder
        const char* name;
        const char* said;
    } cases[] = {
        {"a save's temporary beside the log", Kind::SaveTemporary, "logs", ".log.csv.k3v9",
         "a temporary file of an interrupted save."},
        {"an open's copy in the journal's folder", Kind::OpeningCopy, "journal", ".opening-0",
         "a copy of a log an interrupted open was reading."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString journal = root.filePath("journal");
        ASSERT_TRUE(QDir().mkpath(journal));
        ASSERT_TRUE(QDir().mkpath(root.filePath(c.folder)));
        const QString temporary = root.filePath(QString(c.folder) + '/' + c.name);

        Owner owner(c.kind, journal, temporary);
        ASSERT_TRUE(owner.made());
        EXPECT_EQ(SettleLeftovers(journal), std::vector<QString>()) << "while its owner runs";
        EXPECT_TRUE(QFile::exists(temporary));

        owner.kill();
        EXPECT_EQ(SettleLeftovers(journal),
                  std::vector<QString>{"Removed " + temporary + ", " + c.said});
        EXPECT_FALSE(QFile::exists(temporary));
        EXPECT_EQ(QDir(journal + "/saves").entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(SettleLeftovers(journal), std::vector<QString>()) << "a second start";
    }
}

// A record names a hidden temporary; one that names anything else never costs that file.
TEST(LeftoversTest, ARecordNeverRemovesAFileThatIsNoTemporary) {
    QTemporaryDir root;
    const QString journal = root.filePath("journal");
    const QString log = root.filePath("log.csv");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("10:00:00,1.0\r\n") > 0);
    file.close();
    {
        Owner owner(Kind::SaveTemporary, journal, log); // the file exists: nothing is made
        EXPECT_FALSE(owner.made());
    }
    EXPECT_EQ(SettleLeftovers(journal), std::vector<QString>());
    EXPECT_TRUE(QFile::exists(log));
}

} // namespace
