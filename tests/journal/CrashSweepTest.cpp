// The crash sweep: the journal's whole life driven through a file system that kills the run at
// each of its calls in turn, fails each call with EIO and with ENOSPC, or cuts the power there;
// after each, a restart must give back every reading the run showed (all it had made durable,
// after a power cut), none twice and none wrong. The table it prints is the sweep's account.
#include "journal/Journal.h"
#include "journal/JournalFile.h"
#include "journal/JournalRecovery.h"
#include "session/LogFileSink.h"
#include "session/UnfinishedRunRestore.h"
#include "tests/journal/FaultyJournalFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Mode = FaultyJournalFiles::Mode;

const QDateTime kRunStart(QDate(2026, 12, 12), QTime(10, 15, 2));

QString WindowLine(int i) {
    return QStringLiteral("10:15:%1,%2.5\n").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i);
}

// What the run had shown after each of its steps, and what a restart may give back.
struct History {
    std::vector<QString> texts;      // after each step; [0] before the first
    std::vector<bool> safeElsewhere; // all of it saved in a file, or nothing to lose
    int durable = 0;                 // the last step after which the run said all was on the disk
    int inFlight = -1;               // the step during which the run died
};

// One step of a run: it changes what is shown, and says whether it is all on the disk now.
struct Step {
    std::function<void()> act;
    std::function<bool()> durable;
};

// The steps, in turn, until the file system kills the run.
void Drive(FaultyJournalFiles& files, const std::vector<Step>& steps, History& history,
           const std::function<std::pair<QString, bool>()>& shown) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        const auto [text, safe] = shown();
        history.texts.push_back(text);
        history.safeElsewhere.push_back(safe);
        const int index = int(history.texts.size()) - 1;
        if (files.dead()) {
            history.inFlight = index;
            return;
        }
        if (steps[i].durable()) history.durable = index;
    }
}

// The steps' indexes a restart may give back the state of.
std::pair<int, int> Acceptable(const History& history, Mode mode) {
    const int last = int(history.texts.size()) - 1;
    switch (mode) {
    case Mode::Kill:
        return history.inFlight < 0
                   ? std::pair{last, last}
                   : std::pair{std::max(0, history.inFlight - 1), history.inFlight};
    case Mode::PowerCut:
        return {history.durable, history.inFlight < 0 ? last : history.inFlight};
    case Mode::Fail:
    case Mode::None:
        return {last, last};
    }
    return {last, last};
}

qint64 LinesOf(const QString& text) {
    return text.count(u'\n');
}

struct Tally {
    int points = 0;
    int runs = 0;
    int readingsLost = 0;
    int twice = 0;
    int wrong = 0;
};

// Judges what a restart gave back: nothing (fine only where all was safe elsewhere) or a text.
void Judge(const History& history, Mode mode, const std::optional<QString>& restored, Tally& tally,
           const std::string& where) {
    const auto [from, to] = Acceptable(history, mode);
    ++tally.runs;
    if (!restored) {
        for (int i = from; i <= to; ++i)
            if (history.safeElsewhere[std::size_t(i)]) return;
        tally.readingsLost += int(LinesOf(history.texts[std::size_t(from)]));
        ADD_FAILURE() << where << ": nothing came back";
        return;
    }
    for (int i = from; i <= to; ++i)
        if (*restored == history.texts[std::size_t(i)]) return;
    const QString& least = history.texts[std::size_t(from)];
    const qint64 got = LinesOf(*restored);
    if (got < LinesOf(least))
        tally.readingsLost += int(LinesOf(least) - got);
    else if (got > LinesOf(history.texts[std::size_t(to)]))
        ++tally.twice;
    else
        ++tally.wrong;
    ADD_FAILURE() << where << ": gave back\n"
                  << restored->toStdString() << "expected at least\n"
                  << least.toStdString();
}

// ---- The window's journal: readings, flushes, a save, an edit, an open, more text.

class WindowLife {
public:
    explicit WindowLife(const QString& folder) : folder_(folder) {}

