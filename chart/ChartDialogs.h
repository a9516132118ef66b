#pragma once

#include "ChartProperties.h"

#include <QString>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// Every modal dialog the chart opens goes through one of these, so a window can route them
// through its own dialog handling and tests can answer them without a screen.
struct ChartDialogs {
    // "Save to File": the chosen path, or nullopt when cancelled.
    std::function<std::optional<QString>(const QString& proposedName)> choosePictureFile;
    // "Print": true to print with the printer as the dialog left it.
    std::function<bool(QPrinter& printer)> runPrintDialog;
    // "Properties": the edited settings, or nullopt when cancelled.
    std::function<std::optional<ChartProperties>(const ChartProperties& current)> editProperties;
    // A toolbar command failed; `message` is the text for the operator.
    std::function<void(const QString& message)> showError;
};

// Qt's own dialogs, owned by `parent`.
ChartDialogs RealChartDialogs(QWidget* parent);
