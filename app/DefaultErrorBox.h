#pragma once

#include "dialogs/DialogSeam.h"

#include <QString>

#include <deque>

class QWidget;

// The application's last word on an error that no handler caught: a modal box with the
// message, an error icon and one OK button, after which the program goes on. Only one box
// is open at a time; errors raised while it is open (timer ticks keep running under it)
// wait their turn, and a run of identical ones shows as one box.
class DefaultErrorBox {
public:
    DefaultErrorBox(DialogSeam& dialogs, QWidget* parent, QString caption);

    void report(const QString& message);
    bool isShowing() const { return showing_; }
    // The application's title, which every message box of the window carries.
    const QString& caption() const { return caption_; }

    // The text shown: the message with a full stop added when its last character sorts
    // after ".".
    static QString boxText(const QString& message);

private:
    DialogSeam& dialogs_;
    QWidget* parent_;
    QString caption_;
    bool showing_ = false;
    QString current_;
    std::deque<QString> pending_;
};

// The application's title: the program file's name up to its first ".", every character
// after the first in lower case.
QString ApplicationTitle(const QString& programFilePath);
