#pragma once

#include <string>

// The device a typed port name stands for on this system. One definition per platform:
// PortNamePosix.cpp and PortNameWin32.cpp. "COM0" is not special here: it means simulated
// readings, and the caller never asks for a device by that name.
//
// POSIX: Windows names carry over so that an operator's habits and the default "COM1" keep
// working: COMn (upper case, decimal n >= 1 without leading zeros) is the n-th on-board UART,
// /dev/ttyS(n-1). A name with a "/" in it is a path and is used as it is; any other name is a
// device in /dev (ttyUSB0, ttyACM0).
//
// Windows: every name is a device in the Win32 device namespace, "\\.\" followed by the name, so
// that COM10 and above open as well as COM1 to COM9, and so do devices that are not called COMn
// (the CNCA0 of a virtual port pair). A name typed with that prefix already is used as it is.
std::string DevicePathForPortName(const std::string& portName);
