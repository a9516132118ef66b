#pragma once

#include <optional>

namespace publish {

// Whether the TCP connection of a socket that is connecting has already failed. libmosquitto
// misses a failure that comes before its TLS handshake starts (the system CAs take a while to
// load, and a refusal from this machine or the next one comes sooner): the handshake then takes
// the error for a pause and is retried at full speed until the attempt times out.
//
// Returns the system's error for the connection when it is still there, 0 when the connection
// is closed but its error was already taken by a read or write, nullopt while it is connecting
// or connected (or `socket` is not one).
std::optional<int> FailedConnection(int socket);

// An errno that says why a connection failed (refused, no route, ...), not a later symptom.
bool IsConnectionError(int error);

} // namespace publish
