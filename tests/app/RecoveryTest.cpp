// A run that did not end cleanly, as the next start finds it: the question, the restore into
// the log and the chart, and the journal's clean ends.
#include "session/JournalFolder.h"
#include "app/MainWindow.h"
#include "chart/ChartWidget.h"
#include "logview/LogView.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Answer = DialogSeam::Answer;

class RecoveryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QApplication>(); }
    void SetUp() override { QDir(DefaultJournalFolder()).removeRecursively(); }

    static QStringList journals() {
        return QDir(DefaultJournalFolder()).entryList({"run-*.csv"});
    }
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

} // namespace
