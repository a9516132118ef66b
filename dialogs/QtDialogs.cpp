#include "dialogs/QtDialogs.h"

#include "dialogs/PatternFileDialog.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>

namespace {

std::optional<QString> runFileDialog(QWidget* parent, const QString& initialName,
                                     QFileDialog::AcceptMode mode) {
    PatternFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // AnyFile for both: the open dialog hands back a typed name of a missing file, and
    // the caller reports it when the file cannot be opened.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> QtDialogs::chooseSaveFile(QWidget* parent, const QString& initialName) {
    return runFileDialog(parent, initialName, QFileDialog::AcceptSave);
}

std::optional<QString> QtDialogs::chooseOpenFile(QWidget* parent, const QString& initialName) {
    return runFileDialog(parent, initialName, QFileDialog::AcceptOpen);
}

void QtDialogs::showMessage(QWidget* parent, const QString& caption, const QString& text,
                            MessageIcon icon, const QString& detail) {
    const QMessageBox::Icon boxIcon = icon == MessageIcon::Error      ? QMessageBox::Critical
                                      : icon == MessageIcon::Question ? QMessageBox::Question
                                                                      : QMessageBox::NoIcon;
    QMessageBox box(boxIcon, caption, text, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    box.exec();
}

DialogSeam::Answer QtDialogs::askYesNoCancel(QWidget* parent, const QString& caption,
                                             const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

DialogSeam::Answer QtDialogs::askYesNo(QWidget* parent, const QString& caption,
                                       const QString& text) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

bool QtDialogs::runPrintDialog(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtDialogs::runDialog(QDialog& dialog) {
    return dialog.exec() == QDialog::Accepted;
}
