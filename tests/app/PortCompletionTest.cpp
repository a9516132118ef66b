// The port field's completion on the real window, offscreen, driven from the keyboard.
#include "app/MainWindow.h"
#include "app/PortChoices.h"
#include "tests/peers/RawPeer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestApplication.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kFirst =
    QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
const QString kSecond =
    QStringLiteral("/dev/serial/by-id/usb-Prolific_PL2303_USB_Serial_0123-if00-port0");
const QString kThird = QStringLiteral("/dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0");

class PortCompletionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestApplication<QApplication>(); }

    void SetUp() override {
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                      "/ports.conf");
        for (const QString& name : {kThird, kSecond, kFirst})
            RememberPort(name); // newest first: kFirst, kSecond, kThird
        form = std::make_unique<TForm1>(state, dialogs);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        field = form->findChild<QLineEdit*>("Edit1");
        field->setFocus(Qt::TabFocusReason);
        field->clear();
    }

    QAbstractItemView* popup() const { return field->completer()->popup(); }
    void typeAndChoose(const QString& typed, const std::vector<Qt::Key>& keys) {
        QTest::keyClicks(field, typed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup()->isVisible(); }));
        for (const Qt::Key key : keys)
            QTest::keyClick(popup(), key);
    }

    ProgramState state;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> form;
    QLineEdit* field = nullptr;
};

TEST_F(PortCompletionTest, TheKeyboardChoosesTheHighlightedEntry) {
    struct Case {
        std::vector<Qt::Key> keys;
        QString chosen;
    };
    const Case cases[] = {
        {{Qt::Key_Down, Qt::Key_Return}, kFirst},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, kSecond},
        {{Qt::Key_Up, Qt::Key_Return}, kThird},
    };
    for (const auto& c : cases) {
        field->clear();
        typeAndChoose("/dev/serial/", c.keys);
        EXPECT_EQ(field->text(), c.chosen);
        EXPECT_FALSE(popup()->isVisible());
    }
}

TEST_F(PortCompletionTest, ThePopupFitsItsLongestEntry) {
    typeAndChoose("/dev/serial/", {});
    const int longest = popup()->fontMetrics().horizontalAdvance(kSecond);
    EXPECT_GE(popup()->viewport()->width(), longest);
    QTest::keyClick(popup(), Qt::Key_Escape);
}

TEST_F(PortCompletionTest, ANameThatOpenedIsOfferedNextTime) {
    peers::RawPeer device;
    const QString path = QString::fromStdString(device.devicePath());
    field->setText(path);
    form->Button2Click();
    form->Button2Click(); // closed again

    TForm1 next(state, dialogs);
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next));
    auto* nextField = next.findChild<QLineEdit*>("Edit1");
    nextField->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const auto* model = nextField->completer()->model();
    QStringList offered;
    for (int row = 0; row < model->rowCount(); ++row)
        offered << model->index(row, 0).data().toString();
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_EQ(offered.first(), path) << "newest first";
    EXPECT_EQ(nextField->text(), "COM1") << "the field still starts as laid out";
}

TEST(PortChoices, DevicesByShortNameAreOfferedByPathToo) {
    const QStringList choices =
        PortChoices({"tcp://[::1]:1502", "ttyUSB0"}, {"COM1", "ttyUSB0", "/dev/serial/by-id/x"});
    EXPECT_EQ(choices, (QStringList{"tcp://[::1]:1502", "ttyUSB0", "COM1", "/dev/serial/by-id/x",
                                    "/dev/ttyS0", "/dev/ttyUSB0"}));
}

} // namespace
