#include "Unit1.h"

#include "HandlerGuard.h"
#include "SevenSegmentReadout.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>

TForm1::TForm1(ProgramState& state, DialogSeam& dialogs, int buildSensorKind, QWidget* parent)
    : QWidget(parent), state_(state), dialogs_(dialogs), buildSensorKind_(buildSensorKind),
      errorBox_(dialogs, this, ApplicationTitle(QCoreApplication::applicationFilePath()))
{
    createLayout();
    RunGuarded(errorBox_, [this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    state_.SensorKind = buildSensorKind_;
    if (state_.SensorKind == 1) {
        rzlabel1->setText(QStringLiteral("实时距离(mm)"));
        iSevenSegmentAnalog1->setPrecision(0);
        iSevenSegmentAnalog2->setPrecision(0);
        iSevenSegmentAnalog1->move(iSevenSegmentAnalog1->x(), iSevenSegmentAnalog1->y() + 10);
        iSevenSegmentAnalog2->move(iSevenSegmentAnalog2->x(), iSevenSegmentAnalog2->y() + 10);
    }
    if (state_.SensorKind == 2) {
        rzlabel1->setText(QStringLiteral("实时温度(°C)"));
        iSevenSegmentAnalog1->setPrecision(1);
        iSevenSegmentAnalog2->setPrecision(1);
        iSevenSegmentAnalog1->move(iSevenSegmentAnalog1->x(), iSevenSegmentAnalog1->y() + 10);
        iSevenSegmentAnalog2->move(iSevenSegmentAnalog2->x(), iSevenSegmentAnalog2->y() + 10);
    }
    COMM_init();
    iplot_init();
}

// The serial line takes every setting from the facility itself; nothing to do here.
void TForm1::COMM_init() {}

void TForm1::iplot_init() {}

void TForm1::FormClose(QCloseEvent* event) { event->accept(); }

void TForm1::closeEvent(QCloseEvent* event)
{
    RunGuarded(errorBox_, [&] { FormClose(event); });
}

void TForm1::changeEvent(QEvent* event) { QWidget::changeEvent(event); }
