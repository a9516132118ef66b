#include "chart/ChartToolbar.h"

#include "chart/ToolbarIcons.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

bool IsToggle(ChartTool tool) {
    return tool == ChartTool::ScrollAxes || tool == ChartTool::ZoomAxes ||
           tool == ChartTool::ZoomBox || tool == ChartTool::Cursor;
}

} // namespace

ChartToolbar::ChartToolbar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    for (ChartTool tool : kChartToolsInOrder) {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(16, 16));
        button->setIcon(ChartToolIcon(tool));
        button->setToolTip(ChartToolHint(tool));
        button->setCheckable(IsToggle(tool));
        row->addWidget(button);
        buttons_[tool] = button;
    }
    row->addStretch(1);

    // Flat on the chart's gradient; a pressed toggle shows as a faint light panel, which
    // the platform styles draw too pale for the light icons.
    setStyleSheet(QStringLiteral(
        "QToolButton { border: 1px solid transparent; border-radius: 2px; padding: 2px; }"
        "QToolButton:hover { border-color: rgba(255, 255, 255, 110); }"
        "QToolButton:checked, QToolButton:pressed { background: rgba(255, 255, 255, 55);"
        " border-color: rgba(255, 255, 255, 150); }"));

    // Dragging or turning the wheel over an axis does one of the two, never both.
    auto* axisGesture = new QButtonGroup(this);
    axisGesture->setExclusive(true);
    axisGesture->addButton(button(ChartTool::ScrollAxes));
    axisGesture->addButton(button(ChartTool::ZoomAxes));
    button(ChartTool::ScrollAxes)->setChecked(true);
}
