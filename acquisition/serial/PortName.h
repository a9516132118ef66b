#pragma once

#include <string>

// The device a typed port name stands for on this system.
//
// Windows names carry over so that an operator's habits and the default "COM1" keep working: COMn
// (upper case, decimal n >= 1 without leading zeros) is the n-th on-board UART, /dev/ttyS(n-1). A
// name with a "/" in it is a path and is used as it is; any other name is a device in /dev
// (ttyUSB0, ttyACM0). "COM0" is not special here: it means simulated readings, and the caller never
// asks for a device by that name.
std::string DevicePathForPortName(const std::string& portName);
