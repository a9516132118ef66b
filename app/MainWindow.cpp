#include "app/MainWindow.h"

#include "acquisition/AcquisitionTimer.h"
#include "acquisition/serial/SerialDeviceList.h"
#include "app/FramePacer.h"
#include "app/HandlerGuard.h"
#include "app/MainWindowGeometry.h"
#include "app/PortChoices.h"
#include "app/WindowTargets.h"
#include "app/widgets/SevenSegmentReadout.h"
#include "chart/ChartWidget.h"
#include "chart/LiveChartSetUp.h"
#include "journal/Journal.h"
#include "journal/JournaledLog.h"
#include "logview/LogView.h"
#include "logview/LogViewText.h"
#include "numbers/DecimalSeparator.h"
#include "session/PeriodRule.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStringListModel>
#include <QToolButton>
#include <QWindow>

namespace {

const QString logFileNameField = QStringLiteral("*.csv");
const QString unsavedLogQuestion = QStringLiteral("数据尚未保存，是否保存？");

// A press outside the completion list closes it, as Qt does, but also reaches what it was
// aimed at: one click on 打开串口 opens the port as typed, not only closes the list. It is handed
// to the window under the mouse at once, as a press of the window system's would be: the
// release may already wait in the same batch of window-system events, and must find its press.
bool PassPressOutsidePopup(QWidget& popup, const QMouseEvent& press) {
    if (popup.rect().contains(press.position().toPoint())) return false;
    popup.hide();
    const QPointF global = press.globalPosition();
    QWidget* target = QApplication::widgetAt(global.toPoint());
    QWindow* window = target ? target->window()->windowHandle() : nullptr;
    if (window && !QApplication::activeModalWidget()) {
        const QPointF local = window->mapFromGlobal(global);
        QMouseEvent passed(QEvent::MouseButtonPress, local, local, global, press.button(),
                           press.buttons(), press.modifiers(), press.pointingDevice());
        QCoreApplication::sendEvent(window, &passed);
    }
    return true;
}

} // namespace

TForm1::TForm1(ProgramState& state, DialogSeam& dialogs, protocol::SensorType buildSensorKind,
               QWidget* parent)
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
    createJournal();
    readout1Target_ = std::make_unique<ReadoutOnWidget>(*iSevenSegmentAnalog1);
    readout2Target_ = std::make_unique<ReadoutOnWidget>(*iSevenSegmentAnalog2);
    chartTarget_ = std::make_unique<ChartOnWidget>(*iPlot1);
    logTarget_ = std::make_unique<LogOnText>(*log_, journal_.get(), decimalSeparator_);
    readoutsShowing_ = std::make_unique<ReadoutsShowing>(*readout1Target_, *readout2Target_);
    chartPlotting_ = std::make_unique<ChartPlotting>(*chartTarget_);
    session_ = std::make_unique<Session>(
        state_, *XComm1, std::vector<ReadingSink*>{readoutsShowing_.get(), chartPlotting_.get()},
        *logTarget_);
    framePacer_ = new FramePacer(*this);
}

void TForm1::connectHandlers() {
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(Timer1, &AcquisitionTimer::tick, this, &TForm1::Timer1Timer);
    connect(iPlot1, &ChartWidget::commandFailed, this,
            [this](const QString& message) { errorBox_.report(message); });
    Edit1->installEventFilter(this);
    // Installed after the completer's own filter, so it sees the popup's events first.
    QWidget* popup = Edit1->completer()->popup();
    popup->installEventFilter(this);
    // The press outside is passed on below, on every platform alike; Qt's own replay, where
    // the platform has one, would deliver it twice.
    popup->setAttribute(Qt::WA_NoMouseReplay);
}

void TForm1::FormCreate() {
    state_.SensorKind = buildSensorKind_;
    const bool temperature = state_.SensorKind == protocol::SensorType::Temperature;
    rzlabel1->setText(temperature ? QStringLiteral("实时温度(°C)")
                                  : QStringLiteral("实时距离(mm)"));
    // A changed precision fits the readouts to the temperature build's smaller size.
    const int precision = temperature ? 1 : 0;
    for (SevenSegmentReadout* readout : {iSevenSegmentAnalog1, iSevenSegmentAnalog2}) {
        readout->setPrecision(precision);
        readout->move(readout->x(), readout->y() + window_geometry::kReadoutDrop);
    }
    COMM_init();
    iplot_init();
}

// The serial side of the window: the port facility's users, the acquisition tick and
// the port button. The line settings themselves belong to the facility.
void TForm1::COMM_init() {
    PortButtonView& portButtonView = *this;
    portButton_ = std::make_unique<PortButton>(state_, session_->port(), *Timer1, portButtonView);
}

void TForm1::iplot_init() {
    SetUpLiveChart(iPlot1->model(), state_.SensorKind);
}

