// The window's handlers wired to the real modules: log files through the dialog seam, the
// unsaved-log question, the port button on a real pseudo-terminal, and errors from a tick.
#include "app/MainWindow.h"
#include "chart/ChartWidget.h"
#include "logview/LogView.h"
#include "tests/peers/ModbusSlavePeer.h"
#include "tests/peers/ModbusTcpPeer.h"
#include "tests/peers/RawPeer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>

namespace {

class WindowHandlersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QApplication>(); }

    QString pathIn(const char* name) const { return folder.filePath(QLatin1String(name)); }

    static std::vector<std::pair<double, double>> points(TForm1& form, int channel) {
        const auto& series =
            form.findChild<ChartWidget*>("iPlot1")->model().channel(channel).points;
        std::vector<std::pair<double, double>> result;
        for (std::size_t i = 0; i < series.size(); ++i)
            result.emplace_back(series.x(i), series.y(i));
        return result;
    }
    static QString logText(TForm1& form) {
        return form.findChild<LogView*>("Memo1")->buffer().text();
    }
    // Whether closing the window now would let it close.
    static bool closeAccepted(TForm1& form) {
        QCloseEvent event;
        QCoreApplication::sendEvent(&form, &event);
        return event.isAccepted();
    }

    QTemporaryDir folder;
    ProgramState state;
    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(WindowHandlersTest, SavedLogReopensInANewWindowAtTheSameValues) {
    TForm1 first(state, dialogs);
    for (int i = 0; i < 5; ++i)
        first.Button1Click();
    dialogs.saveAnswers.push_back(pathIn("run.csv"));
    first.SpeedButton1Click();
    EXPECT_TRUE(dialogs.messages.empty());

    ProgramState secondState;
    TForm1 second(secondState, dialogs);
    dialogs.openAnswers.push_back(pathIn("run.csv"));
    second.SpeedButton2Click();

    EXPECT_EQ(dialogs.initialNames, (std::vector<QString>{"*.csv", "*.csv"}));
    EXPECT_EQ(points(second, 0), points(first, 0));
    EXPECT_EQ(points(first, 0).front(), (std::pair<double, double>{0, 20.1f}));
    EXPECT_EQ(secondState.SampleCounter, 5u);
    EXPECT_EQ(logText(second), logText(first));
}

TEST_F(WindowHandlersTest, CancellingTheOpenDialogChangesNothing) {
    TForm1 form(state, dialogs);
    for (int i = 0; i < 3; ++i)
        form.Button1Click();
    const QString before = logText(form);
    dialogs.questionAnswers = {DialogSeam::Answer::No}; // the unsaved lines may go
    form.SpeedButton2Click();                           // no scripted answer: cancelled
    EXPECT_EQ(dialogs.initialNames.size(), 1u) << "the open dialog was not shown";
    EXPECT_EQ(state.SampleCounter, 3u);
    EXPECT_EQ(points(form, 0).size(), 3u);
    EXPECT_EQ(logText(form), before);
}

