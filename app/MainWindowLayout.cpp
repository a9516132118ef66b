// The window's controls with their laid-out names, kinds, places, texts and fonts.
#include "app/MainWindow.h"
#include "app/MainWindowGeometry.h"
#include "app/widgets/Artwork.h"
#include "app/widgets/SevenSegmentReadout.h"
#include "chart/ChartWidget.h"
#include "logview/LogView.h"

#include <QCheckBox>
#include <QCompleter>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QStringListModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace window_geometry;

// The faces the layout names are Windows fonts; the CJK faces after them stand in for
// them elsewhere at the same character height.
QFont layoutFont(QStringList families, int characterHeight) {
    families << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("Noto Sans CJK SC");
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(characterHeight);
    return font;
}

QFont yaHei(int characterHeight) {
    return layoutFont({QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑")},
                      characterHeight);
}

template <typename Widget> Widget* place(Widget* widget, const char* name, Box box) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(box.x, box.y, box.width, box.height);
    return widget;
}

void makeRaisedPanel(QFrame* panel) {
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setAutoFillBackground(true);
}

QToolButton* speedButton(QWidget* parent, const char* name, Box box, const QString& text,
                         const QIcon& icon) {
    auto* button = place(new QToolButton(parent), name, box);
    button->setText(text);
    button->setIcon(icon);
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(yaHei(19));
    return button;
}

} // namespace

void TForm1::createLayout() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("澜珀-传感器实时监测软件"));
    setWindowIcon(ProgramIcon());
    setFont(layoutFont({QStringLiteral("MS Sans Serif")}, 11));
    resize(kClientWidth, kClientHeight);
    move(kLeft, kTop);

    Panel2 = place(new QLabel(QStringLiteral("传感器实时监测软件"), this), "Panel2",
                   Box{0, 0, kClientWidth, kHiddenBannerHeight});
    makeRaisedPanel(Panel2);
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setFont(yaHei(31));
    Panel2->setStyleSheet(QStringLiteral("color: blue"));
    Panel2->hide();

    Panel3 = place(new QFrame(this), "Panel3", Box{0, kFileBarTop, kClientWidth, kFileBarHeight});
    makeRaisedPanel(Panel3);
    SpeedButton1 = speedButton(Panel3, "SpeedButton1", kSpeedButton1, QStringLiteral("保存文件"),
                               SaveButtonIcon());
    SpeedButton2 = speedButton(Panel3, "SpeedButton2", kSpeedButton2, QStringLiteral("打开文件"),
                               OpenButtonIcon());
    Label1 = place(new QLabel(QStringLiteral("采集周期(秒)    "), Panel3), "Label1", kLabel1);
    Label1->setFont(yaHei(19));
    Edit2 = place(new QLineEdit(QStringLiteral("1"), Panel3), "Edit2", kEdit2);
    Edit2->setFont(yaHei(19));

    Panel1 =
        place(new QFrame(this), "Panel1", Box{0, kReadingBarTop, kClientWidth, kReadingBarHeight});
    makeRaisedPanel(Panel1);
    rzlabel1 = place(new QLabel(QStringLiteral("实时距离（mm）"), Panel1), "rzlabel1", kRzlabel1);
    rzlabel1->setFont(yaHei(19));
    iSevenSegmentAnalog1 =
        place(new SevenSegmentReadout(Panel1), "iSevenSegmentAnalog1", kReadout1);
    Button1 = place(new QPushButton(QStringLiteral("test"), Panel1), "Button1", kButton1);
    Button1->hide();
    Button2 = place(new QPushButton(QStringLiteral("打开串口"), Panel1), "Button2", kButton2);
    Button2->setFont(yaHei(20));
    Edit1 = place(new QLineEdit(QStringLiteral("COM1"), Panel1), "Edit1", kEdit1);
    Edit1->setFont(yaHei(19));
    // Offers the serial devices present; the typed text stays as typed until one is picked.
    serialDevices_ = new QStringListModel(this);
    auto* completer = new QCompleter(serialDevices_, Edit1);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    Edit1->setCompleter(completer);
    iSevenSegmentAnalog2 =
        place(new SevenSegmentReadout(Panel1), "iSevenSegmentAnalog2", kReadout2);
    iSevenSegmentAnalog2->hide();
    CheckBox1 = place(new QCheckBox(QStringLiteral("高速采集"), Panel1), "CheckBox1", kCheckBox1);
    CheckBox1->hide();

    PageControl1 = place(new QTabWidget(this), "PageControl1",
                         Box{0, kFileBarHeight + kReadingBarHeight, kClientWidth,
                             kClientHeight - kFileBarHeight - kReadingBarHeight});
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("曲      线"));
    PageControl1->addTab(TabSheet2, QStringLiteral("数      据"));
    PageControl1->setCurrentIndex(0);

    iPlot1 = new ChartWidget(dialogs_, TabSheet1);
    iPlot1->setObjectName(QStringLiteral("iPlot1"));
    auto* chartPage = new QVBoxLayout(TabSheet1);
    chartPage->setContentsMargins(0, 0, 0, 0);
    chartPage->addWidget(iPlot1);

    // Our own text box: it wraps at its width and shows no scroll bars, and it holds
    // days of readings in a few tens of bytes a line.
    Memo1 = new LogView(TabSheet2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    auto* logPage = new QVBoxLayout(TabSheet2);
    logPage->setContentsMargins(0, 0, 0, 0);
    logPage->addWidget(Memo1);

    setTabOrder(Button2, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, PageControl1);
    Button2->setFocus();
}

// The bars are top-aligned: they keep their height and follow the window's width; the
// page control takes what is left. A hidden bar takes no room.
void TForm1::layOutBars() {
    int top = 0;
    for (QWidget* bar : {static_cast<QWidget*>(Panel2), static_cast<QWidget*>(Panel3),
                         static_cast<QWidget*>(Panel1)}) {
        if (bar->isHidden()) continue;
        bar->setGeometry(0, top, width(), bar->height());
        top += bar->height();
    }
    PageControl1->setGeometry(0, top, width(), std::max(0, height() - top));
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutBars();
}
