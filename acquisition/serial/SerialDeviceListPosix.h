#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The serial devices present under `deviceRoot`, named the way an operator types them into the port
// field: COMn for an on-board UART that answers (ttyS(n-1)), ttyUSBn and ttyACMn as they are, and
// the full path of every stable name in serial/by-id. On-board UARTs that are only placeholders
// (the kernel keeps several ttyS nodes without hardware behind them) are left out.
//
// Whether a UART stands behind a ttyS node is read from the kernel's tty class folder (its `type`
// is 0 when there is none), so no port is opened: opening a serial port raises its DTR and RTS
// lines, which a device on the other end may take as a reset. Only where that folder does not
// describe the node is the node opened briefly (non-blocking, nothing written) and asked.
//
// A missing or unreadable root gives an empty list. Both roots are parameters so that a test can
// use folders of its own; the names returned still mean devices in /dev. SerialDeviceNames()
// without arguments lists /dev with /sys/class/tty.
std::vector<std::string> SerialDeviceNames(const std::filesystem::path& deviceRoot,
                                           const std::filesystem::path& ttyClassRoot);
