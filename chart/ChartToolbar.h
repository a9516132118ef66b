#pragma once

#include "chart/ChartTools.h"

#include <QWidget>

#include <map>

class QToolButton;

// A row of small flat buttons along the chart's top edge. It only holds the buttons; the
// chart connects them to what they do. Its background stays transparent so the chart's
// gradient shows through.
class ChartToolbar : public QWidget {
    Q_OBJECT

public:
    explicit ChartToolbar(QWidget* parent = nullptr);

    QToolButton* button(ChartTool tool) const { return buttons_.at(tool); }

private:
    std::map<ChartTool, QToolButton*> buttons_;
};