void TForm1::Button1Click() {
    framePacer_->beforeReading();
    RunGuarded(errorBox_, [this] { session_->simulate(); });
}

void TForm1::Button2Click() {
    RunGuarded(errorBox_, [this] {
        portButton_->click(Edit1->text().toStdString(), Edit2->text().toStdString(),
                           decimalSeparator_);
    });
}

void TForm1::Timer1Timer() {
    framePacer_->beforeReading();
    RunGuarded(errorBox_, [this] { session_->tick(); });
}

void TForm1::SpeedButton1Click() {
    RunGuarded(errorBox_, [this] { saveLog(); });
}

// An open replaces the log, and the journal with it: lines not yet saved are asked about first,
// as at the close. A save that is cancelled or fails keeps everything, and opens nothing.
void TForm1::SpeedButton2Click() {
    RunGuarded(errorBox_, [this] {
        if (!log_->isEmpty() && log_->isModified()) {
            switch (dialogs_.askYesNoCancel(this, errorBox_.caption(), unsavedLogQuestion)) {
            case DialogSeam::Answer::Yes:
                if (!saveLog()) return;
                break;
            case DialogSeam::Answer::No:
                break;
            case DialogSeam::Answer::Cancel:
                return;
            }
        }
        const std::optional<QString> path = dialogs_.chooseOpenFile(this, logFileNameField);
        if (!path) return;
        openLog(*path);
    });
}

bool TForm1::saveLog() {
    const std::optional<QString> path = dialogs_.chooseSaveFile(this, logFileNameField);
    if (!path) return false;
    saveLogTo(*path);
    return true;
}

// Lines not yet saved are the operator's readings: ask before they are thrown away. A run
// that ends with nothing unsaved, or with the operator's choice to discard, needs no journal.
void TForm1::FormClose(QCloseEvent* event) {
    FormCloseAsking(event);
    if (event->isAccepted()) journal_->discard();
}

void TForm1::FormCloseAsking(QCloseEvent* event) {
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
    // The window system's close comes even while an open or a save runs; it ends them first.
    if (busy_) {
        event->ignore();
        return;
    }
    FormClose(event);
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) readDecimalSeparator();
    QWidget::changeEvent(event);
}

void TForm1::readDecimalSeparator() {
    decimalSeparator_ = numbers::ReadDecimalSeparator();
    iSevenSegmentAnalog1->setDecimalSeparator(decimalSeparator_);
    iSevenSegmentAnalog2->setDecimalSeparator(decimalSeparator_);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1->completer()->popup() && event->type() == QEvent::MouseButtonPress)
        return PassPressOutsidePopup(*Edit1->completer()->popup(),
                                     *static_cast<QMouseEvent*>(event));
    // The completion popup hands the focus back to the field when it closes: reloading then
    // would drop the entry the keyboard has just highlighted.
    if (watched == Edit1 && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
        !Edit1->completer()->popup()->isVisible())
        offerPorts();
    return QWidget::eventFilter(watched, event);
}

// Read when the operator comes to the port field, so a device plugged in meanwhile shows.
void TForm1::offerPorts() {
    const QStringList choices = PortChoices(RecentPorts(), SerialDeviceNames());
    if (choices == serialDevices_->stringList()) return;
    serialDevices_->setStringList(choices);
    // As wide as the longest entry, so that two long device paths can be told apart.
    QAbstractItemView* popup = Edit1->completer()->popup();
    const QFontMetrics metrics(popup->font());
    int widest = 0;
    for (const QString& choice : choices)
        widest = std::max(widest, metrics.horizontalAdvance(choice));
    popup->setMinimumWidth(widest + popup->verticalScrollBar()->sizeHint().width() +
                           2 * popup->frameWidth() + metrics.averageCharWidth() * 2);
}

void TForm1::fillPortAndPeriod(const std::optional<QString>& port,
                               const std::optional<QString>& period) {
    if (port) Edit1->setText(*port);
    if (period) Edit2->setText(PeriodInLocaleForm(*period, decimalSeparator_));
}

void TForm1::publishReadings(std::unique_ptr<publish::Publisher> publisher) {
    session_->publishTo(std::move(publisher));
}

void TForm1::reportTrouble(const QString& message) {
    errorBox_.report(message);
}

void TForm1::setPortButtonCaption(const std::string& caption) {
    Button2->setText(QString::fromStdString(caption));
}

void TForm1::showModalMessage(const std::string& text, const std::string& detail) {
    dialogs_.showMessage(this, errorBox_.caption(), QString::fromStdString(text),
                         DialogSeam::MessageIcon::None, QString::fromStdString(detail));
}

void TForm1::portOpened(const std::string& name) {
    RememberPort(QString::fromStdString(name));
}
