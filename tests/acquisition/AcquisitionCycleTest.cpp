/*
 * Drives AcquisitionCycle and SimulatedReading over a real serial port whose far end is a raw byte
 * peer or a Modbus slave peer. The readouts, chart and log only record what they receive. Pauses
 * go through the cycle's pause callback instead of sleeping, and a counting clock stamps each
 * reading. The table-driven cases queue bytes before each tick and check, tick by tick, whether a
 * request went out, whether the tick paused, and what was shown, plotted and logged.
 */
#include "acquisition/AcquisitionCycle.h"
#include "acquisition/ShownReading.h"
#include "acquisition/SimulatedReading.h"
#include "acquisition/serial/PosixSerialPort.h"
#include "protocol/ModbusCRC.h"
#include "protocol/SensorFrames.h"
#include "tests/peers/ModbusSlavePeer.h"
#include "tests/peers/RawPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The window's side of a reading, recorded.
struct RecordingReadout : ReadoutTarget {
    std::vector<double> values;
    // Stays empty unless the cycle calls setVisible, so a test can tell a readout left alone from
    // one set to true.
    std::optional<bool> visible; // never set unless the cycle sets it
    void setValue(double value) override { values.push_back(value); }
    void setVisible(bool v) override { visible = v; }
};

struct Point {
    int channel;
    double x, y;
    bool operator==(const Point&) const = default;
};

void PrintTo(const Point& p, std::ostream* out) {
    *out << "(channel " << p.channel << ": " << p.x << ", " << p.y << ")";
}

struct RecordingChart : ChartTarget {
    std::vector<Point> points;
    // Once a channel holds this many points, addPoint throws the message the tests match and adds
    // nothing; SIZE_MAX means no limit.
    std::size_t capacity = SIZE_MAX; // points per channel
    void addPoint(int channel, double x, double y) override {
        // Counts the points already on this channel and compares them with the capacity.
        std::size_t held = 0;
        for (const Point& p : points)
            held += p.channel == channel ? 1 : 0;
        if (held >= capacity) throw std::runtime_error("Exceed Maximum List Size");
        points.push_back({channel, x, y});
    }
    std::vector<Point> channel(int c) const {
        std::vector<Point> found;
        for (const Point& p : points)
            if (p.channel == c) found.push_back(p);
        return found;
    }
};

struct RecordingLog : ReadingSink {
    std::vector<float> values;
    // Whole readings are kept beside the values, so tests can check the sample number, time stamp
    // and shown second value.
    std::vector<Reading> readings;
    void take(const Reading& reading) override {
        values.push_back(reading.value1);
        readings.push_back(reading);
    }
};

struct RecordingWindow {
    RecordingReadout readout1, readout2;
    RecordingChart chart;
    RecordingLog log;
    // The targets must be declared above, so that they exist before these adapters are built on
    // them.
    ReadoutsShowing readouts{readout1, readout2};
    ChartPlotting plotting{chart};
    std::int64_t clockMs = 1'000;
    // Called once for the simulation and once for the cycle. Both lambdas capture this, so they
    // share one log and one clock. The clock gives 1000, 1001 and so on, with a fixed 3600 s
    // offset.
    ReadingSinks sinks() {
        return {{&readouts, &plotting}, {&log}, [this] { return Moment{clockMs++, 3600}; }};
    }
};

std::string Show(const Bytes& bytes) {
    std::ostringstream out;
    out << std::hex;
    for (std::uint8_t b : bytes)
        out << ' ' << int{b};
    return out.str();
}

template <typename T> std::string Show(const std::vector<T>& values) {
    std::ostringstream out;
    for (const T& v : values)
        out << ' ' << v;
    return out.str();
}

// Appends the Modbus CRC of the frame's bytes to the frame.
Bytes WithCheck(Bytes frame) {
    const protocol::CheckBytes check = protocol::ModbusCRC(frame);
    frame.insert(frame.end(), check.begin(), check.end());
    return frame;
}

// The sensor's answer: two registers, as they stand on the wire.
Bytes Reply(std::uint16_t first, std::uint16_t second = 0) {
    // Three header bytes, then each register high byte first, then the two check bytes: nine bytes
    // in all, which the split cases cut at 4, 7 and 8.
    return WithCheck({0x01, 0x03, 0x04, static_cast<std::uint8_t>(first >> 8),
                      static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second >> 8),
                      static_cast<std::uint8_t>(second)});
}