    std::vector<Step> steps() {
        std::vector<Step> steps;
        const auto reading = [this](int i) {
            return Step{[this, i] {
                            const QString line = WindowLine(i);
                            log_ += line;
                            safe_ = false;
                            journal_->appendReading(
                                {std::uint64_t(i), 0, 0, float(i) + 0.5f,
                                 i % 2 ? std::optional<float>(-1.0f * float(i)) : std::nullopt},
                                line);
                        },
                        [] { return false; }};
        };
        const Step tick{[this] { journal_->tick(); }, [this] { return journal_->isDurable(); }};
        steps.push_back({[this] { make(); }, [] { return false; }});
        for (int i = 0; i < 3; ++i)
            steps.push_back(reading(i));
        steps.push_back(tick);
        steps.push_back({[this] {
                             safe_ = true;
                             journal_->markSaved();
                         },
                         [this] { return journal_->isDurable(); }});
        for (int i = 3; i < 6; ++i)
            steps.push_back(reading(i));
        steps.push_back(tick);
        steps.push_back({[this] {
                             log_.remove(0, log_.indexOf(u'\n') + 1); // a saved line deleted
                             safe_ = false;
                             journal_->replace(log_, 0);
                         },
                         [] { return false; }});
        steps.push_back(tick);
        steps.push_back(reading(6));
        steps.push_back({[this] {
                             log_ = QStringLiteral("opened,1\nopened,2\n");
                             safe_ = true;
                             const auto rewrite = journal_->beginRewrite();
                             rewrite->write(log_.toUtf8());
                             rewrite->finish();
                             journal_->startOver(*rewrite);
                         },
                         [this] { return journal_->isDurable(); }});
        steps.push_back(reading(7));
        steps.push_back({[this] {
                             log_ += QStringLiteral("a note\n");
                             safe_ = false;
                             journal_->append(u"a note\n");
                         },
                         [] { return false; }});
        steps.push_back(tick);
        steps.push_back(reading(8));
        return steps;
    }
    void make() {
        journal_ = std::make_unique<journal::Journal>(
            folder_, kRunStart, [this] { return log_; }, [](const QString&) {});
    }
    // Given time to repair, as the window's timer gives it.
    void settle() {
        for (int i = 0; i < 3; ++i)
            journal_->tick();
    }
    void end() { journal_.reset(); }
    std::pair<QString, bool> shown() const { return {log_, safe_ || log_.isEmpty()}; }

private:
    QString folder_;
    QString log_;
    bool safe_ = true;
    std::unique_ptr<journal::Journal> journal_;
};

// ---- The window's journal with the operator's edits: typing, a deletion, an undo, then enough
// edits that the journal is written anew from a snapshot of the text, with readings meanwhile.

class EditingLife {
public:
    explicit EditingLife(const QString& folder) : folder_(folder) {}

    std::vector<Step> steps() {
        std::vector<Step> steps;
        const auto reading = [this](int i) {
            return Step{[this, i] {
                            const QString line = WindowLine(i);
                            log_ += line;
                            journal_->appendReading({std::uint64_t(i), 0, 0, float(i), {}}, line);
                        },
                        [] { return false; }};
        };
        const auto edit = [this](qsizetype position, qsizetype removed, QString inserted) {
            return Step{[=, this] { editAt(position, removed, inserted); }, [] { return false; }};
        };
        const Step tick{[this] { journal_->tick(); }, [this] { return journal_->isDurable(); }};
        steps.push_back({[this] { make(); }, [] { return false; }});
        for (int i = 0; i < 3; ++i)
            steps.push_back(reading(i));
        steps.push_back(tick);
        steps.push_back(edit(3, 0, QStringLiteral("x")));   // typed
        steps.push_back(edit(0, 13, QString()));             // the first line deleted
        steps.push_back(tick);
        steps.push_back(edit(0, 0, QStringLiteral("10:15:00,0.5\n"))); // and undone
        steps.push_back(reading(3));
        steps.push_back(tick);
        // Typing back and forth until the journal is far larger than the text.
        for (int i = 0; i < 24; ++i)
            steps.push_back(i % 2 ? edit(5, 1, QString()) : edit(5, 0, QStringLiteral("Z")));
        steps.push_back(reading(4)); // while it is written anew
        steps.push_back(edit(0, 0, QStringLiteral("注 ")));
        steps.push_back(tick); // takes the old one's place
        steps.push_back(reading(5));
        steps.push_back(tick);
        return steps;
    }
    void make() {
        journal_ = std::make_unique<journal::Journal>(
            folder_, kRunStart, [this] { return log_; }, [](const QString&) {});
        journal_->setTextSnapshot([this] {
            return [text = log_.toUtf8()](const journal::Journal::TextPieces& put) {
                put(text.first(text.size() / 2));
                put(text.sliced(text.size() / 2));
            };
        });
        journal_->compactNotBelow(600);
    }
    void settle() {
        for (int i = 0; i < 3; ++i)
            journal_->tick();
    }
    void end() { journal_.reset(); }
    std::pair<QString, bool> shown() const { return {log_, log_.isEmpty()}; }

private:
    void editAt(qsizetype position, qsizetype removed, const QString& inserted) {
        const QString out = log_.mid(position, removed);
        log_.replace(position, removed, inserted);
        journal_->edit(position, out, inserted, log_.left(position).count(u'\n'), log_.size(),
                       log_.isEmpty() || log_.endsWith(u'\n'));
    }

