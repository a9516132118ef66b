#include "Unit1.h"

#include "AcquisitionCycle.h"
#include "AcquisitionTimer.h"
#include "ChartWidget.h"
#include "DecimalSeparator.h"
#include "HandlerGuard.h"
#include "LiveChartSetUp.h"
#include "LogFile.h"
#include "LogView.h"
#include "LogViewText.h"
#include "Replot.h"
#include "SerialDeviceList.h"
#include "SevenSegmentReadout.h"
#include "SimulatedReading.h"
#include "WindowTargets.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QToolButton>

namespace {

const QString logFileNameField = QStringLiteral("*.csv");
const QString unsavedLogQuestion = QStringLiteral("数据尚未保存，是否保存？");

} // namespace

TForm1::TForm1(ProgramState& state, DialogSeam& dialogs, int buildSensorKind, QWidget* parent)
    : QWidget(parent), state_(state), dialogs_(dialogs), buildSensorKind_(buildSensorKind),
      errorBox_(dialogs, this, ApplicationTitle(QCoreApplication::applicationFilePath())) {
    createLayout();
    createComponents();
    connectHandlers();
    readDecimalSeparator();
    RunGuarded(errorBox_, [this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::createComponents() {
    Timer1 = new AcquisitionTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    log_ = std::make_unique<LogViewText>(*Memo1);
    readout1Target_ = std::make_unique<ReadoutOnWidget>(*iSevenSegmentAnalog1);
    readout2Target_ = std::make_unique<ReadoutOnWidget>(*iSevenSegmentAnalog2);
    chartTarget_ = std::make_unique<ChartOnWidget>(*iPlot1);
    logTarget_ = std::make_unique<LogOnText>(*log_, decimalSeparator_);
    const ReadingTargets targets{*readout1Target_, *readout2Target_, *chartTarget_, *logTarget_};
    simulation_ = std::make_unique<SimulatedReading>(state_, targets);
    cycle_ = std::make_unique<AcquisitionCycle>(state_, XComm1, targets, *simulation_);
    PortButtonView& portButtonView = *this;
    portButton_ = std::make_unique<PortButton>(state_, XComm1, *Timer1, portButtonView);
    routeChartDialogs();
}

void TForm1::connectHandlers() {
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(Timer1, &AcquisitionTimer::tick, this, &TForm1::Timer1Timer);
    Edit1->installEventFilter(this);
}

// The chart's own pictures, printouts and failures go through the window's dialogs.
void TForm1::routeChartDialogs() {
    ChartDialogs& chartDialogs = iPlot1->dialogs();
    chartDialogs.choosePictureFile = [this](const QString& proposedName) {
        return dialogs_.chooseSaveFile(this, proposedName);
    };
    chartDialogs.runPrintDialog = [this](QPrinter& printer) {
        return dialogs_.runPrintDialog(this, printer);
    };
    chartDialogs.showError = [this](const QString& message) { errorBox_.report(message); };
}

void TForm1::FormCreate() {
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

void TForm1::iplot_init() {
    SetUpLiveChart(iPlot1->model(), state_.SensorKind);
}

void TForm1::Button1Click() {
    RunGuarded(errorBox_, [this] { simulation_->produce(); });
}

void TForm1::Button2Click() {
    RunGuarded(errorBox_, [this] {
        portButton_->click(Edit1->text().toStdString(), Edit2->text().toStdString(),
                           decimalSeparator_);
    });
}

void TForm1::Timer1Timer() {
    RunGuarded(errorBox_, [this] { cycle_->tick(); });
}

void TForm1::SpeedButton1Click() {
    RunGuarded(errorBox_, [this] { saveLog(); });
}

void TForm1::SpeedButton2Click() {
    RunGuarded(errorBox_, [this] {
        const std::optional<QString> path = dialogs_.chooseOpenFile(this, logFileNameField);
        if (!path) return;
        datalog::OpenLogFile(*log_, *path, decimalSeparator_, state_.SampleCounter,
                             [this](double x, double y) { iPlot1->addPoint(0, x, y); });
    });
}

bool TForm1::saveLog() {
    const std::optional<QString> path = dialogs_.chooseSaveFile(this, logFileNameField);
    if (!path) return false;
    datalog::SaveLogFile(log_->wholeText(), *path);
    log_->setModified(false);
    return true;
}

// Lines not yet saved are the operator's readings: ask before they are thrown away.
void TForm1::FormClose(QCloseEvent* event) {
    if (log_->isEmpty() || !log_->isModified()) {
        event->accept();
        return;
    }
    switch (dialogs_.askYesNoCancel(this, errorBox_.caption(), unsavedLogQuestion)) {
    case DialogSeam::Answer::Yes: {
        bool saved = false;
        RunGuarded(errorBox_, [&] { saved = saveLog(); });
        if (saved)
            event->accept();
        else
            event->ignore();
        break;
    }
    case DialogSeam::Answer::No:
        event->accept();
        break;
    case DialogSeam::Answer::Cancel:
        event->ignore();
        break;
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose(event);
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) readDecimalSeparator();
    QWidget::changeEvent(event);
}

void TForm1::readDecimalSeparator() {
    decimalSeparator_ = datalog::ReadDecimalSeparator();
    iSevenSegmentAnalog1->setDecimalSeparator(decimalSeparator_);
    iSevenSegmentAnalog2->setDecimalSeparator(decimalSeparator_);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::FocusIn) offerSerialDevices();
    return QWidget::eventFilter(watched, event);
}

// Read when the operator comes to the port field, so a device plugged in meanwhile shows.
void TForm1::offerSerialDevices() {
    QStringList names;
    for (const std::string& name : SerialDeviceNames())
        names << QString::fromStdString(name);
    serialDevices_->setStringList(names);
}

void TForm1::setPortButtonCaption(const std::string& caption) {
    Button2->setText(QString::fromStdString(caption));
}

void TForm1::showModalMessage(const std::string& text) {
    dialogs_.showMessage(this, errorBox_.caption(), QString::fromStdString(text),
                         DialogSeam::MessageIcon::None);
}
