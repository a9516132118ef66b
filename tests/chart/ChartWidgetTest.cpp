#include "chart/ChartLayout.h"
#include "chart/ChartToolbar.h"
#include "tests/chart/ChartTestSupport.h"

#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace {

class ChartWidgetTest : public LiveChartTest {
protected:
    void SetUp() override {
        LiveChartTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        QObject::connect(&chart, &ChartWidget::commandFailed,
                         [this](const QString& message) { errors.push_back(message); });
    }

    void click(const QString& hint) {
        for (QToolButton* button : chart.findChildren<QToolButton*>()) {
            if (button->toolTip() == hint) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button with the hint " << hint.toStdString();
    }

    void addPoints(double fromX, double toX, double y = 100) {
        for (double x = fromX; x <= toX; ++x)
            chart.addPoint(0, x, y);
    }

    QRect plot() const { return chart.chartLayout().plot; }

    const Axis& x() const { return chart.model().xAxis(0); }
    const Axis& y() const { return chart.model().yAxis(0); }

    QTemporaryDir folder;
    std::vector<QString> errors;
};

} // namespace

TEST_F(ChartWidgetTest, ToolbarHintsLeftToRight) {
    const QStringList expected = {
        "Resume All (Tracking)",
        "Pause All (Tracking)",
        "Scroll (Axes)",
        "Zoom (Axes)",
        "Zoom Out All Axes",
        "Zoom In All Axes",
        "Zoom Box",
        "Cursor",
        "Properties",
        "Copy to Clipboard",
        "Save to File",
        "Print",
    };
    chart.show();
    std::vector<QToolButton*> buttons;
    for (QToolButton* button : chart.findChildren<QToolButton*>())
        buttons.push_back(button);
    std::sort(buttons.begin(), buttons.end(),
              [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
    QStringList hints;
    for (QToolButton* button : buttons)
        hints << button->toolTip();
    EXPECT_EQ(hints, expected);
    for (QToolButton* button : buttons) {
        EXPECT_TRUE(button->autoRaise()) << button->toolTip().toStdString();
        EXPECT_FALSE(button->icon().isNull()) << button->toolTip().toStdString();
        EXPECT_LT(button->geometry().bottom(), plot().top());
    }
    EXPECT_TRUE(chart.toolButton(ChartTool::ScrollAxes)->isChecked());
    EXPECT_FALSE(chart.toolButton(ChartTool::ZoomAxes)->isChecked());
}

TEST_F(ChartWidgetTest, PauseZoomAndResumeFromTheToolbar) {
    addPoints(0, 250);
    click("Pause All (Tracking)");
    addPoints(251, 300);
    EXPECT_DOUBLE_EQ(x().min, 150);

    click("Zoom In All Axes");
    EXPECT_DOUBLE_EQ(x().min, 175);
    EXPECT_DOUBLE_EQ(x().max(), 225);
    click("Zoom Out All Axes");
    click("Zoom Out All Axes");
    EXPECT_DOUBLE_EQ(x().min, 100);
    EXPECT_DOUBLE_EQ(x().max(), 300);

    click("Resume All (Tracking)");
    EXPECT_DOUBLE_EQ(x().min, 150);
    EXPECT_DOUBLE_EQ(x().max(), 250);
    EXPECT_TRUE(x().tracking);
    chart.addPoint(0, 301, 100);
    EXPECT_DOUBLE_EQ(x().max(), 301);
}

TEST_F(ChartWidgetTest, CursorPausesAndReadsTheFirstChannel) {
    addPoints(0, 250, 1234);
    click("Cursor");
    EXPECT_TRUE(chart.model().cursor().visible);
    EXPECT_FALSE(x().tracking);
    EXPECT_FALSE(y().tracking);
    EXPECT_GE(chart.model().cursor().x, x().min);
    EXPECT_LE(chart.model().cursor().x, x().max());

    const QRect area = plot();
    QTest::mouseClick(&chart, Qt::LeftButton, {},
                      QPoint(area.left() + area.width() / 4, area.center().y()));
    EXPECT_NEAR(chart.model().cursor().x, 175, 1);

    click("Cursor");
    EXPECT_FALSE(chart.model().cursor().visible);
}

TEST_F(ChartWidgetTest, ZoomBoxBecomesTheRangeOfEveryAxis) {
    chart.toolButton(ChartTool::ZoomBox)->click();
    const QRect area = plot();
    const QPoint from(area.left() + area.width() / 4, area.top() + area.height() / 4);
    const QPoint to(area.left() + area.width() * 3 / 4, area.top() + area.height() * 3 / 4);
    QTest::mousePress(&chart, Qt::LeftButton, {}, from);
    EXPECT_FALSE(x().tracking);
    QTest::mouseMove(&chart, to);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, to);
    EXPECT_NEAR(x().min, 25, 0.5);
    EXPECT_NEAR(x().max(), 75, 0.5);
    EXPECT_NEAR(y().min, 1000, 20);
    EXPECT_NEAR(y().max(), 3000, 20);
}

TEST_F(ChartWidgetTest, DraggingAnAxisScrollsOrZoomsOnlyThatAxis) {
    const QRect area = plot();
    const QPoint onXAxis(area.center().x(), area.bottom() + 8);
    QTest::mousePress(&chart, Qt::LeftButton, {}, onXAxis);
    QTest::mouseMove(&chart, onXAxis + QPoint(area.width() / 10, 0));
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, onXAxis + QPoint(area.width() / 10, 0));
    EXPECT_NEAR(x().min, -10, 0.5); // the content follows the mouse to the right
    EXPECT_DOUBLE_EQ(x().span, 100);
    EXPECT_FALSE(x().tracking);
    EXPECT_TRUE(y().tracking);

    chart.toolButton(ChartTool::ZoomAxes)->click();
    const QPoint onYAxis(area.left() - 8, area.center().y());
    QTest::mousePress(&chart, Qt::LeftButton, {}, onYAxis);
    QTest::mouseMove(&chart, onYAxis - QPoint(0, 100));
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, onYAxis - QPoint(0, 100));
    EXPECT_NEAR(y().span, 2000, 1); // dragged up by 100 pixels: half the span
    EXPECT_NEAR(y().min + y().span / 2, 2000, 1);
    EXPECT_FALSE(y().tracking);
}

