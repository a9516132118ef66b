#pragma once

#include "acquisition/serial/SerialLinePort.h"

// The serial port facility on a Win32 communications device, at 9600 bit/s, 8 data bits, no
// parity, one stop bit, no flow control, binary, with DTR and RTS held inactive, driver queues of
// 2048 bytes each way and driver timeouts of 1 ms.
//
// Exclusive: the device is opened unshared, so a port that another program holds does not open,
// and no other program opens this one while it is open (Windows itself refuses them). A name that
// turns out not to be a communications device (a volume, a file) fails at the line settings and
// is never written.
//
// Transfers are overlapped and each one is waited for, within the call's 500 ms, before the call
// returns: nothing is left running between calls, so there is no background work for ClosePort to
// end.
//
// TryReopen asks the system's device map (QueryDosDevice), which touches no device. A device that
// this port was closed on is opened again only after the map has lost it and listed it anew, and
// then only once.
class Win32SerialPort final : public SerialLinePort {
public:
    Win32SerialPort();
};
