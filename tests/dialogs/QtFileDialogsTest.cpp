// The real file dialogs, driven through their widgets as an operator would: a name with a
// wildcard filters the list and is never handed back as the chosen file.

#include "dialogs/QtDialogs.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// How long the dialog may take to list a folder (its model reads the disk in a thread of its
// own) before the test fails instead of waiting on.
constexpr int kListingWaitMs = 10000;
const QString kInitialName = QStringLiteral("*.csv");

QFileDialog* visibleFileDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Qt's own file dialog names its name field so; runDialog() checks that it is there.
QLineEdit& nameFieldOf(QFileDialog& dialog) {
    return *dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// The files the list offers: a file the filter leaves out is either not there or greyed out.
QStringList listedFiles(QFileDialog& dialog) {
    const auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view) return {"<no list>"};
    const QAbstractItemModel& model = *view->model();
    QStringList names;
    for (int row = 0; row < model.rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = model.index(row, 0, view->rootIndex());
        const QFileInfo file(index.data(QFileSystemModel::FilePathRole).toString());
        if (file.isFile() && index.flags().testFlag(Qt::ItemIsEnabled)) names << file.fileName();
    }
    names.sort();
    return names;
}

bool waitUntilListed(QFileDialog& dialog, const QStringList& names) {
    return QTest::qWaitFor([&] { return listedFiles(dialog) == names; }, kListingWaitMs);
}

void pressReturn(QFileDialog& dialog) {
    QLineEdit& field = nameFieldOf(dialog);
    // A completion list still open would take the Return for itself.
    if (field.completer() && field.completer()->popup()) field.completer()->popup()->hide();
    QTest::keyClick(&field, Qt::Key_Return);
}

void enterName(QFileDialog& dialog, const QString& name) {
    QLineEdit& field = nameFieldOf(dialog);
    // The dialog follows the field only while it has the focus, as the operator's has. The name
    // goes in whole: typed key by key, it would open the completion list, which a busy machine
    // may show just in time to take the Return for itself.
    field.setFocus();
    field.setText(name);
    pressReturn(dialog);
}

class QtFileDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The dialog keeps its last folder in the user's settings: these stay in the test's own.
        static QTemporaryDir settings;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    }

    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
        for (const QString name :
             {"a.csv", "log1.csv", "log12.csv", "notes.txt", "sub/b.csv", "sub/notes.txt"}) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }

    // Opens the save or the open dialog with "*.csv" in its name field and, once it shows the
    // test's folder, hands it to `drive`. A dialog still open afterwards is cancelled, so a
    // failure cannot leave the test waiting on it.
    std::optional<QString> runDialog(bool save, const std::function<void(QFileDialog&)>& drive) {
        bool driven = false;
        QTimer driver;
        driver.setSingleShot(true);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            driven = true;
            QFileDialog* dialog = visibleFileDialog();
            if (!dialog) {
                ADD_FAILURE() << "no file dialog is open";
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* other = qobject_cast<QDialog*>(widget)) other->reject();
                return;
            }
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog, kListingWaitMs))
                ADD_FAILURE() << "the file dialog did not become the active window";
            dialog->setDirectory(dir.path());
            if (!dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                ADD_FAILURE() << "the file dialog has no name field";
            else if (!waitUntilListed(*dialog, {"a.csv", "log1.csv", "log12.csv", "notes.txt"}))
                ADD_FAILURE() << "the folder was not listed: "
                              << listedFiles(*dialog).join(", ").toStdString();
            else
                drive(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        driver.start(0);
        const std::optional<QString> chosen = save ? dialogs.chooseSaveFile(nullptr, kInitialName)
                                                   : dialogs.chooseOpenFile(nullptr, kInitialName);
        EXPECT_TRUE(driven) << "the dialog closed before it could be used";
        return chosen;
    }

    QApplication& app = TestApplication<QApplication>(); // before any widget
    QTemporaryDir dir;
    QtDialogs dialogs;
};

struct PatternCase {
    const char* what;
    bool save;
    QString typed; // null: Return pressed on the initial name
    QString filter;
    QString folder; // where the list is afterwards, within the test's folder
    QStringList listed;
};

TEST_F(QtFileDialogsTest, NameWithAWildcardFiltersTheListAndTheDialogStaysOpen) {
    const QStringList csvFiles = {"a.csv", "log1.csv", "log12.csv"};
    const PatternCase cases[] = {
        {"save: the initial *.csv", true, QString(), "*.csv", "", csvFiles},
        {"open: the initial *.csv", false, QString(), "*.csv", "", csvFiles},
        {"save: log?.csv", true, "log?.csv", "log?.csv", "", {"log1.csv"}},
        {"open: log?.csv", false, "log?.csv", "log?.csv", "", {"log1.csv"}},
        {"open: a pattern in a subfolder", false, "sub/*.csv", "*.csv", "sub", {"b.csv"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QDir(dir.path()).filePath(c.folder);
        const std::optional<QString> chosen = runDialog(c.save, [&](QFileDialog& dialog) {
            EXPECT_EQ(nameFieldOf(dialog).text(), kInitialName);
            if (c.typed.isNull())
                pressReturn(dialog);
            else
                enterName(dialog, c.typed);
            ASSERT_TRUE(dialog.isVisible()) << "the pattern was taken for a file name";
            EXPECT_EQ(dialog.nameFilters(), QStringList{c.filter});
            EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(folder).canonicalPath());
            EXPECT_TRUE(waitUntilListed(dialog, c.listed))
                << listedFiles(dialog).join(", ").toStdString();
            EXPECT_EQ(nameFieldOf(dialog).text(), c.filter);

            enterName(dialog, "new.csv");
        });
        ASSERT_TRUE(chosen.has_value()) << "a plain name after the pattern was not chosen";
        EXPECT_EQ(QDir(QFileInfo(*chosen).path()).canonicalPath(), QDir(folder).canonicalPath());
        EXPECT_EQ(QFileInfo(*chosen).fileName(), "new.csv");
    }
}

} // namespace
