#include "chart/ChartPropertiesDialog.h"
#include "tests/chart/ChartTestSupport.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTableWidget>

TEST_F(LiveChartTest, PropertiesDialogHandsBackWhatItWasGivenUntilEdited) {
    chart.addPoint(0, 0, 1234.56789); // a range the dialog's boxes cannot show exactly
    chart.model().yAxis(0).span = 1234.56789 - chart.model().yAxis(0).min;
    const ChartProperties current = PropertiesOf(chart.model());
    ChartPropertiesDialog dialog(current);
    EXPECT_EQ(dialog.properties(), current);

    dialog.findChild<QLineEdit*>("title")->setText("温度");
    auto* axes = dialog.findChild<QTableWidget*>("axes");
    auto* channels = dialog.findChild<QTableWidget*>("channels");
    ASSERT_EQ(axes->rowCount(), 2); // the X axis, then the Y axis
    ASSERT_EQ(channels->rowCount(), 2);
    static_cast<QDoubleSpinBox*>(axes->cellWidget(1, 4))->setValue(5000);
    axes->item(0, 2)->setCheckState(Qt::Unchecked);
    channels->item(1, 1)->setText("第二");
    channels->item(1, 5)->setCheckState(Qt::Unchecked);

    ChartProperties expected = current;
    expected.title = "温度";
    expected.yAxes[0].max = 5000;
    expected.xAxes[0].titleVisible = false;
    expected.channels[1].title = "第二";
    expected.channels[1].inLegend = false;
    EXPECT_EQ(dialog.properties(), expected);
}