    QString folder_;
    QString log_;
    std::unique_ptr<journal::Journal> journal_;
};

std::optional<QString> RestoredByWindow(const QString& folder, std::string& problem) {
    const auto runs = journal::FindUnfinishedRuns(folder);
    if (runs.empty()) return std::nullopt;
    if (runs.size() > 1) problem = "two journals hold the run";
    return journal::ReadJournal(runs.front().path).text;
}

// Where the crashed run could not be taken (held, as by another start), it stays, and this run
// keeps a journal of its own: between them, every reading, once.
std::optional<QString> RestoredByWindows(const QString& folder, std::string&) {
    const auto runs = journal::FindUnfinishedRuns(folder);
    if (runs.empty()) return std::nullopt;
    QString text;
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        text += journal::ReadJournal(run->path).text;
    return text;
}

// A run restored into a log file after later lines (where the restore failed and was left to a
// later start) is out of order there, and whole: the lines, in any order, are what counts.
QString Sorted(const QString& text) {
    QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines.join(u'\n') + u'\n';
}

// ---- A window's restore of a crashed run, which goes on in the restored journal.

class RestoreLife {
public:
    explicit RestoreLife(const QString& folder) : folder_(folder) {}

    // The crashed run, written before any fault: four readings, two saved, a torn end.
    QString crashed() {
        journal::Journal crashed(folder_, kRunStart.addSecs(-60), [] { return QString(); }, {});
        QString text;
        for (int i = 0; i < 4; ++i) {
            text += WindowLine(i);
            crashed.appendReading({std::uint64_t(i), 0, 0, float(i), std::nullopt}, WindowLine(i));
            if (i == 1) crashed.markSaved();
        }
        crashed.tick();
        QFile file(crashed.path());
        if (file.open(QIODevice::Append)) file.write("\x20\0\0\0\x02torn", 9);
        log_ = text;
        return text;
    }
    std::vector<Step> steps() {
        std::vector<Step> steps;
        steps.push_back(
            {[this] {
                 journal_ = std::make_unique<journal::Journal>(
                     folder_, kRunStart, [this] { return log_; }, [](const QString&) {});
                 const auto runs = journal::FindUnfinishedRuns(folder_);
                 if (runs.empty()) return;
                 // As the window does: locked, adopted, or else written anew.
                 auto held = journal::JournalFile::Open(runs[0].path);
                 if (!held) return;
                 if (!journal_->adopt(std::move(held), runs[0]) && journal_->restoredAs(log_))
                     journal::JournalFiles().remove(runs[0].path);
             },
             [this] { return journal_->isDurable(); }});
        for (int i = 4; i < 7; ++i) {
            steps.push_back({[this, i] {
                                 log_ += WindowLine(i);
                                 journal_->appendReading(
                                     {std::uint64_t(i), 0, 0, float(i), std::nullopt},
                                     WindowLine(i));
                             },
                             [] { return false; }});
            steps.push_back(
                {[this] { journal_->tick(); }, [this] { return journal_->isDurable(); }});
        }
        return steps;
    }
    void settle() {
        for (int i = 0; i < 3; ++i)
            if (journal_) journal_->tick();
    }
    void end() { journal_.reset(); }
    std::pair<QString, bool> shown() const { return {log_, false}; }

private:
    QString folder_;
    QString log_;
    std::unique_ptr<journal::Journal> journal_;
};

// ---- A run with no window: a crashed window run restored into its --log file, then readings
// of its own, flushed.

