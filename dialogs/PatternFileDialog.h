#pragma once

#include <QFileDialog>

// Qt's own file dialog (never the platform's, so it behaves alike everywhere) in which a name
// with a wildcard, such as "*.csv" or "log?.csv", filters the list instead of being chosen:
// a file named by a pattern is never what the operator means, and the dialog stays open.
class PatternFileDialog final : public QFileDialog {
    Q_OBJECT

public:
    explicit PatternFileDialog(QWidget* parent);

    void accept() override;

private:
    void showOnly(const QString& typedPattern);
};