TEST_F(WindowHandlersTest, FileErrorsGoToTheErrorBoxAndKeepWhatWasDone) {
    TForm1 form(state, dialogs);
    form.Button1Click();
    // The unsaved reading may go, at both opens: neither open takes effect.
    dialogs.questionAnswers = {DialogSeam::Answer::No, DialogSeam::Answer::No};
    const QString missing = pathIn("missing.csv");
    dialogs.openAnswers.push_back(missing);
    form.SpeedButton2Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Cannot open file " + missing + ".");
    EXPECT_EQ(dialogs.messages[0].icon, DialogSeam::MessageIcon::Error);
    EXPECT_EQ(dialogs.messages[0].caption,
              ApplicationTitle(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(state.SampleCounter, 1u);

    // A bad value stops the replot after the points before it.
    WriteFileBytes(pathIn("bad.csv"),
                   "10:00:00,1.5\r\n10:00:01,2.5\r\n10:00:02,x\r\n10:00:03,4\r\n");
    dialogs.openAnswers.push_back(pathIn("bad.csv"));
    form.SpeedButton2Click();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text, "'x' is not a valid floating point value.");
    EXPECT_EQ(state.SampleCounter, 2u);
    EXPECT_EQ(points(form, 0).size(), 3u); // one live reading, then two replotted
    EXPECT_EQ(points(form, 0)[1], (std::pair<double, double>{0, 1.5}));
}

TEST_F(WindowHandlersTest, SimulatedReadingsGoOnFromTheReplottedCount) {
    WriteFileBytes(pathIn("three.csv"),
                   "caption\r\n10:00:00,7.0\r\n10:00:01,8.0\r\n10:00:02,9.0\r\n");
    TForm1 form(state, dialogs);
    dialogs.openAnswers.push_back(pathIn("three.csv"));
    form.SpeedButton2Click();
    form.Button1Click();
    const auto plotted = points(form, 0);
    ASSERT_EQ(plotted.size(), 4u);
    EXPECT_EQ(plotted.back(), (std::pair<double, double>{3, 20.1f}));
    EXPECT_TRUE(logText(form).trimmed().endsWith(",20.1"));
}

TEST_F(WindowHandlersTest, ClosingAsksOnlyForUnsavedLines) {
    using Answer = DialogSeam::Answer;
    struct Case {
        const char* name;
        int readings;
        bool savedFirst;
        int readingsAfterSave;
        std::vector<Answer> answers;
        QString saveAnswer; // null: the save dialog is cancelled
        bool asked;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"empty log", 0, false, 0, {}, {}, false, true},
        {"saved log", 2, true, 0, {}, {}, false, true},
        {"saved, then a new reading", 2, true, 1, {Answer::No}, {}, true, true},
        {"unsaved, No", 2, false, 0, {Answer::No}, {}, true, true},
        {"unsaved, Cancel", 2, false, 0, {Answer::Cancel}, {}, true, false},
        {"unsaved, Yes, save cancelled", 2, false, 0, {Answer::Yes}, {}, true, false},
        {"unsaved, Yes, save fails",
         2,
         false,
         0,
         {Answer::Yes},
         "missing/closing.csv",
         true,
         false},
        {"unsaved, Yes, saved", 2, false, 0, {Answer::Yes}, "closing.csv", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramState caseState;
        ScriptedDialogs caseDialogs;
        TForm1 form(caseState, caseDialogs);
        for (int i = 0; i < c.readings; ++i)
            form.Button1Click();
        if (c.savedFirst) {
            caseDialogs.saveAnswers.push_back(pathIn("saved.csv"));
            form.SpeedButton1Click();
        }
        for (int i = 0; i < c.readingsAfterSave; ++i)
            form.Button1Click();
        caseDialogs.questionAnswers.assign(c.answers.begin(), c.answers.end());
        if (!c.saveAnswer.isNull())
            caseDialogs.saveAnswers.push_back(pathIn(c.saveAnswer.toUtf8().constData()));
        else if (!c.answers.empty() && c.answers.front() == Answer::Yes)
            caseDialogs.saveAnswers.push_back(QString());
        EXPECT_EQ(closeAccepted(form), c.closes);
        EXPECT_EQ(caseDialogs.questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(caseDialogs.questions[0], "数据尚未保存，是否保存？");
        }
        if (!c.saveAnswer.isNull()) {
            EXPECT_EQ(QFile::exists(pathIn(c.saveAnswer.toUtf8().constData())), c.closes);
            EXPECT_EQ(caseDialogs.messages.size(), c.closes ? 0u : 1u) << "a failed save says so";
        }
    }
}

// 打开文件 replaces the log: unsaved lines are asked about first, with the close's question and
// answers. Only an answer that lets the lines go, or saves them, opens the file.
TEST_F(WindowHandlersTest, OpeningAsksFirstForUnsavedLines) {
    using Answer = DialogSeam::Answer;
    struct Case {
        const char* name;
        int readings;
        bool savedFirst;
        std::vector<Answer> answers;
        QString saveAnswer; // null: the save dialog is cancelled
        bool asked;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"empty log", 0, false, {}, {}, false, true},
        {"saved log", 2, true, {}, {}, false, true},
        {"unsaved, No", 2, false, {Answer::No}, {}, true, true},
        {"unsaved, Cancel", 2, false, {Answer::Cancel}, {}, true, false},
        {"unsaved, Yes, save cancelled", 2, false, {Answer::Yes}, {}, true, false},
        {"unsaved, Yes, save fails", 2, false, {Answer::Yes}, "missing/opening.csv", true, false},
        {"unsaved, Yes, saved", 2, false, {Answer::Yes}, "opening.csv", true, true},
    };
    WriteFileBytes(pathIn("opened.csv"), "10:00:00,7.0\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(pathIn("opening.csv"));
        ProgramState caseState;
        ScriptedDialogs caseDialogs;
        TForm1 form(caseState, caseDialogs);
        for (int i = 0; i < c.readings; ++i)
            form.Button1Click();
        if (c.savedFirst) {
            caseDialogs.saveAnswers.push_back(pathIn("saved.csv"));
            form.SpeedButton1Click();
        }
        const QString before = logText(form);
        caseDialogs.questionAnswers.assign(c.answers.begin(), c.answers.end());
        if (!c.saveAnswer.isNull())
            caseDialogs.saveAnswers.push_back(pathIn(c.saveAnswer.toUtf8().constData()));
        else if (!c.answers.empty() && c.answers.front() == Answer::Yes)
            caseDialogs.saveAnswers.push_back(QString());
        caseDialogs.openAnswers.push_back(pathIn("opened.csv"));
        form.SpeedButton2Click();

        ASSERT_EQ(caseDialogs.questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(caseDialogs.questions[0], "数据尚未保存，是否保存？");
        }
        EXPECT_EQ(logText(form), c.opens ? QStringLiteral("10:00:00,7.0\n") : before);
        EXPECT_EQ(caseState.SampleCounter, c.opens ? 1u : std::uint64_t(c.readings));
        EXPECT_EQ(caseDialogs.openAnswers.empty(), c.opens) << "the open dialog was shown";
        if (!c.saveAnswer.isNull()) {
            const QString saved = pathIn(c.saveAnswer.toUtf8().constData());
            EXPECT_EQ(QFile::exists(saved), c.opens);
            if (c.opens) {
                EXPECT_EQ(QString::fromLocal8Bit(FileBytes(saved)).replace("\r\n", "\n"), before);
            }
            EXPECT_EQ(caseDialogs.messages.size(), c.opens ? 0u : 1u) << "a failed save says so";
        }
    }
}

