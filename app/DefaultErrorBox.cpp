#include "app/DefaultErrorBox.h"

#include <QFileInfo>

DefaultErrorBox::DefaultErrorBox(DialogSeam& dialogs, QWidget* parent, QString caption)
    : dialogs_(dialogs), parent_(parent), caption_(std::move(caption)) {}

QString DefaultErrorBox::boxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void DefaultErrorBox::report(const QString& message) {
    const QString text = boxText(message);
    if (showing_) {
        const QString& latest = pending_.empty() ? current_ : pending_.back();
        if (text != latest) pending_.push_back(text);
        return;
    }

    showing_ = true;
    current_ = text;
    for (;;) {
        dialogs_.showMessage(parent_, caption_, current_, DialogSeam::MessageIcon::Error);
        if (pending_.empty()) break;
        current_ = pending_.front();
        pending_.pop_front();
    }
    showing_ = false;
}

QString ApplicationTitle(const QString& programFilePath) {
    const QString name = QFileInfo(programFilePath).fileName();
    const QString stem = name.left(name.indexOf(QLatin1Char('.')));
    if (stem.isEmpty()) return stem;
    return stem.left(1) + stem.mid(1).toLower();
}
