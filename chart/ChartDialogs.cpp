#include "ChartDialogs.h"

#include "ChartPropertiesDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

ChartDialogs RealChartDialogs(QWidget* parent) {
    ChartDialogs dialogs;
    dialogs.choosePictureFile = [parent](const QString& proposedName) -> std::optional<QString> {
        const QString path = QFileDialog::getSaveFileName(parent, QString(), proposedName);
        if (path.isEmpty()) return std::nullopt;
        return path;
    };
    dialogs.runPrintDialog = [parent](QPrinter& printer) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    dialogs.editProperties =
        [parent](const ChartProperties& current) -> std::optional<ChartProperties> {
        ChartPropertiesDialog dialog(current, parent);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.properties();
    };
    dialogs.showError = [parent](const QString& message) {
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), message);
    };
    return dialogs;
}
