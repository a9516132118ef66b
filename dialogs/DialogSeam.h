#pragma once

#include <QString>

#include <optional>

class QDialog;
class QPrinter;
class QWidget;

// Every modal dialog of the program goes through here, the chart's included: the program
// answers with real Qt dialogs, tests with scripted answers.
class DialogSeam {
public:
    enum class MessageIcon { None, Error, Question };
    enum class Answer { Yes, No, Cancel };

    virtual ~DialogSeam() = default;

    // Both file dialogs open with `initialName` in their name field, have no filter, no
    // default extension and no title of their own. The save dialog does not ask before
    // replacing a file; the open dialog accepts the name of a file that does not exist. A name
    // with a wildcard (`*` or `?`) filters the list, and the dialog stays open.
    virtual std::optional<QString> chooseSaveFile(QWidget* parent, const QString& initialName) = 0;
    virtual std::optional<QString> chooseOpenFile(QWidget* parent, const QString& initialName) = 0;

    // A message with one OK button; returns when it is dismissed. A `detail`, where there is
    // one, shows below the text.
    virtual void showMessage(QWidget* parent, const QString& caption, const QString& text,
                             MessageIcon icon, const QString& detail = {}) = 0;
    virtual Answer askYesNoCancel(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Yes or No, Yes the default; closing the box answers No.
    virtual Answer askYesNo(QWidget* parent, const QString& caption, const QString& text) = 0;
    virtual bool runPrintDialog(QWidget* parent, QPrinter& printer) = 0;
    // A dialog of the program's own, such as the chart's properties: true when accepted.
    virtual bool runDialog(QDialog& dialog) = 0;
};
