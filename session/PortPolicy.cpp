/*
 * Turns an open failure into one line and opens a port for an unattended run: the simulation name
 * switches to simulated readings, and any other name is opened, leaving the port waiting for its
 * device if that fails.
 */
#include "session/PortPolicy.h"

#include "acquisition/serial/SerialPort.h"

std::string PortOpenFailureLine(const std::exception& failure) {
    std::string line = std::string(kPortOpenFailedMessage) + ": " + failure.what();
    // Only a PortOpenFailed adds its detail in parentheses.
    if (const auto* refused = dynamic_cast<const PortOpenFailed*>(&failure))
        line += " (" + refused->detail() + ")";
    return line;
}

std::optional<std::string> OpenUnattended(ReconnectingPort& port, ProgramState& state,
                                          const std::string& name) {
    if (IsSimulationPort(name)) {
        state.SimulationMode = true;
        return std::nullopt;
    }
    port.SetDeviceName(name);
    try {
        port.OpenPort();
        return std::nullopt;
    } catch (const std::exception& failure) {
        port.waitForDevice();
        return PortOpenFailureLine(failure);
    }
}
