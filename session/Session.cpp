#include "session/Session.h"

Session::Session(ProgramState& state, SerialPort& serial, std::vector<ReadingSink*> shown,
                 ReadingSink& log, MomentSource now)
    : portByName_(serial), port_(portByName_), simulation_(state, sinks(shown, log, now)),
      cycle_(state, port_, sinks(shown, log, now), simulation_) {}

Session::~Session() = default;

ReadingSinks Session::sinks(std::vector<ReadingSink*> shown, ReadingSink& log, MomentSource now) {
    // The broker hears of a reading after the log has it, so nothing is published that the log
    // does not hold.
    return {std::move(shown), {&log, &publishSink_}, std::move(now)};
}

void Session::publishTo(std::unique_ptr<publish::Publisher> publisher) {
    publisher_ = std::move(publisher);
    publishSink_.publishTo(publisher_.get());
}
