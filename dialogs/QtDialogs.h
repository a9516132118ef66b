#pragma once

#include "dialogs/DialogSeam.h"

// The real dialogs: Qt's own file dialog, message boxes and print dialog.
class QtDialogs final : public DialogSeam {
public:
    std::optional<QString> chooseSaveFile(QWidget* parent, const QString& initialName) override;
    std::optional<QString> chooseOpenFile(QWidget* parent, const QString& initialName) override;
    void showMessage(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon,
                     const QString& detail = {}) override;
    Answer askYesNoCancel(QWidget* parent, const QString& caption, const QString& text) override;
    Answer askYesNo(QWidget* parent, const QString& caption, const QString& text) override;
    bool runPrintDialog(QWidget* parent, QPrinter& printer) override;
    bool runDialog(QDialog& dialog) override;
};
