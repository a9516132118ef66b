#include "app/MainWindow.h"
#include "app/widgets/SevenSegmentReadout.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestApplication.h"

#include "logview/LogView.h"
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QApplication>(); }

    template <typename W = QWidget> W* control(TForm1& form, const char* name) {
        auto* widget = form.findChild<W*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    ProgramState state;
    ScriptedDialogs dialogs;
};

QString textOf(QWidget* w) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

} // namespace

TEST_F(MainWindowTest, EveryControlAsLaidOut) {
    TForm1 form(state, dialogs);
    struct Expected {
        const char* name;
        const char* kind;
        const char* parent;
        QRect geometry;
        QString text;
        int characterHeight; // 0: not checked
        bool hidden;
    };
    const std::vector<Expected> table = {
        {"Panel2", "QLabel", "Form1", {0, 0, 770, 1}, "传感器实时监测软件", 31, true},
        {"Panel3", "QFrame", "Form1", {0, 0, 770, 48}, "", 0, false},
        {"Panel1", "QFrame", "Form1", {0, 48, 770, 67}, "", 0, false},
        {"PageControl1", "QTabWidget", "Form1", {0, 115, 770, 557}, "", 11, false},
        {"SpeedButton1", "QToolButton", "Panel3", {8, 8, 113, 33}, "保存文件", 19, false},
        {"SpeedButton2", "QToolButton", "Panel3", {128, 8, 113, 33}, "打开文件", 19, false},
        {"Label1", "QLabel", "Panel3", {536, 14, 131, 25}, "采集周期(秒)    ", 19, false},
        {"Edit2", "QLineEdit", "Panel3", {656, 12, 89, 33}, "1", 19, false},
        {"rzlabel1", "QLabel", "Panel1", {24, 24, 150, 25}, "实时距离(mm)", 19, false},
        {"iSevenSegmentAnalog1", "SevenSegmentReadout", "Panel1", {170, 24, 119, 43}, "", 0, false},
        {"Button1", "QPushButton", "Panel1", {416, 8, 75, 25}, "test", 11, true},
        {"Button2", "QPushButton", "Panel1", {652, 23, 100, 30}, "打开串口", 20, false},
        {"Edit1", "QLineEdit", "Panel1", {544, 22, 97, 33}, "COM1", 19, false},
        {"iSevenSegmentAnalog2", "SevenSegmentReadout", "Panel1", {296, 24, 113, 43}, "", 0, true},
        {"CheckBox1", "QCheckBox", "Panel1", {537, 8, 97, 17}, "高速采集", 11, true},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.name);
        QWidget* w = control(form, e.name);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), e.kind);
        EXPECT_EQ(w->parentWidget()->objectName(), QLatin1String(e.parent));
        EXPECT_EQ(w->geometry(), e.geometry);
        EXPECT_EQ(textOf(w), e.text);
        if (e.characterHeight) {
            EXPECT_EQ(w->font().pixelSize(), e.characterHeight);
        }
        EXPECT_EQ(w->isHidden(), e.hidden);
    }
}

TEST_F(MainWindowTest, WindowPagesAndLog) {
    TForm1 form(state, dialogs);
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.windowTitle(), "澜珀-传感器实时监测软件");
    EXPECT_EQ(form.size(), QSize(770, 672));
    EXPECT_EQ(form.pos(), QPoint(315, 103));
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_FALSE(form.windowIcon().isNull());

    auto* pages = control<QTabWidget>(form, "PageControl1");
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), "曲      线");
    EXPECT_EQ(pages->tabText(1), "数      据");
    EXPECT_EQ(pages->widget(0)->objectName(), "TabSheet1");
    EXPECT_EQ(pages->widget(1)->objectName(), "TabSheet2");
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(control(form, "iPlot1")->parentWidget()->objectName(), "TabSheet1");

    auto* memo = control<LogView>(form, "Memo1");
    EXPECT_EQ(memo->parentWidget()->objectName(), "TabSheet2");
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(memo->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(memo->buffer().text().isEmpty());

    EXPECT_EQ(control(form, "SpeedButton1")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(control(form, "iSevenSegmentAnalog1")->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(state.SampleCounter, 0u);
    EXPECT_FALSE(state.SimulationMode);
}

TEST_F(MainWindowTest, BarsFollowTheWidthAndThePagesTakeTheRest) {
    TForm1 form(state, dialogs);
    form.show();
    form.resize(1000, 800);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(control(form, "Panel3")->geometry(), QRect(0, 0, 1000, 48));
    EXPECT_EQ(control(form, "Panel1")->geometry(), QRect(0, 48, 1000, 67));
    EXPECT_EQ(control(form, "PageControl1")->geometry(), QRect(0, 115, 1000, 685));
    EXPECT_EQ(control(form, "Button2")->pos(), QPoint(652, 23));
}

TEST_F(MainWindowTest, FocusStartsOnThePortButtonAndTabsThroughTheFields) {
    TForm1 form(state, dialogs);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(QApplication::focusWidget(), control(form, "Button2"));
    const std::vector<const char*> order = {"Edit1", "Edit2", "PageControl1"};
    for (const char* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* expected = control(form, next);
        // The page control takes the focus on its tab bar.
        EXPECT_TRUE(QApplication::focusWidget() == expected ||
                    expected->isAncestorOf(QApplication::focusWidget()))
            << next << " expected, focus on "
            << QApplication::focusWidget()->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, FormCreateForEachSensorKind) {
    struct Case {
        int kind;
        QString caption;
        int precision;
        QSize size1, size2;
    };
    const std::vector<Case> cases = {
        {1, "实时距离(mm)", 0, {119, 43}, {113, 43}},
        {2, QString::fromUtf8("实时温度(\u00B0C)"), 1, {84, 28}, {84, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ProgramState kindState;
        TForm1 form(kindState, dialogs, static_cast<protocol::SensorType>(c.kind));
        EXPECT_EQ(static_cast<int>(kindState.SensorKind), c.kind);
        EXPECT_EQ(control<QLabel>(form, "rzlabel1")->text(), c.caption);
        auto* readout1 = control<SevenSegmentReadout>(form, "iSevenSegmentAnalog1");
        auto* readout2 = control<SevenSegmentReadout>(form, "iSevenSegmentAnalog2");
        EXPECT_EQ(readout1->precision(), c.precision);
        EXPECT_EQ(readout2->precision(), c.precision);
        EXPECT_EQ(readout1->size(), c.size1);
        EXPECT_EQ(readout2->size(), c.size2);
        EXPECT_EQ(readout1->y(), 24);
        EXPECT_EQ(readout2->y(), 24);
        EXPECT_EQ(readout1->value(), 0.0);
    }
}