Bytes Join(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Half-open range: Part(r, 0, 4) and Part(r, 4, 9) together make the whole nine-byte reply.
Bytes Part(const Bytes& bytes, std::size_t from, std::size_t to) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

// The request the cycle writes on each asking tick; received bytes are counted in multiples of its
// size.
const Bytes Request(protocol::ReadRequest.begin(), protocol::ReadRequest.end());

// A cycle on a real port, with the window recorded and the pauses recorded instead
// of slept.
struct CycleRig {
    explicit CycleRig(protocol::SensorType sensor) { state.SensorKind = sensor; }

    void open(const std::string& device) {
        port.SetDeviceName(device);
        port.OpenPort();
    }

    // Declaration order matters: state and window are built before the simulation and the cycle
    // that are given them, and pauses before the cycle, whose callback fills it.
    ProgramState state;
    RecordingWindow window;
    PosixSerialPort port;
    SimulatedReading simulation{state, window.sinks()};
    std::vector<std::chrono::milliseconds> pauses;
    // Records each pause the cycle asks for, so tests run without sleeping and can check its
    // length.
    AcquisitionCycle cycle{state, port, window.sinks(), simulation,
                           [this](std::chrono::milliseconds d) { pauses.push_back(d); }};
};

// A raw peer on the line, and what each tick left on it.
class RawLineTest : public ::testing::Test {
protected:
    void SetUp() override { rig.open(peer.devicePath()); }

    // Makes `bytes` wait at the port, so that the next tick reads all of them.
    void deliver(const Bytes& bytes) {
        if (bytes.empty()) return;
        // Waits until the port's queue has grown by exactly these bytes, so the next tick cannot
        // see a partial delivery.
        const std::size_t before = peer.queuedAtPort();
        peer.send(bytes);
        ASSERT_TRUE(peer.waitUntilQueued(before + bytes.size()));
    }

    // Requests seen by the peer so far; each tick sends whole ones only.
    std::size_t requests() {
        const Bytes received = peer.received();
        // A remainder would mean that a tick wrote part of a request.
        EXPECT_EQ(received.size() % Request.size(), 0u) << Show(received);
        return received.size() / Request.size();
    }

    peers::RawPeer peer;
    CycleRig rig{protocol::SensorType::Distance};
};

} // namespace

TEST(SimulatedReadings, ShowPlotAndLogTheSameSequenceForEitherSensorKind) {
    // The simulation's fixed sequence, expected alike for both sensor kinds.
    const std::vector<float> expected = {20.1f, 28.1f, 22.1f, 23.1f, 23.1f};
    for (const auto sensor : {protocol::SensorType::Distance, protocol::SensorType::Temperature}) {
        CycleRig rig(sensor);
        rig.state.SimulationMode = true;
        for (std::size_t i = 0; i < expected.size(); ++i)
            rig.cycle.tick();

        std::vector<double> shown, plotted;
        std::vector<float> logged = rig.window.log.values;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            shown.push_back(static_cast<double>(expected[i]));
            // The chart's x is the sample index, 0 to 4 here, because the counter starts at 0.
            plotted.push_back(static_cast<double>(i));
        }
        std::vector<Point> points;
        for (std::size_t i = 0; i < expected.size(); ++i)
            points.push_back({0, static_cast<double>(i), expected[i]});

        EXPECT_EQ(rig.window.readout1.values, shown)
            << "kind " << static_cast<int>(sensor) << " expected" << Show(shown) << " got"
            << Show(rig.window.readout1.values);
        EXPECT_EQ(rig.window.chart.points, points) << "kind " << static_cast<int>(sensor);
        EXPECT_EQ(logged, expected) << "kind " << static_cast<int>(sensor) << " expected"
                                    << Show(expected) << " got" << Show(logged);
        EXPECT_EQ(rig.state.SampleCounter, expected.size());
        // Simulation feeds only the first readout and channel 0, and never touches the second
        // readout's visibility.
        EXPECT_TRUE(rig.window.readout2.values.empty()) << "kind " << static_cast<int>(sensor);
        EXPECT_FALSE(rig.window.readout2.visible.has_value())
            << "kind " << static_cast<int>(sensor);
        // Simulated ticks never pause.
        EXPECT_TRUE(rig.pauses.empty());
    }
}

