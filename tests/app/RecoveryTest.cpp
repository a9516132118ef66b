// A run that did not end cleanly, as the next start finds it: the question, the restore into
// the log and the chart, and the journal's clean ends.
#include "app/MainWindow.h"
#include "chart/ChartWidget.h"
#include "journal/Journal.h"
#include "journal/JournalFile.h"
#include "journal/JournalRecovery.h"
#include "logview/LogView.h"
#include "session/JournalFolder.h"
#include "tests/journal/FaultyJournalFiles.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Answer = DialogSeam::Answer;

class RecoveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QApplication>(); }
    void SetUp() override { QDir(DefaultJournalFolder()).removeRecursively(); }

    static QStringList journals() { return QDir(DefaultJournalFolder()).entryList({"run-*.csv"}); }
    static QString logText(TForm1& form) {
        return form.findChild<LogView*>("Memo1")->buffer().text();
    }
    static std::size_t pointCount(TForm1& form) {
        return form.findChild<ChartWidget*>("iPlot1")->model().channel(0).points.size();
    }
    static bool closeAccepted(TForm1& form) {
        QCloseEvent event;
        QCoreApplication::sendEvent(&form, &event);
        return event.isAccepted();
    }
    // A run of simulated readings that ends without closing its window, as a crash ends it.
    void crashedRun(int readings) {
        ProgramState crashedState;
        TForm1 form(crashedState, dialogs);
        for (int i = 0; i < readings; ++i)
            form.Button1Click();
        crashedText = logText(form);
    }

    ProgramState state;
    ScriptedDialogs dialogs;
    QString crashedText;
};

TEST_F(RecoveryTest, YesRestoresTheLogAndTheChartAndKeepsThemUnsaved) {
    crashedRun(5);
    ASSERT_EQ(journals().size(), 1);

    TForm1 form(state, dialogs);
    dialogs.questionAnswers = {Answer::Yes};
    form.restoreUnfinishedRun(TForm1::RestoreMode::Ask);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].contains("5 行")) << dialogs.questions[0].toStdString();
    EXPECT_EQ(logText(form), crashedText);
    EXPECT_EQ(pointCount(form), 5u);
    EXPECT_EQ(state.SampleCounter, 5u);
    EXPECT_TRUE(dialogs.messages.empty());

    form.Button1Click(); // goes on from the restored count, into the same journal
    EXPECT_EQ(state.SampleCounter, 6u);
    EXPECT_EQ(journals().size(), 1);

    dialogs.questionAnswers = {Answer::Cancel};
    EXPECT_FALSE(closeAccepted(form)) << "restored readings are not saved yet";
}

