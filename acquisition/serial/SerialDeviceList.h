#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The serial devices present under `deviceRoot`, named the way an operator types them into the port
// field: COMn for an on-board UART that answers (ttyS(n-1)), ttyUSBn and ttyACMn as they are, and
// the full path of every stable name in serial/by-id. On-board UARTs that are only placeholders
// (the kernel keeps several ttyS nodes without hardware behind them) are left out.
//
// Opens each ttyS node briefly (non-blocking, nothing written) to ask whether it answers. A missing
// or unreadable root gives an empty list. The root is a parameter so that a test can use a folder
// of its own; the names returned still mean devices in /dev.
std::vector<std::string> SerialDeviceNames(const std::filesystem::path& deviceRoot = "/dev");
