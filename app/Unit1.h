#pragma once

#include "DefaultErrorBox.h"
#include "DialogSeam.h"
#include "ProgramState.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class SevenSegmentReadout;

// The main window. Its handlers keep the names of the controls and events that fire them;
// each is a thin call into the module that owns the logic, run under the error guard.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    // This build serves the distance sensor; a temperature build passes 2.
    static constexpr int BuildSensorKind = 1;

    TForm1(ProgramState& state, DialogSeam& dialogs, int buildSensorKind = BuildSensorKind,
           QWidget* parent = nullptr);
    ~TForm1() override;

    void FormCreate();
    void COMM_init();
    void iplot_init();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createLayout();
    void layOutBars();
    void FormClose(QCloseEvent* event);

    ProgramState& state_;
    DialogSeam& dialogs_;
    const int buildSensorKind_;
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
    QWidget* iPlot1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
};