// After a log is reopened the window sets the counter to the replotted count; a
// long run counts on instead of drawing over its start.
TEST(SimulatedReadings, ContinueFromTheCounter) {
    CycleRig rig(protocol::SensorType::Distance);
    // The chart's x is the counter before it advances: 65535, then 65536, ending at 65537, with no
    // wrap at 16 bits.
    rig.state.SampleCounter = 65535;
    rig.simulation.produce();
    rig.simulation.produce();
    ASSERT_EQ(rig.window.chart.points.size(), 2u);
    EXPECT_EQ(rig.window.chart.points[0].x, 65535.0);
    EXPECT_EQ(rig.window.chart.points[1].x, 65536.0);
    EXPECT_EQ(rig.state.SampleCounter, 65537u);
}

TEST(SimulatedReadings, AFullChartEndsTheReadingBeforeTheCountAndTheLog) {
    CycleRig rig(protocol::SensorType::Distance);
    // With one point allowed, the second produce throws from the chart; the counter and the log
    // both staying at 1 show that the plot comes before them.
    rig.window.chart.capacity = 1;
    rig.simulation.produce();
    EXPECT_THROW(rig.simulation.produce(), std::runtime_error);
    EXPECT_EQ(rig.state.SampleCounter, 1u);
    EXPECT_EQ(rig.window.log.values.size(), 1u);
}

TEST(AcquisitionCycle, AClosedPortDoesNothing) {
    CycleRig rig(protocol::SensorType::Distance);
    // A rig that was never opened: the tick neither pauses, shows nor counts.
    rig.cycle.tick();
    EXPECT_TRUE(rig.pauses.empty());
    EXPECT_TRUE(rig.window.readout1.values.empty());
    EXPECT_EQ(rig.state.SampleCounter, 0u);
}