TEST_F(WindowHandlersTest, AnOpenedLogClosesWithoutAQuestion) {
    WriteFileBytes(pathIn("opened.csv"), "10:00:00,1.0\r\n");
    TForm1 form(state, dialogs);
    dialogs.openAnswers.push_back(pathIn("opened.csv"));
    form.SpeedButton2Click();
    EXPECT_TRUE(closeAccepted(form));
    EXPECT_TRUE(dialogs.questions.empty());
}

TEST_F(WindowHandlersTest, PortButtonOpensAndClosesARealPort) {
    peers::ModbusSlavePeer sensor;
    TForm1 form(state, dialogs);
    auto* button = form.findChild<QPushButton*>("Button2");
    form.findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(sensor.devicePath()));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "关闭串口");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "打开串口");
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(WindowHandlersTest, AFailedOpenShowsItsOwnMessage) {
    TForm1 form(state, dialogs);
    auto* button = form.findChild<QPushButton*>("Button2");
    form.findChild<QLineEdit*>("Edit1")->setText(pathIn("no-such-device"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "串口打开失败");
    EXPECT_EQ(dialogs.messages[0].icon, DialogSeam::MessageIcon::None);
    EXPECT_EQ(dialogs.messages[0].caption,
              ApplicationTitle(QCoreApplication::applicationFilePath()));
    EXPECT_EQ(button->text(), "打开串口");
}

TEST_F(WindowHandlersTest, ADeviceThatGoesAwayIsReportedOnceAndTheTicksGoOnQuietly) {
    peers::RawPeer peer;
    TForm1 form(state, dialogs);
    form.findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(peer.devicePath()));
    form.Button2Click();
    auto* button = form.findChild<QPushButton*>("Button2");
    ASSERT_EQ(button->text(), "关闭串口");

    peer.hangUp();
    for (int tick = 0; tick < 5; ++tick)
        form.Timer1Timer();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text.left(26), "Unable to read from port. ");
    EXPECT_EQ(dialogs.messages[0].icon, DialogSeam::MessageIcon::Error);
    EXPECT_EQ(button->text(), "关闭串口") << "still waiting for the device";

    // Pressing the button stops the waiting.
    form.Button2Click();
    EXPECT_EQ(button->text(), "打开串口");
    form.Timer1Timer();
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(WindowHandlersTest, ASilentSensorIsNoDeviceGone) {
    peers::RawPeer peer;
    TForm1 form(state, dialogs);
    form.findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(peer.devicePath()));
    form.Button2Click();
    for (int tick = 0; tick < 4; ++tick)
        form.Timer1Timer();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(peer.waitForReceived(4 * 8)) << "each quiet tick asks again";
    EXPECT_EQ(form.findChild<QPushButton*>("Button2")->text(), "关闭串口");
}

