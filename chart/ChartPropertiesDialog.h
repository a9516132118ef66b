#pragma once

#include "chart/ChartProperties.h"

#include <QDialog>

class QLineEdit;
class QTableWidget;

// The chart's settings: its title, each axis's title, range and label colour, each channel's
// title, colour, line width, visibility and legend entry. Works on a copy; properties()
// hands the edited copy back.
class ChartPropertiesDialog : public QDialog {
    Q_OBJECT

public:
    explicit ChartPropertiesDialog(const ChartProperties& properties, QWidget* parent = nullptr);

    ChartProperties properties() const;

private:
    void fillAxisRow(int row, const AxisProperties& axis);
    AxisProperties axisFromRow(int row, const AxisProperties& original) const;

    ChartProperties original_;
    QLineEdit* title_ = nullptr;
    QTableWidget* axes_ = nullptr;
    QTableWidget* channels_ = nullptr;
};
