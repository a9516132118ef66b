#pragma once

#include "acquisition/serial/SerialPort.h"

#include <memory>

// The serial port facility of the system the program runs on: PosixSerialPort or
// Win32SerialPort. Each platform's port file defines this; the build picks the file.
std::unique_ptr<SerialPort> MakeSystemSerialPort();