// The adapter is unplugged and plugged back: the device behind the port's name (a link, as
// udev makes them) goes away, and a new one appears behind the same name.
TEST_F(WindowHandlersTest, ASensorPluggedBackIsPolledAgainByItself) {
    const QString link = pathIn("sensor");
    auto first = std::make_unique<peers::ModbusSlavePeer>();
    first->setRegisters(535, 0);
    ASSERT_TRUE(QFile::link(QString::fromStdString(first->devicePath()), link));
    TForm1 form(state, dialogs);
    form.findChild<QLineEdit*>("Edit1")->setText(link);
    form.findChild<QLineEdit*>("Edit2")->setText("0.2");
    form.Button2Click();
    // A tick reads the reply to the request the tick before it sent.
    const auto pollTwice = [&](peers::ModbusSlavePeer& sensor) {
        const std::size_t before = sensor.requestCount();
        form.Timer1Timer();
        ASSERT_TRUE(sensor.waitForRequests(before + 1));
        ASSERT_TRUE(sensor.waitUntilQueued(9));
        form.Timer1Timer();
    };
    pollTwice(*first);

    first.reset(); // unplugged
    for (int tick = 0; tick < 3; ++tick)
        form.Timer1Timer();
    ASSERT_EQ(dialogs.messages.size(), 1u);

    peers::ModbusSlavePeer second;
    second.setRegisters(4000, 0);
    ASSERT_TRUE(QFile::remove(link));
    ASSERT_TRUE(QFile::link(QString::fromStdString(second.devicePath()), link));
    pollTwice(second);

    EXPECT_EQ(dialogs.messages.size(), 1u) << "plugged back without a word";
    EXPECT_EQ(form.findChild<QPushButton*>("Button2")->text(), "关闭串口");
    const QStringList lines = logText(form).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(",535.0")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(",4000.0")) << lines[1].toStdString();
    EXPECT_EQ(points(form, 0), (std::vector<std::pair<double, double>>{{0, 535}, {1, 4000}}));
}

