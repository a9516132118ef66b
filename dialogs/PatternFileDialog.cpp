#include "dialogs/PatternFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// The name field of Qt's own file dialog.
const auto kNameFieldName = QStringLiteral("fileNameEdit");

bool isPattern(const QString& name) {
    return name.contains(u'*') || name.contains(u'?');
}

} // namespace

PatternFileDialog::PatternFileDialog(QWidget* parent) : QFileDialog(parent) {
    // Only Qt's own dialog calls accept() below; a platform dialog would hand back the pattern.
    setOption(QFileDialog::DontUseNativeDialog, true);
}

void PatternFileDialog::accept() {
    const auto* nameField = findChild<QLineEdit*>(kNameFieldName);
    const QString typed = nameField ? QDir::fromNativeSeparators(nameField->text()) : QString();
    if (isPattern(typed))
        showOnly(typed);
    else
        QFileDialog::accept();
}

// A pattern after a folder ("../*.csv") also goes to that folder, as a typed path would.
void PatternFileDialog::showOnly(const QString& typedPattern) {
    const qsizetype slash = typedPattern.lastIndexOf(u'/');
    const QString pattern = typedPattern.mid(slash + 1);
    if (slash >= 0) {
        const QFileInfo folder(directory(), typedPattern.left(slash + 1));
        if (folder.isDir()) setDirectory(folder.absoluteFilePath());
    }
    setNameFilter(pattern);
    // The field shows what the list is filtered by.
    if (auto* nameField = findChild<QLineEdit*>(kNameFieldName)) nameField->setText(pattern);
}
