#include "session/PortButton.h"

#include "acquisition/PeriodConversion.h"

#include <exception>

PortButton::PortButton(ProgramState& state, SerialPort& port, AcquisitionTimer& timer,
                       PortButtonView& view)
    : state_(state), port_(port), timer_(timer), view_(view) {}

void PortButton::click(const std::string& portName, const std::string& periodText,
                       char decimalSeparator) {
    if (IsSimulationPort(portName))
        startSimulation(periodText, decimalSeparator);
    else if (port_.IsPortOpen())
        closePort();
    else
        openPort(portName, periodText, decimalSeparator);
}

void PortButton::startSimulation(const std::string& periodText, char decimalSeparator) {
    // Not guarded: a bad period or a missing timer goes to the window's error box
    // with its own text. The port is not touched, open or not.
    state_.SimulationMode = true;
    timer_.setInterval(PeriodToInterval(periodText, decimalSeparator));
    timer_.setEnabled(true);
}

void PortButton::closePort() {
    port_.ClosePort();
    view_.setPortButtonCaption(kOpenPortCaption);
    // The timer keeps running: its ticks find the port closed and do nothing, and a
    // reopen with the same period keeps the rhythm.
}

void PortButton::openPort(const std::string& portName, const std::string& periodText,
                          char decimalSeparator) {
    try {
        port_.SetDeviceName(portName);
        port_.OpenPort();
        timer_.setInterval(PeriodToInterval(periodText, decimalSeparator));
        if (port_.IsPortOpen()) view_.setPortButtonCaption(kClosePortCaption);
        timer_.setEnabled(true);
    } catch (const PortOpenFailed& failed) {
        abandonOpen(failed.detail());
        return;
    } catch (const std::exception&) {
        abandonOpen({});
        return;
    }
    view_.portOpened(portName);
}

void PortButton::abandonOpen(const std::string& detail) {
    // Stopped first, so that no tick runs while the message waits for the operator.
    timer_.setEnabled(false);
    // A device opened before a later step failed is released again: the caption then
    // tells the truth, and the next press opens instead of silently closing.
    if (port_.IsPortOpen()) {
        try {
            port_.ClosePort();
        } catch (const std::exception&) {
            // The operator is told that the open failed, which covers this too.
        }
    }
    view_.showModalMessage(kPortOpenFailedMessage, detail);
    view_.setPortButtonCaption(kOpenPortCaption);
}