namespace {

// Ticks, as the timer would, until `done` or a generous deadline.
template <typename Done> bool TickUntil(TForm1& form, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        form.Timer1Timer();
        QTest::qWait(5);
    }
    return done();
}

} // namespace

TEST_F(WindowHandlersTest, AGatewayRestartedIsPolledAgainByItself) {
    auto gateway = std::make_unique<peers::ModbusTcpPeer>();
    gateway->setRegisters(535, 0);
    const std::uint16_t tcpPort = gateway->port();
    TForm1 form(state, dialogs);
    form.findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("tcp://127.0.0.1:%1").arg(tcpPort));
    form.Button2Click();
    ASSERT_EQ(form.findChild<QPushButton*>("Button2")->text(), "关闭串口");
    ASSERT_TRUE(TickUntil(form, [&] { return logText(form).contains(",535.0"); }));

    gateway.reset(); // switched off
    ASSERT_TRUE(TickUntil(form, [&] { return !dialogs.messages.empty(); }));
    gateway = std::make_unique<peers::ModbusTcpPeer>(tcpPort);
    gateway->setRegisters(4000, 0);
    ASSERT_TRUE(TickUntil(form, [&] { return logText(form).contains(",4000.0"); }));

    ASSERT_EQ(dialogs.messages.size(), 1u) << "one message for the restart";
    EXPECT_EQ(dialogs.messages[0].text.left(26), "Unable to read from port. ");
    const QStringList lines = logText(form).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.first().endsWith(",535.0"));
    EXPECT_TRUE(lines.last().endsWith(",4000.0"));
}

TEST_F(WindowHandlersTest, ANameThatIsNoPortSaysWhyAndStartsNothing) {
    TForm1 form(state, dialogs);
    form.findChild<QLineEdit*>("Edit1")->setText("udp://127.0.0.1:502");
    form.Button2Click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "串口打开失败");
    EXPECT_TRUE(dialogs.messages[0].detail.contains("不支持的连接方式"))
        << dialogs.messages[0].detail.toStdString();
    EXPECT_EQ(form.findChild<QPushButton*>("Button2")->text(), "打开串口");
    form.Timer1Timer();
    EXPECT_TRUE(logText(form).isEmpty());
}

// Polling as fast as the timer goes, with the window painting at the display's pace: every
// reading still reaches the chart and the log, in the simulator's order, none missing.
TEST_F(WindowHandlersTest, AtAMillisecondPeriodEveryReadingIsKeptInOrder) {
    TForm1 form(state, dialogs);
    form.show();
    form.findChild<QLineEdit*>("Edit1")->setText("COM0");
    form.findChild<QLineEdit*>("Edit2")->setText("0.001");
    form.Button2Click();
    // A busy machine gives fewer ticks a second: wait for enough of them, not for a time. Once
    // the wait returns, no tick runs while the test reads what came.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state.SampleCounter > 100; }, 30'000));
    const std::uint64_t readings = state.SampleCounter;

    std::uint32_t generator = 0;
    const auto draw = [&] {
        generator = generator * 134775813u + 1u;
        return static_cast<int>((std::uint64_t{generator} * 10u) >> 32);
    };
    const QStringList lines = logText(form).split(u'\n', Qt::SkipEmptyParts);
    const auto plotted = points(form, 0);
    ASSERT_EQ(static_cast<std::uint64_t>(lines.size()), readings);
    ASSERT_EQ(plotted.size(), readings);
    for (std::uint64_t i = 0; i < readings; ++i) {
        const int value = 20 + draw();
        draw();
        ASSERT_TRUE(lines[static_cast<qsizetype>(i)].endsWith(QStringLiteral(",%1.1").arg(value)))
            << "line " << i << ": " << lines[static_cast<qsizetype>(i)].toStdString();
        ASSERT_EQ(plotted[i], (std::pair<double, double>(static_cast<double>(i), value + 0.1f)));
    }
}