Reading ReadingOf(int i) {
    Reading reading;
    reading.sample = std::uint64_t(i);
    reading.taken = {1'765'530'000'000 + 1000 * std::int64_t(i), 0};
    reading.value1 = float(i) + 0.25f;
    return reading;
}

class NoWindowLife {
public:
    NoWindowLife(const QString& folder, const QString& logPath)
        : folder_(folder), logPath_(logPath) {}

    QString crashed() {
        journal::Journal crashed(folder_, kRunStart.addSecs(-60), [] { return QString(); }, {});
        for (int i = 0; i < 6; ++i)
            crashed.appendReading({std::uint64_t(i), 0, 0, float(i), std::nullopt}, lineOf(i));
        crashed.tick();
        for (int i = 0; i < 6; ++i)
            shown_ += lineOf(i);
        return shown_;
    }
    static QString lineOf(int i) {
        return QStringLiteral("10:20:%1,%2\n").arg(i, 2, 10, QLatin1Char('0')).arg(i);
    }

    std::vector<Step> steps() {
        std::vector<Step> steps;
        steps.push_back({[this] {
                             sink_ = std::make_unique<LogFileSink>(
                                 logPath_, [](const QString&) {}, folder_);
                             if (const auto found = NewestUnfinishedRun(folder_))
                                 RestoreIntoLogFile(found->run, *sink_);
                         },
                         [this] { return sink_->flush(); }});
        for (int i = 6; i < 9; ++i) {
            steps.push_back({[this, i] {
                                 sink_->take(ReadingOf(i));
                                 shown_ += takenLine(i);
                             },
                             [] { return false; }});
            if (i != 7)
                steps.push_back({[this] { sink_->flush(); }, [this] { return sink_->flush(); }});
        }
        return steps;
    }
    // The log file's line for reading `i`, as the sink writes it.
    QString takenLine(int i) const {
        QTemporaryDir scratch;
        const QString path = scratch.filePath("l.csv");
        {
            journal::UseJournalFiles(nullptr);
            LogFileSink sink(path, {}, scratch.filePath("j"));
            sink.take(ReadingOf(i));
            sink.end(true);
        }
        if (files_) journal::UseJournalFiles(files_);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(file.readAll()).replace(QStringLiteral("\r\n"), "\n");
    }
    void settle() {
        if (sink_)
            for (int i = 0; i < 3; ++i)
                sink_->flush();
    }
    void end() { sink_.reset(); }
    std::pair<QString, bool> shown() const { return {Sorted(shown_), false}; }
    void use(FaultyJournalFiles* files) { files_ = files; }

