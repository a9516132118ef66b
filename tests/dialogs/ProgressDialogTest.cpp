// Work run with its progress shown by the real Qt dialog: shown (here at once, where the
// program waits half a second), following the work, and cancelling it from its button.
#include "dialogs/QtDialogs.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

QProgressDialog* visibleProgressDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Reports a tenth more each time, until told to end or asked to stop.
struct Work {
    std::atomic<bool> end{false};
    std::atomic<bool> stopped{false};
    void operator()(ProgressReport& progress) {
        for (qint64 done = 0; !end; done = (done + 1) % 10) {
            if (!progress.report(done, 10)) {
                stopped = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

// What the dialog showed, looked at from the event loop while the work runs; `act` then does
// what the operator does.
struct Watch {
    QString caption;
    QString label;
    bool cancelButton = false;
    int highest = -1;
    bool seen = false;
    QTimer timer;

    template <class Act> explicit Watch(Act act) {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this, act] {
            QProgressDialog* dialog = visibleProgressDialog();
            if (!dialog) return;
            seen = true;
            caption = dialog->windowTitle();
            label = dialog->labelText();
            cancelButton = dialog->findChild<QPushButton*>() != nullptr;
            highest = std::max(highest, dialog->value());
            act(*dialog);
        });
        timer.start();
    }
};

class ProgressDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QApplication>(); }
    void SetUp() override { window.show(); }

    QWidget window;
    QtDialogs dialogs{0};
};

TEST_F(ProgressDialogTest, CancelStopsTheWork) {
    Work work;
    Watch watch([](QProgressDialog& dialog) {
        if (QPushButton* cancel = dialog.findChild<QPushButton*>())
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    EXPECT_FALSE(dialogs.runWithProgress(&window, "Sensor", "Opening", true, std::ref(work)));
    EXPECT_TRUE(work.stopped);
    ASSERT_TRUE(watch.seen);
    EXPECT_EQ(watch.caption, "Sensor");
    EXPECT_EQ(watch.label, "Opening");
    EXPECT_TRUE(watch.cancelButton);
}

TEST_F(ProgressDialogTest, WorkThatCannotBeCancelledRunsToItsEnd) {
    Work work;
    int looks = 0;
    Watch watch([&](QProgressDialog& dialog) {
        dialog.cancel(); // Escape, or the window's close button: nothing stops
        if (++looks == 20) work.end = true;
    });
    EXPECT_TRUE(dialogs.runWithProgress(&window, "Sensor", "Saving", false, std::ref(work)));
    EXPECT_FALSE(work.stopped);
    EXPECT_FALSE(watch.cancelButton);
}

TEST_F(ProgressDialogTest, TheProgressFollowsTheWork) {
    Work work;
    Watch watch([&](QProgressDialog& dialog) {
        if (dialog.value() > 0) work.end = true;
    });
    EXPECT_TRUE(dialogs.runWithProgress(&window, "Sensor", "Opening", true, std::ref(work)));
    EXPECT_GT(watch.highest, 0);
    EXPECT_EQ(visibleProgressDialog(), nullptr) << "gone with the work";
}

TEST_F(ProgressDialogTest, AFailureOfTheWorkIsThrownAgain) {
    try {
        dialogs.runWithProgress(&window, "Sensor", "Opening", true, [](ProgressReport&) {
            throw std::runtime_error("Stream read error");
        });
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Stream read error");
    }
}

} // namespace