TEST_F(RecoveryTest, NoKeepsTheJournalAndSaysWhereItIs) {
    crashedRun(3);
    const QString path = QDir(DefaultJournalFolder()).filePath(journals().at(0));

    TForm1 form(state, dialogs);
    dialogs.questionAnswers = {Answer::No};
    form.restoreUnfinishedRun(TForm1::RestoreMode::Ask);
    EXPECT_TRUE(logText(form).isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(RecoveryTest, WithoutAskingTheRunIsRestoredAtOnce) {
    crashedRun(2);
    TForm1 form(state, dialogs);
    form.restoreUnfinishedRun(TForm1::RestoreMode::WithoutAsking);
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_EQ(logText(form), crashedText);
}

TEST_F(RecoveryTest, NothingToRestoreAsksNothing) {
    TForm1 form(state, dialogs);
    form.restoreUnfinishedRun(TForm1::RestoreMode::Ask);
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

// Closing with nothing unsaved, or choosing to discard, ends the run cleanly; cancelling the
// close, or a save that fails, keeps the journal.
TEST_F(RecoveryTest, OnlyACleanEndRemovesTheJournal) {
    struct Case {
        const char* what;
        std::deque<Answer> answers;
        bool closes;
        bool journalKept;
    };
    const Case cases[] = {
        {"discarded", {Answer::No}, true, false},
        {"cancelled", {Answer::Cancel}, false, true},
        {"save cancelled", {Answer::Yes}, false, true},
    };
    for (const auto& c : cases) {
        QDir(DefaultJournalFolder()).removeRecursively();
        TForm1 form(state, dialogs);
        form.Button1Click();
        dialogs.questionAnswers = c.answers;
        EXPECT_EQ(closeAccepted(form), c.closes) << c.what;
        EXPECT_EQ(journals().size(), c.journalKept ? 1 : 0) << c.what;
    }

    QDir(DefaultJournalFolder()).removeRecursively();
    QTemporaryDir folder;
    TForm1 saved(state, dialogs);
    saved.Button1Click();
    dialogs.saveAnswers = {folder.filePath("log.csv")};
    saved.SpeedButton1Click();
    EXPECT_TRUE(closeAccepted(saved)) << "nothing unsaved";
    EXPECT_TRUE(journals().isEmpty());
}

// The operator saves, polls on, and deletes saved lines at the top; the run dies at the first
// flush after the edit reaches the journal. The next start asks, and every unsaved reading
// comes back, as the edit left the log.
TEST_F(RecoveryTest, AKillAtTheFirstFlushAfterAnEditLosesNoReading) {
    QTemporaryDir folder;
    QString edited;
    {
        FaultyJournalFiles files({});
        ProgramState crashedState;
        TForm1 form(crashedState, dialogs);
        for (int i = 0; i < 5; ++i)
            form.Button1Click();
        dialogs.saveAnswers = {folder.filePath("log.csv")};
        form.SpeedButton1Click();
        for (int i = 0; i < 60; ++i)
            form.Button1Click();
        LogView* memo = form.findChild<LogView*>("Memo1");
        const QString text = memo->buffer().text();
        const qsizetype secondLineEnd = text.indexOf(u'\n', text.indexOf(u'\n') + 1) + 1;
        files.killAtSyncAfterNextWrite();
        memo->setCaretPosition(0);
        memo->setCaretPosition(secondLineEnd, true);
        memo->deleteSelection();
        edited = logText(form);
        ASSERT_EQ(edited, text.mid(secondLineEnd));
        ASSERT_TRUE(QTest::qWaitFor([&] { return files.dead(); }, 20'000))
            << "the edit's flush never came";
    } // the window goes with the run, as a kill takes it: nothing more reaches the disk

    TForm1 form(state, dialogs);
    dialogs.questionAnswers = {Answer::Yes};
    form.restoreUnfinishedRun(TForm1::RestoreMode::Ask);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_TRUE(dialogs.questions[0].contains("63 行")) << dialogs.questions[0].toStdString();
    EXPECT_EQ(logText(form), edited);
    EXPECT_EQ(state.SampleCounter, 63u);
}

// The operator types into the log, deletes, undoes and redoes, and the run is killed at once:
// each edit is in the journal as it is made, and the restore gives the text the window showed.
TEST_F(RecoveryTest, TypingUndoAndRedoComeBackAsTheWindowShowedThem) {
    QString shown;
    {
        FaultyJournalFiles files({});
        ProgramState crashedState;
        TForm1 form(crashedState, dialogs);
        for (int i = 0; i < 8; ++i)
            form.Button1Click();
        LogView* memo = form.findChild<LogView*>("Memo1");
        memo->setCaretPosition(0);
        memo->insertText(u"注释 "); // as an input method gives it
        QTest::keyClicks(memo, QStringLiteral("note "));
        memo->setCaretPosition(memo->buffer().size() / 2);
        memo->setCaretPosition(memo->buffer().size() / 2 + 7, true);
        memo->deleteSelection();
        const QString deleted = logText(form);
        QTest::keySequence(memo, QKeySequence(QKeySequence::Undo)); // the deletion undone
        QTest::keySequence(memo, QKeySequence(QKeySequence::Undo)); // and the typing
        const QString undone = logText(form);
        QTest::keySequence(memo, QKeySequence(QKeySequence::Redo)); // the typing again
        ASSERT_NE(undone, deleted);
        ASSERT_NE(logText(form), undone);
        form.Button1Click();
        shown = logText(form);
        files.kill();
    } // the window goes with the run, as a kill takes it: nothing more reaches the disk

    TForm1 form(state, dialogs);
    dialogs.questionAnswers = {Answer::Yes};
    form.restoreUnfinishedRun(TForm1::RestoreMode::Ask);
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(logText(form), shown);
    EXPECT_EQ(state.SampleCounter, 9u);
}

// A run another start has locked (while it asks its own question) is neither asked about nor
// taken here.
TEST_F(RecoveryTest, ARunAnotherStartHoldsIsLeftToIt) {
    crashedRun(3);
    const QString path = QDir(DefaultJournalFolder()).filePath(journals().at(0));
    const auto otherStart = journal::JournalFile::Open(path);
    ASSERT_NE(otherStart, nullptr);
    TForm1 form(state, dialogs);
    dialogs.questionAnswers = {Answer::Yes};
    form.restoreUnfinishedRun(TForm1::RestoreMode::Ask);
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_TRUE(logText(form).isEmpty());
}

// A restore gives the chart back its second values where the readings had them.
TEST_F(RecoveryTest, TheSecondValuesComeBackOnTheSecondChannel) {
    {
        ProgramState crashedState;
        TForm1 form(crashedState, dialogs, protocol::SensorType::Temperature);
        form.Button1Click(); // a simulated reading has no second value
    }
    journal::RecordedReading withSecond{1, 0, 0, 21.5f, -3.5f};
    const QString path =
        QDir(DefaultJournalFolder()).filePath(journals().at(0)); // the crashed run's journal
    {
        // The run's journal goes on with a reading that had both, as a sensor gives them.
        journal::Journal journal(DefaultJournalFolder(), QDateTime::currentDateTime(),
                                 [] { return QString(); }, {});
        const auto runs = journal::FindUnfinishedRuns(DefaultJournalFolder());
        ASSERT_EQ(runs.size(), 1u);
        auto held = journal::JournalFile::Open(path);
        ASSERT_TRUE(journal.adopt(std::move(held), runs[0]));
        journal.appendReading(withSecond, u"10:00:00,21.5\n");
        journal.tick();
    }
    TForm1 form(state, dialogs, protocol::SensorType::Temperature);
    form.restoreUnfinishedRun(TForm1::RestoreMode::WithoutAsking);
    const ChartModel& chart = form.findChild<ChartWidget*>("iPlot1")->model();
    EXPECT_EQ(chart.channel(0).points.size(), 2u);
    ASSERT_EQ(chart.channel(1).points.size(), 1u);
    EXPECT_EQ(state.SampleCounter, 2u);
}

} // namespace
