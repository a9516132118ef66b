#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The serial ports listed under a registry key laid out as HARDWARE\DEVICEMAP\SERIALCOMM: one value
// per port, named for the driver's device, whose data is the port's name (COM3, CNCA0). Serial
// drivers list a port there while its device is present, so nothing is opened to find them.
// Named as the operator types them: COMn in the order of n, then the others by name; each once.
// A missing key gives an empty list.
//
// The key is a parameter so that a test can use a key of its own; SerialDeviceNames() without
// arguments reads HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM.
std::vector<std::string> SerialDeviceNames(HKEY root, const std::wstring& keyPath);
