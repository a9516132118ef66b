#pragma once

#include "acquisition/ProgramState.h"
#include "acquisition/serial/SystemSerialPort.h"
#include "app/DefaultErrorBox.h"
#include "dialogs/DialogSeam.h"
#include "protocol/SensorType.h"
#include "session/PortButton.h"
#include "session/SensorBuild.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class AcquisitionTimer;
class ChartOnWidget;
class ChartPlotting;
class ChartWidget;
class FramePacer;
class LogOnText;
namespace publish {
class Publisher;
} // namespace publish
namespace datalog {
class LogFileOpening;
} // namespace datalog
namespace journal {
class Journal;
class JournalFile;
class JournaledLog;
struct UnfinishedRun;
} // namespace journal
namespace datalog {
class ReplotValues;
} // namespace datalog
class LogView;
class LogViewText;
class QCheckBox;
class QStringListModel;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class ReadoutOnWidget;
class ReadoutsShowing;
class Session;
class SevenSegmentReadout;

// The main window. Its handlers keep the names of the controls and events that fire them;
// each is a thin call into the module that owns the logic, run under the error guard.
class TForm1 : public QWidget, private PortButtonView {
    Q_OBJECT

public:
    TForm1(ProgramState& state, DialogSeam& dialogs,
           protocol::SensorType buildSensorKind = kBuildSensorKind, QWidget* parent = nullptr);
    ~TForm1() override;

    void FormCreate();
    void COMM_init();
    void iplot_init();

    void Button1Click();
    void Button2Click();
    void Timer1Timer();
    void SpeedButton1Click();
    void SpeedButton2Click();

    // Looks for a run that did not end cleanly and left readings never saved, and restores
    // the newest into the log: after asking the operator, or at once when nobody may be there
    // to answer. Called once the window is up.
    enum class RestoreMode { Ask, WithoutAsking };
    void restoreUnfinishedRun(RestoreMode mode);

    // What the command line asks of the window before it polls: the port field as if typed, the
    // period field in the locale's form (the command line takes '.' too), and every reading
    // that reaches the log published to a broker.
    void fillPortAndPeriod(const std::optional<QString>& port,
                           const std::optional<QString>& period);
    void publishReadings(std::unique_ptr<publish::Publisher> publisher);
    // A failure met outside any handler (publishing, the journal): said once in the error box.
    void reportTrouble(const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createLayout();
    void layOutBars();
    void createComponents();
    void connectHandlers();
    void FormClose(QCloseEvent* event);
    void FormCloseAsking(QCloseEvent* event);
    // The save dialog and the save; false when cancelled.
    bool saveLog();
    // The log file at `path` in place of the log, its values replotted; the log saved to
    // `path`, counting as saved. Both in MainWindowLogFiles.cpp.
    void openLog(const QString& path);
    void saveLogTo(const QString& path);
    // Runs `work` with its progress shown, and no tick and no input of the operator's between
    // its start and its end; false when the operator cancelled it.
    bool runWithProgress(const QString& label, bool cancellable, const DialogSeam::Work& work);
    void readDecimalSeparator();
    void offerPorts();
    void createJournal();
    void journalEdit(qsizetype position, const QString& removed, const QString& inserted);
    // `held`: the run's journal, locked since it was found.
    void restoreRun(const journal::UnfinishedRun& run, std::unique_ptr<journal::JournalFile> held,
                    std::size_t othersLeft, RestoreMode mode);
    void plotRestored(const datalog::ReplotValues& values,
                      const std::vector<std::pair<std::size_t, float>>& secondValues,
                      const std::optional<std::string>& error);
    void plotOpened(const datalog::LogFileOpening& opening);

    void setPortButtonCaption(const std::string& caption) override;
    void showModalMessage(const std::string& text, const std::string& detail) override;
    void portOpened(const std::string& name) override;

    ProgramState& state_;
    DialogSeam& dialogs_;
    const protocol::SensorType buildSensorKind_;
    DefaultErrorBox errorBox_;
    char decimalSeparator_ = '.';

    QLabel* Panel2 = nullptr;
    QFrame* Panel3 = nullptr;
    QFrame* Panel1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLabel* rzlabel1 = nullptr;
    SevenSegmentReadout* iSevenSegmentAnalog1 = nullptr;
    SevenSegmentReadout* iSevenSegmentAnalog2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    ChartWidget* iPlot1 = nullptr;
    LogView* Memo1 = nullptr;
    QStringListModel* serialDevices_ = nullptr;

    AcquisitionTimer* Timer1 = nullptr;
    // The serial port facility of the system the program was built for (POSIX or Win32).
    std::unique_ptr<SerialPort> XComm1 = MakeSystemSerialPort();
    // The log's text box as the log, and the same with every change the program makes going
    // to the journal too; the program writes through journaledLog_.
    std::unique_ptr<LogViewText> log_;
    std::unique_ptr<journal::Journal> journal_;
    std::unique_ptr<journal::JournaledLog> journaledLog_;
    // Collects what the journal's flushing thread met, once a second.
    QTimer* journalTimer_ = nullptr;
    std::unique_ptr<ReadoutOnWidget> readout1Target_;
    std::unique_ptr<ReadoutOnWidget> readout2Target_;
    std::unique_ptr<ChartOnWidget> chartTarget_;
    std::unique_ptr<LogOnText> logTarget_;
    std::unique_ptr<ReadoutsShowing> readoutsShowing_;
    std::unique_ptr<ChartPlotting> chartPlotting_;
    // The run behind the window: the port its name asks for (the serial facility or a gateway,
    // polled again by itself after its device comes back), the tick, simulated readings, and
    // the publisher.
    std::unique_ptr<Session> session_;
    std::unique_ptr<PortButton> portButton_;
    FramePacer* framePacer_ = nullptr;
    // An open or a save is running: the window stays open until it ends.
    bool busy_ = false;
};
