#include "chart/ChartPropertiesDialog.h"

#include "chart/ChartFonts.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

enum AxisColumn { AxisName, AxisTitle, AxisShowTitle, AxisMin, AxisMax, AxisLabelColour };
enum ChannelColumn {
    ChannelName,
    ChannelTitle,
    ChannelColour,
    ChannelWidth,
    ChannelVisible,
    ChannelInLegend
};

const char* const ColourProperty = "chartColour";
const char* const InitialValueProperty = "initialValue";

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}
std::string Text(const QString& text) {
    return text.toStdString();
}

QTableWidgetItem* NameItem(const std::string& name) {
    auto* item = new QTableWidgetItem(Text(name));
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

QTableWidgetItem* CheckItem(bool checked) {
    auto* item = new QTableWidgetItem();
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

void ShowColour(QToolButton* button, const QColor& colour) {
    QPixmap swatch(28, 12);
    swatch.fill(colour);
    button->setIcon(QIcon(swatch));
    button->setIconSize(swatch.size());
    button->setProperty(ColourProperty, colour);
}

QToolButton* ColourButton(const Color& colour, QWidget* parent) {
    auto* button = new QToolButton(parent);
    ShowColour(button, ColorOf(colour));
    QObject::connect(button, &QToolButton::clicked, button, [button] {
        const QColor chosen =
            QColorDialog::getColor(button->property(ColourProperty).value<QColor>(), button);
        if (chosen.isValid()) ShowColour(button, chosen);
    });
    return button;
}

Color ColourOf(QWidget* button) {
    return ColorFrom(button->property(ColourProperty).value<QColor>());
}

QDoubleSpinBox* ValueBox(double value, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(-1e12, 1e12);
    box->setDecimals(3);
    box->setValue(value);
    box->setProperty(InitialValueProperty, box->value());
    return box;
}

// The spin box rounds what it shows; an untouched box gives back the exact value it was
// given, so opening and closing the dialog changes no range.
double ValueOf(const QWidget* widget, double original) {
    const auto* box = static_cast<const QDoubleSpinBox*>(widget);
    return box->value() == box->property(InitialValueProperty).toDouble() ? original : box->value();
}

QTableWidget* Table(const QStringList& headers, int rows, QWidget* parent) {
    auto* table = new QTableWidget(rows, static_cast<int>(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

ChartPropertiesDialog::ChartPropertiesDialog(const ChartProperties& properties, QWidget* parent)
    : QDialog(parent), original_(properties) {
    setWindowTitle(QStringLiteral("Properties"));

    title_ = new QLineEdit(Text(properties.title), this);
    title_->setObjectName(QStringLiteral("title"));
    auto* titleForm = new QFormLayout();
    titleForm->addRow(QStringLiteral("Chart title"), title_);

    const int axisCount = static_cast<int>(properties.xAxes.size() + properties.yAxes.size());
    axes_ = Table({QStringLiteral("Axis"), QStringLiteral("Title"), QStringLiteral("Show title"),
                   QStringLiteral("Min"), QStringLiteral("Max"), QStringLiteral("Labels")},
                  axisCount, this);
    axes_->setObjectName(QStringLiteral("axes"));
    int row = 0;
    for (const AxisProperties& axis : properties.xAxes)
        fillAxisRow(row++, axis);
    for (const AxisProperties& axis : properties.yAxes)
        fillAxisRow(row++, axis);

    channels_ =
        Table({QStringLiteral("Channel"), QStringLiteral("Title"), QStringLiteral("Colour"),
               QStringLiteral("Width"), QStringLiteral("Visible"), QStringLiteral("Legend")},
              static_cast<int>(properties.channels.size()), this);
    channels_->setObjectName(QStringLiteral("channels"));
    row = 0;
    for (const ChannelProperties& channel : properties.channels) {
        channels_->setItem(row, ChannelName, NameItem(channel.name));
        channels_->setItem(row, ChannelTitle, new QTableWidgetItem(Text(channel.title)));
        channels_->setCellWidget(row, ChannelColour, ColourButton(channel.color, channels_));
        auto* width = new QSpinBox(channels_);
        width->setRange(1, 20);
        width->setValue(channel.lineWidth);
        channels_->setCellWidget(row, ChannelWidth, width);
        channels_->setItem(row, ChannelVisible, CheckItem(channel.visible));
        channels_->setItem(row, ChannelInLegend, CheckItem(channel.inLegend));
        ++row;
    }

    auto* axesBox = new QGroupBox(QStringLiteral("Axes"), this);
    (new QVBoxLayout(axesBox))->addWidget(axes_);
    auto* channelsBox = new QGroupBox(QStringLiteral("Channels"), this);
    (new QVBoxLayout(channelsBox))->addWidget(channels_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(titleForm);
    layout->addWidget(axesBox);
    layout->addWidget(channelsBox);
    layout->addWidget(buttons);
    resize(640, 420);
}

void ChartPropertiesDialog::fillAxisRow(int row, const AxisProperties& axis) {
    axes_->setItem(row, AxisName, NameItem(axis.name));
    axes_->setItem(row, AxisTitle, new QTableWidgetItem(Text(axis.title)));
    axes_->setItem(row, AxisShowTitle, CheckItem(axis.titleVisible));
    axes_->setCellWidget(row, AxisMin, ValueBox(axis.min, axes_));
    axes_->setCellWidget(row, AxisMax, ValueBox(axis.max, axes_));
    axes_->setCellWidget(row, AxisLabelColour, ColourButton(axis.labelColor, axes_));
}

AxisProperties ChartPropertiesDialog::axisFromRow(int row, const AxisProperties& original) const {
    AxisProperties axis = original;
    axis.title = Text(axes_->item(row, AxisTitle)->text());
    axis.titleVisible = axes_->item(row, AxisShowTitle)->checkState() == Qt::Checked;
    axis.min = ValueOf(axes_->cellWidget(row, AxisMin), original.min);
    axis.max = ValueOf(axes_->cellWidget(row, AxisMax), original.max);
    axis.labelColor = ColourOf(axes_->cellWidget(row, AxisLabelColour));
    return axis;
}

ChartProperties ChartPropertiesDialog::properties() const {
    ChartProperties edited = original_;
    edited.title = Text(title_->text());
    int row = 0;
    for (AxisProperties& axis : edited.xAxes)
        axis = axisFromRow(row++, axis);
    for (AxisProperties& axis : edited.yAxes)
        axis = axisFromRow(row++, axis);
    row = 0;
    for (ChannelProperties& channel : edited.channels) {
        channel.title = Text(channels_->item(row, ChannelTitle)->text());
        channel.color = ColourOf(channels_->cellWidget(row, ChannelColour));
        channel.lineWidth =
            static_cast<const QSpinBox*>(channels_->cellWidget(row, ChannelWidth))->value();
        channel.visible = channels_->item(row, ChannelVisible)->checkState() == Qt::Checked;
        channel.inLegend = channels_->item(row, ChannelInLegend)->checkState() == Qt::Checked;
        ++row;
    }
    return edited;
}
