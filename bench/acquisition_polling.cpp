// Polls a Modbus slave on a pseudo-terminal (or, with "tcp", a Modbus TCP gateway on loopback)
// with the real port button, timer and acquisition cycle, as the window does, and reports the
// readings per second and the CPU per tick.
// Usage: acquisition_polling [seconds=60] [period=0.02] [pty|tcp]
//
// A pseudo-terminal has no baud-rate delay, so this measures the program's own
// overhead; a 9600 bit/s line allows about 50 exchanges per second.

#include "acquisition/AcquisitionCycle.h"
#include "acquisition/AcquisitionTimer.h"
#include "session/PortButton.h"
#include "acquisition/PortByName.h"
#include "acquisition/SimulatedReading.h"
#include "acquisition/serial/PosixSerialPort.h"
#include "bench/CountingTargets.h"
#include "tests/peers/ModbusSlavePeer.h"
#include "tests/peers/ModbusTcpPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <ctime>
#include <cstdio>
#include <exception>
#include <string>

namespace {

struct CountingWindow : CountingTargets, PortButtonView {
    std::string caption;
    void setPortButtonCaption(const std::string& text) override { caption = text; }
    void showModalMessage(const std::string& text, const std::string& detail) override {
        std::fprintf(stderr, "%s %s\n", text.c_str(), detail.c_str());
    }
    void portOpened(const std::string&) override {}
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::stoi(argv[1]) : 60;
    const std::string period = argc > 2 ? argv[2] : "0.02";

    const bool overTcp = argc > 3 && std::string(argv[3]) == "tcp";
    peers::ModbusSlavePeer sensor;
    peers::ModbusTcpPeer gateway;
    sensor.setRegisters(535, 0);
    gateway.setRegisters(535, 0);
    const std::string portName = overTcp ? "tcp://127.0.0.1:" + std::to_string(gateway.port())
                                         : sensor.devicePath();

    ProgramState state;
    state.SensorKind = protocol::SensorType::Distance;
    CountingWindow window;
    PosixSerialPort serial;
    PortByName port(serial);
    AcquisitionTimer timer;
    SimulatedReading simulation(state, window.sinks());
    std::uint64_t ticks = 0, pauses = 0, errors = 0;
    AcquisitionCycle cycle(state, port, window.sinks(), simulation,
                           [&](std::chrono::milliseconds duration) {
                               ++pauses;
                               AcquisitionCycle::SleepThread(duration);
                           });
    QObject::connect(&timer, &AcquisitionTimer::tick, [&] {
        ++ticks;
        try {
            cycle.tick();
        } catch (const std::exception& error) {
            ++errors;
            std::fprintf(stderr, "tick failed: %s\n", error.what());
        }
    });

    PortButton button(state, port, timer, window);
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    button.click(portName, period, '.');
    if (!port.IsPortOpen()) return 1;
    QTimer::singleShot(seconds * 1000, &application, &QCoreApplication::quit);
    application.exec();
    const double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;
    const double cpu = static_cast<double>(std::clock()) / CLOCKS_PER_SEC - cpuBefore;

    const bool allRecorded =
        window.chart.points == state.SampleCounter && window.log.lines == state.SampleCounter;
    std::printf("%s, period %s s, %.1f s: %llu ticks, %llu readings (%.2f per second), %llu "
                "requests answered, %llu pauses, %llu errors, %.1f us CPU per tick (process); every "
                "reading plotted and logged: %s\n",
                overTcp ? "Modbus TCP" : "pty", period.c_str(), elapsed,
                static_cast<unsigned long long>(ticks),
                static_cast<unsigned long long>(state.SampleCounter),
                static_cast<double>(state.SampleCounter) / elapsed,
                static_cast<unsigned long long>(overTcp ? gateway.requestCount()
                                                        : sensor.requestCount()),
                static_cast<unsigned long long>(pauses), static_cast<unsigned long long>(errors),
                ticks ? 1e6 * cpu / static_cast<double>(ticks) : 0.0, allRecorded ? "yes" : "no");
    return allRecorded && errors == 0 ? 0 : 1;
}
