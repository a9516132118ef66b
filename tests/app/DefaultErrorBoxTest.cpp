#include "app/DefaultErrorBox.h"
#include "app/HandlerGuard.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(DefaultErrorBox, TextGetsAFullStopOnlyAfterCharactersSortingAfterIt) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"Stream write error", "Stream write error."},
        {"Device not opened.", "Device not opened."},
        {"Unable to read from port. (error 5: Input/output error)",
         "Unable to read from port. (error 5: Input/output error)"},
        {"'' is not a valid floating point value", "'' is not a valid floating point value."},
        {"value,", "value,"}, // ',' sorts before '.'
        {"a/b/", "a/b/."},    // '/' sorts after it
        {"串口打开失败", "串口打开失败."},
        {"", ""},
    };
    for (const auto& [message, expected] : cases)
        EXPECT_EQ(DefaultErrorBox::boxText(message), expected) << message.toStdString();
}

TEST(DefaultErrorBox, CaptionIsTheProgramNameUpToItsFirstDot) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"/opt/tool/Project1", "Project1"},
        {"C:/Tools/PROJECT1.EXE", "Project1"},
        {"/usr/bin/sensor.monitor.bin", "sensor"},
        {"/usr/bin/.hidden", ""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(ApplicationTitle(path), expected) << path.toStdString();
}

TEST(DefaultErrorBox, ShowsErrorIconAndCaption) {
    ScriptedDialogs dialogs;
    DefaultErrorBox box(dialogs, nullptr, "Project1");
    box.report("Stream write error");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Project1");
    EXPECT_EQ(dialogs.messages[0].text, "Stream write error.");
    EXPECT_EQ(dialogs.messages[0].icon, DialogSeam::MessageIcon::Error);
}

TEST(DefaultErrorBox, OneBoxAtATimeAndRepeatsMerged) {
    ScriptedDialogs dialogs;
    DefaultErrorBox box(dialogs, nullptr, "Project1");
    // While the first box is open, ticks keep failing.
    dialogs.whileMessageShown = [&] {
        box.report("Unable to read from port. (error 5: I/O)");
        box.report("Unable to read from port. (error 5: I/O)");
        box.report("Unable to write to port. (error 5: I/O)");
        box.report("Unable to write to port. (error 5: I/O)");
        box.report("Unable to read from port. (error 5: I/O)");
        EXPECT_TRUE(box.isShowing());
    };
    box.report("Unable to read from port. (error 5: I/O)");

    std::vector<QString> shown;
    for (const auto& m : dialogs.messages)
        shown.push_back(m.text);
    EXPECT_EQ(shown, (std::vector<QString>{"Unable to read from port. (error 5: I/O)",
                                           "Unable to write to port. (error 5: I/O)",
                                           "Unable to read from port. (error 5: I/O)"}));
    EXPECT_FALSE(box.isShowing());

    // Once closed, the same error opens a new box.
    box.report("Unable to read from port. (error 5: I/O)");
    EXPECT_EQ(dialogs.messages.size(), 4u);
}

TEST(HandlerGuard, ErrorEndsTheHandlerKeepsEarlierWorkAndGoesToTheBox) {
    ScriptedDialogs dialogs;
    DefaultErrorBox box(dialogs, nullptr, "Project1");
    int steps = 0;
    RunGuarded(box, [&] {
        ++steps;
        throw std::runtime_error("Cannot open file /tmp/missing.csv");
        ++steps;
    });
    EXPECT_EQ(steps, 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Cannot open file /tmp/missing.csv.");

    RunGuarded(box, [] { throw 42; });
    EXPECT_EQ(dialogs.messages.size(), 2u);
}
