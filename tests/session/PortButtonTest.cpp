#include "session/PortButton.h"
#include "acquisition/serial/PosixSerialPort.h"
#include "tests/peers/RawPeer.h"

#include "tests/support/TestApplication.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The window's side of the button, with the state of the port and the timer at the
// moment the message is shown.
struct RecordingView : PortButtonView {
    SerialPort* port = nullptr;
    AcquisitionTimer* timer = nullptr;
    std::vector<std::string> events;
    std::vector<std::string> opened;

    void setPortButtonCaption(const std::string& caption) override {
        events.push_back("caption " + caption);
    }
    void showModalMessage(const std::string& text, const std::string& detail) override {
        events.push_back("message " + text + (detail.empty() ? "" : " (" + detail + ")") +
                         (timer->isEnabled() ? " timer on" : " timer off") +
                         (port->IsPortOpen() ? " port open" : " port closed"));
    }
    void portOpened(const std::string& name) override { opened.push_back(name); }
};

std::string Show(const std::vector<std::string>& items) {
    std::ostringstream out;
    for (const std::string& item : items)
        out << " [" << item << ']';
    return out.str();
}

// A button wired to a real port and a real timer; the timer's starts are recorded,
// and can be refused, to see restarts and a missing timer without waiting for ticks.
struct ButtonRig {
    ButtonRig() {
        TestApplication<QCoreApplication>();
        view.port = &port;
        view.timer = &timer;
    }
    void press(const std::string& name, const std::string& period, char separator = '.') {
        button.click(name, period, separator);
    }

    bool timersAvailable = true;
    std::vector<int> timerStarts;
    ProgramState state;
    PosixSerialPort port;
    AcquisitionTimer timer{[this](QObject& owner, int intervalMs) {
        timerStarts.push_back(intervalMs);
        return timersAvailable ? AcquisitionTimer::StartPreciseTimer(owner, intervalMs) : 0;
    }};
    RecordingView view;
    PortButton button{state, port, timer, view};
};

const std::string Opened = "caption 关闭串口";
const std::string Closed = "caption 打开串口";
const std::string Failed = "message 串口打开失败 timer off port closed";

} // namespace

// One press on a closed port, from a fresh window.
TEST(PortButton, OnePress) {
    struct Case {
        std::string name; // "<pty>": the device of a peer on the line
        std::string period;
        std::vector<std::string> events;
        bool portOpen;
        bool simulation;
        bool timerEnabled;
        std::uint32_t interval;
        std::optional<std::string> error; // propagated to the window's error box
    };
    const std::string notANumber = " is not a valid floating point value";
    const std::vector<Case> cases = {
        {"COM0", "1", {}, false, true, true, 1000, {}},
        {"COM0", "0.2", {}, false, true, true, 200, {}},
        {"COM0", "abc", {}, false, true, false, 1000, "'abc'" + notANumber},
        {"COM0", "0", {}, false, true, false, 1000, "周期 '0' 无效：须在 0.001 到 4294967.295 秒之间"},
        {"COM0", "-1", {}, false, true, false, 1000,
         "周期 '-1' 无效：须在 0.001 到 4294967.295 秒之间"},
        {"com0", "1", {Failed, Closed}, false, false, false, 1000, {}},
        {" COM0", "1", {Failed, Closed}, false, false, false, 1000, {}},
        {"COM0 ", "1", {Failed, Closed}, false, false, false, 1000, {}},
        {"/dev/no-such-serial-port", "1", {Failed, Closed}, false, false, false, 1000, {}},
        {"", "1", {Failed, Closed}, false, false, false, 1000, {}},
        {"<pty>", "1", {Opened}, true, false, true, 1000, {}},
        {"<pty>", "0.5", {Opened}, true, false, true, 500, {}},
        {"<pty>", "2.5", {Opened}, true, false, true, 2500, {}},
        {"<pty>", ".0015", {Opened}, true, false, true, 2, {}},
        // Refused periods with a device that opens: it is closed again.
        {"<pty>", "abc", {Failed, Closed}, false, false, false, 1000, {}},
        {"<pty>", "0", {Failed, Closed}, false, false, false, 1000, {}},
        {"<pty>", "-1", {Failed, Closed}, false, false, false, 1000, {}},
        {"<pty>", "0.0005", {Failed, Closed}, false, false, false, 1000, {}},
        {"<pty>", "4294968", {Failed, Closed}, false, false, false, 1000, {}},
        {"<pty>", "1e30", {Failed, Closed}, false, false, false, 1000, {}},
    };
    for (const Case& c : cases) {
        peers::RawPeer line;
        ButtonRig rig;
        const std::string name = c.name == "<pty>" ? line.devicePath() : c.name;
        const std::string where = "name '" + c.name + "' period '" + c.period + "'";
        std::optional<std::string> error;
        try {
            rig.press(name, c.period);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error) << where;
        EXPECT_EQ(rig.view.events, c.events)
            << where << " expected" << Show(c.events) << " got" << Show(rig.view.events);
        EXPECT_EQ(rig.port.IsPortOpen(), c.portOpen) << where;
        EXPECT_EQ(rig.state.SimulationMode, c.simulation) << where;
        EXPECT_EQ(rig.timer.isEnabled(), c.timerEnabled) << where;
        EXPECT_EQ(rig.timer.interval(), c.interval) << where;
    }
}

