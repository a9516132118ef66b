#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

// What a piece of work tells of how far it got, from the thread that does it.
class ProgressReport {
public:
    virtual ~ProgressReport() = default;
    // `done` of `total`, in whatever the work counts (bytes, characters; a total of 0 when it
    // cannot tell). False once the operator asked to stop: the work then ends as soon as it
    // can, and what it made is dropped.
    virtual bool report(qint64 done, qint64 total) = 0;
};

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

    // Work that may take a while (opening or saving a large log) runs on a thread of its own,
    // and this returns when it has ended. Meanwhile the window goes on painting and the
    // operator's input waits. Work that takes longer than about half a second shows its
    // progress in a modal dialog titled `caption`, with `label` and, when `cancellable`, a
    // Cancel button. Returns false when the operator cancelled; throws again what the work threw.
    using Work = std::function<void(ProgressReport& progress)>;
    virtual bool runWithProgress(QWidget* parent, const QString& caption, const QString& label,
                                 bool cancellable, const Work& work) = 0;
};