TEST_F(ChartWidgetTest, CopyPutsThePictureWithoutToolbarOnTheClipboard) {
    QGuiApplication::clipboard()->clear();
    click("Copy to Clipboard");
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), chart.pictureSize());
    EXPECT_LT(copied.height(), chart.height());
    EXPECT_EQ(copied, chart.picture());
}

TEST_F(ChartWidgetTest, SaveWritesThePictureNamedByTheChosenFile) {
    const std::vector<QString>& proposed = dialogs.initialNames;
    QString answer;
    const auto saveAs = [&] {
        dialogs.saveAnswers.push_back(answer);
        click("Save to File");
    };

    saveAs(); // cancelled
    ASSERT_EQ(proposed.size(), 1u);
    EXPECT_EQ(proposed[0], "Untitled");

    answer = folder.filePath("chart.png");
    saveAs();
    QImage saved(answer);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), chart.pictureSize());

    answer = folder.filePath("chart.txt");
    saveAs();
    EXPECT_FALSE(QFile::exists(answer));

    answer = folder.filePath("missing/chart.png");
    saveAs();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Cannot create file " + answer);
}

TEST_F(ChartWidgetTest, PrintsLandscapeAsUntitledThroughThePrintDialog) {
    const QString pdf = folder.filePath("printed.pdf");
    bool accept = false;
    int asked = 0;
    dialogs.printDialog = [&](QPrinter& printer) {
        ++asked;
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(printer.docName(), "Untitled");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return accept;
    };
    click("Print");
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFile::exists(pdf));

    accept = true;
    click("Print");
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(5).startsWith("%PDF"));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ChartWidgetTest, PropertiesDialogEditsAreApplied) {
    dialogs.ownDialog = [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("title")->setText("新标题");
        dialog.findChild<QTableWidget*>("channels")->item(1, 4)->setCheckState(Qt::Unchecked);
        return true;
    };
    click("Properties");
    EXPECT_EQ(chart.model().title(), "新标题");
    EXPECT_FALSE(chart.model().channel(1).visible);
}

TEST_F(ChartWidgetTest, ABurstOfPointsIsPaintedOnce) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    QCoreApplication::processEvents();
    chart.installEventFilter(&counter);

    addPoints(0, 5000);
    EXPECT_EQ(counter.paints, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
    chart.removeEventFilter(&counter);
}
