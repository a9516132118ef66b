#include "acquisition/PortByName.h"

#include "acquisition/gateway/GatewayAddress.h"
#include "acquisition/gateway/GatewayPort.h"
#include "acquisition/serial/PortMessages.h"

void PortByName::SetDeviceName(const std::string& name) {
    if (IsPortOpen()) return;
    name_ = name;
    badName_.clear();
    try {
        if (const std::optional<GatewayAddress> gateway = ParseGatewayAddress(name)) {
            gateway_ = MakeGatewayPort(name, *gateway);
            current_ = gateway_.get();
            return;
        }
    } catch (const BadPortName& bad) {
        badName_ = bad.what();
    }
    gateway_.reset();
    current_ = &serial_;
    serial_.SetDeviceName(name);
}

void PortByName::OpenPort() {
    if (!badName_.empty() && !IsPortOpen()) throw PortOpenFailed(kCannotOpenText + name_, badName_);
    current_->OpenPort();
}
