#pragma once

#include "acquisition/serial/SerialLinePort.h"

// The serial port facility on a POSIX terminal device, at 9600 bit/s, 8 data bits, no parity, one
// stop bit, no flow control, raw, with DTR and RTS held inactive.
//
// Exclusive: a device that another descriptor holds locked (flock) or in exclusive mode (TIOCEXCL)
// does not open, also for root, and while this port is open it holds both. A name that turns out
// not to be a terminal (a regular file, say) fails at the line settings and is never written.
//
// TryReopen asks stat which device node the name leads to: a node made anew (a re-plugged
// adapter, a new pseudo-terminal behind the same link) counts as a device come back, even where
// the kernel reuses its number.
class PosixSerialPort final : public SerialLinePort {
public:
    PosixSerialPort();
};