    // The next start with a good file system: the run restored into the same --log file, then
    // every line the --log file and the files that continued it hold, in order.
    std::optional<QString> restart(std::string& problem) {
        {
            LogFileSink sink(
                logPath_, [](const QString&) {}, folder_);
            if (const auto found = NewestUnfinishedRun(folder_)) {
                const QString said = RestoreIntoLogFile(found->run, sink);
                if (!said.startsWith(QStringLiteral("Restored"))) problem = said.toStdString();
            }
            if (sink.end(true).size() > 0) problem = "the journal stayed after a clean end";
        }
        if (NewestUnfinishedRun(folder_)) problem = "a journal is left after the restore";
        const QFileInfo log(logPath_);
        QStringList files =
            log.dir().entryList({log.completeBaseName() + "-continued-*"}, QDir::Files, QDir::Name);
        std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        files.prepend(log.fileName());
        QString text;
        for (const QString& name : files) {
            QFile file(log.dir().filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text +=
                    QString::fromLocal8Bit(file.readAll()).replace(QStringLiteral("\r\n"), "\n");
        }
        return Sorted(text);
    }

private:
    QString folder_;
    QString logPath_;
    QString shown_;
    FaultyJournalFiles* files_ = nullptr;
    std::unique_ptr<LogFileSink> sink_;
};

struct Fault {
    const char* name;
    Mode mode;
    int error;
    bool zeroFill;
};

const Fault kFaults[] = {
    {"kill", Mode::Kill, 0, false},
    {"EIO", Mode::Fail, EIO, false},
    {"ENOSPC", Mode::Fail, ENOSPC, false},
    {"power cut, tail cut off", Mode::PowerCut, 0, false},
    {"power cut, tail zeroed", Mode::PowerCut, 0, true},
};

// Runs `life` once per call of its fault-free run, per fault.
template <typename Life, typename Restart>
void Sweep(const char* name, const std::function<std::unique_ptr<Life>(QTemporaryDir&)>& make,
           const Restart& restart, std::map<std::string, std::map<std::string, Tally>>& table) {
    int calls = 0;
    {
        QTemporaryDir dir;
        auto life = make(dir);
        FaultyJournalFiles files({});
        if constexpr (requires { life->use(&files); }) life->use(&files);
        History history;
        history.texts.push_back(life->shown().first);
        history.safeElsewhere.push_back(life->shown().second);
        Drive(files, life->steps(), history, [&] { return life->shown(); });
        life->end();
        calls = files.calls();
    }
    for (const Fault& fault : kFaults) {
        Tally& tally = table[name][fault.name];
        tally.points = calls;
        for (int at = 1; at <= calls; ++at) {
            QTemporaryDir dir;
            auto life = make(dir);
            History history;
            history.texts.push_back(life->shown().first);
            history.safeElsewhere.push_back(life->shown().second);
            {
                FaultyJournalFiles files({fault.mode, at, fault.error, fault.zeroFill});
                if constexpr (requires { life->use(&files); }) life->use(&files);
                Drive(files, life->steps(), history, [&] { return life->shown(); });
                if (fault.mode == Mode::Fail) life->settle();
                if (fault.mode == Mode::Fail) {
                    history.texts.push_back(life->shown().first);
                    history.safeElsewhere.push_back(life->shown().second);
                }
                life->end();
                if constexpr (requires { life->use(nullptr); }) life->use(nullptr);
            }
            std::string problem;
            const std::optional<QString> restored = restart(dir, problem);
            const std::string where =
                std::string(name) + ", " + fault.name + " at call " + std::to_string(at);
            if (!problem.empty()) {
                ++tally.twice;
                ADD_FAILURE() << where << ": " << problem;
            }
            Judge(history, fault.mode, restored, tally, where);
        }
    }
}

TEST(CrashSweep, EveryShownReadingComesBackOnceWhereverTheRunDies) {
    std::map<std::string, std::map<std::string, Tally>> table;
    Sweep<WindowLife>(
        "window: lines, flushes, save, edit, open, note",
        [](QTemporaryDir& dir) { return std::make_unique<WindowLife>(dir.filePath("journal")); },
        [](QTemporaryDir& dir, std::string& problem) {
            return RestoredByWindow(dir.filePath("journal"), problem);
        },
        table);
    Sweep<EditingLife>(
        "window: edits, an undo, written anew meanwhile",
        [](QTemporaryDir& dir) { return std::make_unique<EditingLife>(dir.filePath("journal")); },
        [](QTemporaryDir& dir, std::string& problem) {
            return RestoredByWindow(dir.filePath("journal"), problem);
        },
        table);
    Sweep<RestoreLife>(
        "window: restore of a crashed run, then lines",
        [](QTemporaryDir& dir) {
            auto life = std::make_unique<RestoreLife>(dir.filePath("journal"));
            life->crashed();
            return life;
        },
        [](QTemporaryDir& dir, std::string& problem) {
            return RestoredByWindows(dir.filePath("journal"), problem);
        },
        table);
    Sweep<NoWindowLife>(
        "no window: restore into --log, lines, flushes",
        [](QTemporaryDir& dir) {
            auto life = std::make_unique<NoWindowLife>(dir.filePath("journal"),
                                                       dir.filePath("service.csv"));
            life->crashed();
            return life;
        },
        [](QTemporaryDir& dir, std::string& problem) {
            NoWindowLife restarted(dir.filePath("journal"), dir.filePath("service.csv"));
            return restarted.restart(problem);
        },
        table);

    std::printf("\n%-48s %-26s %11s %6s %13s %5s %5s\n", "life", "fault", "call points", "runs",
                "readings lost", "twice", "wrong");
    int lost = 0;
    for (const auto& [life, faults] : table)
        for (const auto& [fault, tally] : faults) {
            std::printf("%-48s %-26s %11d %6d %13d %5d %5d\n", life.c_str(), fault.c_str(),
                        tally.points, tally.runs, tally.readingsLost, tally.twice, tally.wrong);
            lost += tally.readingsLost;
        }
    std::printf("readings lost in all: %d\n", lost);
    std::fflush(stdout);
}

} // namespace