TEST(PortButton, OpenThenCloseLeavesTheTimerRunning) {
    peers::RawPeer line;
    ButtonRig rig;
    rig.press(line.devicePath(), "1");
    rig.press(line.devicePath(), "5"); // the period is not read when closing
    EXPECT_EQ(rig.view.events, (std::vector<std::string>{Opened, Closed}));
    EXPECT_FALSE(rig.port.IsPortOpen());
    EXPECT_TRUE(rig.timer.isEnabled());
    EXPECT_EQ(rig.timer.interval(), 1000u);

    // Reopening with the same period keeps the rhythm; a new period restarts it.
    rig.press(line.devicePath(), "1");
    EXPECT_EQ(rig.timerStarts, (std::vector<int>{1000}));
    rig.press(line.devicePath(), "1");
    rig.press(line.devicePath(), "2");
    EXPECT_EQ(rig.timerStarts, (std::vector<int>{1000, 2000}));
    EXPECT_TRUE(rig.port.IsPortOpen());
}

TEST(PortButton, AfterSimulationARealOpenStillShowsClose) {
    peers::RawPeer line;
    ButtonRig rig;
    rig.press("COM0", "1");
    rig.press(line.devicePath(), "1");
    EXPECT_EQ(rig.view.events, (std::vector<std::string>{Opened}));
    EXPECT_TRUE(rig.port.IsPortOpen());
    EXPECT_TRUE(rig.state.SimulationMode) << "simulation is never left";
}

TEST(PortButton, SimulationLeavesAnOpenPortOpen) {
    peers::RawPeer line;
    ButtonRig rig;
    rig.press(line.devicePath(), "1");
    rig.press("COM0", "2");
    EXPECT_EQ(rig.view.events, (std::vector<std::string>{Opened}));
    EXPECT_TRUE(rig.port.IsPortOpen());
    EXPECT_EQ(rig.timer.interval(), 2000u);
}

TEST(PortButton, NoTimer) {
    peers::RawPeer line;
    ButtonRig rig;
    rig.timersAvailable = false;
    rig.press(line.devicePath(), "1");
    // The caption had been set before the timer failed; the failure takes it back.
    EXPECT_EQ(rig.view.events, (std::vector<std::string>{Opened, Failed, Closed}));
    EXPECT_FALSE(rig.port.IsPortOpen());
    EXPECT_FALSE(rig.timer.isEnabled());

    try {
        rig.press("COM0", "1");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Not enough timers available");
    }
    EXPECT_TRUE(rig.state.SimulationMode);
}

TEST(PortButton, ADeviceInUseIsNotTakenOver) {
    peers::RawPeer line;
    ButtonRig first, second;
    first.press(line.devicePath(), "1");
    second.press(line.devicePath(), "1");
    EXPECT_EQ(second.view.events, (std::vector<std::string>{Failed, Closed}));
    EXPECT_TRUE(first.port.IsPortOpen());
}