// Each step: the bytes that reach the port before a tick, and what the tick did.
TEST(AcquisitionCycleRawLine, Situations) {
    // arriving is queued before the tick; requestSent says whether the tick wrote a request;
    // paused says whether it asked for one pause; shown is the value logged, if any.
    struct Step {
        Bytes arriving;
        bool requestSent;
        bool paused;
        std::optional<float> shown;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Bytes r535 = Reply(535), r4000 = Reply(4000);
    // Nothing is waiting, so the tick sends a request and pauses; quiet is the same step on a
    // silent line.
    const Step firstTick = {{}, true, true, {}};
    const Step quiet = {{}, true, true, {}};
    const Step badCheck = {{}, false, true, {}};
    const auto good = [](Bytes reply, float value) { return Step{reply, true, false, value}; };
    // Seven or more bytes that do not decode as one reply: the tick consumes them, pauses and
    // sends no request, so only the next tick, finding nothing, asks again.
    const auto bad = [](Bytes bytes) { return Step{bytes, false, true, {}}; };
    // Fewer than seven bytes: they are consumed and dropped, and the tick asks again and pauses,
    // as on a quiet line.
    const auto shortRead = [](Bytes bytes) { return Step{bytes, true, true, {}}; };

    // In the "under 7 bytes" case, 4 bytes are a short read; the other 5 arrive with a whole reply
    // as 14 bytes, which fail as one; the quiet tick then asks, and the last tick reads the
    // answer.
    const std::vector<Case> cases = {
        {"first tick after the open", {firstTick}},
        {"silent sensor", {firstTick, quiet, quiet, quiet}},
        {"one reply per tick", {firstTick, good(r535, 535), good(r4000, 4000)}},
        {"reply split under 7 bytes",
         {firstTick, shortRead(Part(r535, 0, 4)), bad(Join(Part(r535, 4, 9), r4000)), quiet,
          good(r4000, 4000)}},
        {"7 of 9 bytes",
         {firstTick, bad(Part(r535, 0, 7)), shortRead(Part(r535, 7, 9)), good(r4000, 4000)}},
        {"8 of 9 bytes",
         {firstTick, bad(Part(r535, 0, 8)), shortRead(Part(r535, 8, 9)), good(r4000, 4000)}},
        {"two replies read together", {firstTick, bad(Join(r535, r4000)), quiet, good(r535, 535)}},
        {"garbage before a reply", {firstTick, bad(Join({0x55}, r535)), quiet, good(r535, 535)}},
        {"garbage after a reply", {firstTick, bad(Join(r535, {0xAA})), quiet, good(r535, 535)}},
        {"exception reply", {firstTick, shortRead(WithCheck({0x01, 0x83, 0x02})), good(r535, 535)}},
    };
    // Each case gets a fresh peer and rig, so no bytes or counts carry over between cases.
    for (const Case& c : cases) {
        peers::RawPeer line;
        CycleRig rig(protocol::SensorType::Distance);
        rig.open(line.devicePath());
        std::size_t requestsBefore = 0;
        std::vector<float> shown;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            const std::string where = std::string(c.name) + ", tick " + std::to_string(i + 1) +
                                      ", bytes" + Show(step.arriving);
            if (!step.arriving.empty()) {
                const std::size_t before = line.queuedAtPort();
                line.send(step.arriving);
                ASSERT_TRUE(line.waitUntilQueued(before + step.arriving.size())) << where;
            }
            const std::size_t pausesBefore = rig.pauses.size();
            const std::size_t readingsBefore = rig.window.log.values.size();
            rig.cycle.tick();

            const std::size_t expectedRequests = requestsBefore + (step.requestSent ? 1 : 0);
            // Waits for at least the expected total, then checks that it is exact; an unexpected
            // request shows up as extra bytes.
            ASSERT_TRUE(line.waitForReceived(expectedRequests * Request.size())) << where;
            const Bytes received = line.received();
            EXPECT_EQ(received.size(), expectedRequests * Request.size())
                << where << ": request expected " << step.requestSent << ", line got"
                << Show(received);
            // Takes the count from what actually arrived, so one wrong step does not shift every
            // later expectation.
            requestsBefore = received.size() / Request.size();

            EXPECT_EQ(rig.pauses.size() - pausesBefore, step.paused ? 1u : 0u) << where;
            if (step.paused && !rig.pauses.empty()) {
                // Every pause asked for is 25 ms.
                EXPECT_EQ(rig.pauses.back(), 25ms) << where;
            }

            const std::vector<float>& logged = rig.window.log.values;
            if (step.shown) {
                ASSERT_EQ(logged.size(), readingsBefore + 1) << where;
                EXPECT_EQ(logged.back(), *step.shown) << where;
                EXPECT_EQ(rig.window.readout1.values.back(), *step.shown) << where;
                // The point's x equals the number of readings logged before it, because only a
                // shown reading advances the counter.
                EXPECT_EQ(rig.window.chart.points.back(),
                          (Point{0, static_cast<double>(readingsBefore), *step.shown}))
                    << where;
            } else {
                EXPECT_EQ(logged.size(), readingsBefore) << where << ": nothing to show";
            }
            // No tick leaves bytes at the port, whether it used them or threw them away.
            EXPECT_EQ(line.queuedAtPort(), 0u) << where << ": every byte is used up";
        }
        Bytes expectedLine;
        for (std::size_t i = 0; i < requestsBefore; ++i)
            expectedLine = Join(expectedLine, Request);
        EXPECT_EQ(line.received(), expectedLine) << c.name << ": only whole requests";
        // The counter advances once per logged reading, never on a failed or short tick.
        EXPECT_EQ(rig.state.SampleCounter, rig.window.log.values.size()) << c.name;
        // For the distance sensor the second readout still gets a value with every first value,
        // while chart channel 1 stays empty.
        EXPECT_TRUE(rig.window.readout2.values.size() == rig.window.readout1.values.size())
            << c.name << ": the hidden readout receives value2 too";
        EXPECT_TRUE(rig.window.chart.channel(1).empty()) << c.name;
    }
}

