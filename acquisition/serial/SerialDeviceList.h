#pragma once

#include <string>
#include <vector>

// The serial ports present on this system, named the way an operator types them into the port
// field, in the order they are offered for completion. Finding them never opens a port: opening
// one raises its DTR and RTS lines, which a device on the other end may take as a reset.
//
// One definition per platform: SerialDeviceListPosix.cpp (device nodes in /dev, see
// SerialDeviceListPosix.h) and SerialDeviceListWin32.cpp (the registry's list of serial ports,
// see SerialDeviceListWin32.h).
std::vector<std::string> SerialDeviceNames();
