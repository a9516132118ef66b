#pragma once

#include "acquisition/AcquisitionTimer.h"
#include "acquisition/ProgramState.h"
#include "acquisition/serial/SerialPort.h"
#include "session/PortPolicy.h"

#include <string>

// What the port button needs of the window: its caption, and a modal message that
// the window shows in whatever way it shows messages.
class PortButtonView {
public:
    virtual ~PortButtonView() = default;
    virtual void setPortButtonCaption(const std::string& caption) = 0;
    // Returns once the operator has dismissed the message. `detail`, where there is one,
    // says why in the operator's words.
    virtual void showModalMessage(const std::string& text, const std::string& detail) = 0;
    // A port opened by this name: worth offering again next time.
    virtual void portOpened(const std::string& name) = 0;
};

inline constexpr const char* kOpenPortCaption = "打开串口";
inline constexpr const char* kClosePortCaption = "关闭串口";

// The port button (Button2Click): switches to simulated readings for the port
// name "COM0", closes an open port, or opens the named one and starts polling.
class PortButton {
public:
    PortButton(ProgramState& state, SerialPort& port, AcquisitionTimer& timer,
               PortButtonView& view);

    // `portName` and `periodText` as typed (UTF-8); the period is in seconds, written
    // with the locale's `decimalSeparator`. Only a failure to start simulation
    // propagates (with its own text); a failed open is reported through the view.
    void click(const std::string& portName, const std::string& periodText, char decimalSeparator);

private:
    void startSimulation(const std::string& periodText, char decimalSeparator);
    void closePort();
    void openPort(const std::string& portName, const std::string& periodText,
                  char decimalSeparator);
    void abandonOpen(const std::string& detail);

    ProgramState& state_;
    SerialPort& port_;
    AcquisitionTimer& timer_;
    PortButtonView& view_;
};