// Temperature sensor: tenths of a degree; a second value at -200 °C or below hides
// the second readout, and only a complete reply may change its visibility.
TEST(AcquisitionCycleTemperature, SecondReadoutAndChannel) {
    struct Case {
        const char* name;
        Bytes reply;
        std::optional<bool> visible; // nullopt: left as it was
        std::optional<float> value2OnChannel1;
        float value1, value2;
    };
    // -2000 and -1999 tenths, as the sensor sends them (65535 - 2000, 65535 - 1999).
    const std::uint16_t minus200 = 63535, minus199_9 = 63536;
    // Frames that pass the check but are shorter than a full reply. The expected second value is
    // whatever DecodeReply makes of them, and neither visibility nor channel 1 changes.
    const Bytes sevenBytes = WithCheck({0x01, 0x03, 0x02, 0x00, 0xEB});
    const Bytes eightBytes = WithCheck({0x01, 0x03, 0x04, 0x00, 0xEB, 0x00});
    const std::vector<Case> cases = {
        {"value2 -200.0", Reply(235, minus200), false, -200.0f, 23.5f, -200.0f},
        {"value2 -199.9", Reply(235, minus199_9), true, -199.9f, 23.5f, -199.9f},
        {"value2 25.0", Reply(235, 250), true, 25.0f, 23.5f, 25.0f},
        {"7 bytes passing the check", sevenBytes, std::nullopt, std::nullopt, 23.5f,
         protocol::DecodeReply(sevenBytes, protocol::SensorType::Temperature).reply.value2},
        {"8 bytes passing the check", eightBytes, std::nullopt, std::nullopt, 23.5f,
         protocol::DecodeReply(eightBytes, protocol::SensorType::Temperature).reply.value2},
    };
    for (const Case& c : cases) {
        peers::RawPeer line;
        CycleRig rig(protocol::SensorType::Temperature);
        // Starting at 7 shows that the reading's sample number and the chart's x both come from
        // the counter.
        rig.state.SampleCounter = 7;
        rig.open(line.devicePath());
        line.send(c.reply);
        ASSERT_TRUE(line.waitUntilQueued(c.reply.size())) << c.name;
        rig.cycle.tick();

        const RecordingWindow& w = rig.window;
        // nullopt means that setVisible was never called.
        EXPECT_EQ(w.readout2.visible, c.visible) << c.name;
        EXPECT_EQ(w.readout1.values, std::vector<double>{c.value1}) << c.name;
        EXPECT_EQ(w.readout2.values, std::vector<double>{c.value2}) << c.name;
        EXPECT_EQ(w.chart.channel(0), (std::vector<Point>{{0, 7, c.value1}})) << c.name;
        std::vector<Point> channel1;
        if (c.value2OnChannel1) channel1.push_back({1, 7, *c.value2OnChannel1});
        EXPECT_EQ(w.chart.channel(1), channel1) << c.name;
        EXPECT_EQ(w.log.values, std::vector<float>{c.value1})
            << c.name << ": value2 is never logged";
        EXPECT_EQ(rig.state.SampleCounter, 8u) << c.name;
        // What a publisher is handed: the same reading, its second value only where shown.
        ASSERT_EQ(w.log.readings.size(), 1u) << c.name;
        const Reading& kept = w.log.readings[0];
        EXPECT_EQ(kept.sample, 7u) << c.name;
        // A fresh rig's clock gives the first reading 1000 ms and the 3600 s offset.
        EXPECT_EQ(kept.taken.msSinceEpoch, 1'000) << c.name;
        EXPECT_EQ(kept.taken.utcOffsetSeconds, 3600) << c.name;
        // The publisher gets value2 only when this reply made the second readout visible.
        EXPECT_EQ(kept.shownSecondValue(), c.visible == true ? c.value2OnChannel1 : std::nullopt)
            << c.name;
    }
}

TEST_F(RawLineTest, AHangUpFailsTheTickAndLaterTicksStillRun) {
    // The first tick sends the request; the second reads its reply and logs one reading.
    rig.cycle.tick();
    deliver(Reply(535));
    rig.cycle.tick();
    ASSERT_EQ(rig.window.log.values.size(), 1u);

    // After the peer hangs up, every tick throws a read error instead of going quiet, and nothing
    // more is logged or counted.
    peer.hangUp();
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            rig.cycle.tick();
            ADD_FAILURE() << "tick " << attempt << " after the hang-up did not fail";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).rfind("Unable to read from port. (error ", 0), 0u)
                << error.what();
        }
    }
    EXPECT_EQ(rig.window.log.values.size(), 1u);
    EXPECT_EQ(rig.state.SampleCounter, 1u);

    // Once the port is closed, ticks go back to doing nothing, without error.
    rig.port.ClosePort();
    EXPECT_NO_THROW(rig.cycle.tick());
}

