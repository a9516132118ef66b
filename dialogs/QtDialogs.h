#pragma once

#include "dialogs/DialogSeam.h"

// The real dialogs: Qt's own file dialog, message boxes, print dialog and progress dialog.
class QtDialogs final : public DialogSeam {
public:
    // How long work runs before its progress is shown.
    static constexpr int kProgressDelayMs = 500;

    explicit QtDialogs(int progressDelayMs = kProgressDelayMs)
        : progressDelayMs_(progressDelayMs) {}

    std::optional<QString> chooseSaveFile(QWidget* parent, const QString& initialName) override;
    std::optional<QString> chooseOpenFile(QWidget* parent, const QString& initialName) override;
    void showMessage(QWidget* parent, const QString& caption, const QString& text, MessageIcon icon,
                     const QString& detail = {}) override;
    Answer askYesNoCancel(QWidget* parent, const QString& caption, const QString& text) override;
    Answer askYesNo(QWidget* parent, const QString& caption, const QString& text) override;
    bool runPrintDialog(QWidget* parent, QPrinter& printer) override;
    bool runDialog(QDialog& dialog) override;
    bool runWithProgress(QWidget* parent, const QString& caption, const QString& label,
                         bool cancellable, const Work& work) override;

private:
    int progressDelayMs_;
};