TEST_F(RawLineTest, SimulationLeavesAnOpenPortAlone) {
    // A tick on the open port sends a request and pauses before simulation is switched on.
    rig.cycle.tick();
    ASSERT_TRUE(peer.waitForReceived(Request.size()));
    deliver(Reply(535));
    rig.state.SimulationMode = true;
    rig.cycle.tick();
    rig.cycle.tick();

    EXPECT_EQ(rig.window.log.values, (std::vector<float>{20.1f, 28.1f}));
    // The reply is still queued and no second request arrives within 200 ms, so simulation ticks
    // neither read nor write the open port.
    EXPECT_EQ(peer.queuedAtPort(), Reply(535).size()) << "the port was read";
    EXPECT_FALSE(peer.waitForReceived(Request.size() + 1, std::chrono::milliseconds(200)))
        << "the port was written";
    EXPECT_TRUE(rig.pauses.size() == 1u);
}

TEST_F(RawLineTest, AFullChartChannelEndsTheTickBeforeCounterLogAndRequest) {
    // Channel 0 takes one point, so the first reply fills it and the second fails.
    rig.window.chart.capacity = 1;
    rig.cycle.tick();
    deliver(Reply(535));
    rig.cycle.tick();
    // The tick that shows 535 also sends the second request.
    ASSERT_TRUE(peer.waitForReceived(2 * Request.size()));

    deliver(Reply(4000));
    try {
        rig.cycle.tick();
        ADD_FAILURE() << "a full channel did not fail the tick";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Exceed Maximum List Size");
    }
    // The readout is set before the chart throws. The counter and the log stay at the first
    // reading, and no third request goes out.
    EXPECT_EQ(rig.window.readout1.values.back(), 4000.0) << "the readouts come first";
    EXPECT_EQ(rig.state.SampleCounter, 1u);
    EXPECT_EQ(rig.window.log.values.size(), 1u);
    EXPECT_EQ(requests(), 2u) << "no request after the failed point";

    rig.cycle.tick(); // the next tick starts afresh: nothing came, so it asks again
    ASSERT_TRUE(peer.waitForReceived(3 * Request.size()));
    EXPECT_EQ(requests(), 3u);
}

// A real Modbus slave: register values through the whole chain.
TEST(AcquisitionCycleModbus, RegistersReachReadoutChartAndLog) {
    peers::ModbusSlavePeer sensor;
    CycleRig rig(protocol::SensorType::Distance);
    rig.open(sensor.devicePath());

    // The expected values show how distance registers decode: 0xFFFF gives 0, 0xEA61 (60001) gives
    // 60001 - 65535 = -5534, and 0xEA60 (60000) stays 60000.
    const std::vector<std::uint16_t> registers = {535, 4000, 0xFFFF, 0xEA61, 0xEA60};
    const std::vector<float> expected = {535, 4000, 0, -5534, 60000};

    // The peer answers each request with the registers set at that moment.
    sensor.setRegisters(registers[0], 0);
    rig.cycle.tick();
    EXPECT_TRUE(rig.window.readout1.values.empty()) << "the first tick shows nothing";
    ASSERT_TRUE(sensor.waitForRequests(1));
    EXPECT_EQ(sensor.requestCount(), 1u) << "the first tick sends one request";

    for (std::size_t i = 0; i < registers.size(); ++i) {
        // The reply to the last tick's request is on its way; the next one carries the
        // next value.
        if (i + 1 < registers.size()) sensor.setRegisters(registers[i + 1], 0);
        // Waits for the whole nine-byte reply before the tick, so each tick reads exactly one
        // reply.
        ASSERT_TRUE(sensor.waitUntilQueued(9)) << "reply " << i + 1 << " reached the port";
        rig.cycle.tick();
        ASSERT_TRUE(sensor.waitForRequests(i + 2)) << "tick " << i + 2;
        EXPECT_EQ(sensor.requestCount(), i + 2) << "one request per tick";
    }
    // The reply to the last request is never read.
    std::vector<double> shown(expected.begin(), expected.end());
    std::vector<Point> points;
    for (std::size_t i = 0; i < expected.size(); ++i)
        points.push_back({0, static_cast<double>(i), expected[i]});
    EXPECT_EQ(rig.window.readout1.values, shown) << "got" << Show(rig.window.readout1.values);
    EXPECT_EQ(rig.window.chart.points, points);
    EXPECT_EQ(rig.window.log.values, expected) << "got" << Show(rig.window.log.values);
    // Only the first tick paused, because nothing was yet waiting at the port.
    EXPECT_TRUE(rig.pauses.size() == 1u) << "only the first tick found nothing";
}
