#pragma once

#include "publish/BrokerAddress.h"

#include <cstddef>
#include <string>

namespace publish {

// What can go wrong with publishing, each said once per stretch.
enum class TroubleKind {
    Unreachable,        // no connection: refused, no route, no such host, no answer in time
    CredentialsRefused, // the broker refused the user name or password
    Refused,            // the broker refused the connection for another reason
    Tls,                // the TLS handshake failed: most often, the broker's certificate
    Dropping,           // the queue is full and its oldest readings are being dropped
};
inline constexpr std::size_t kTroubleKinds = 5;

// Why a connection attempt failed, from what libmosquitto and the system said about it.
struct ConnectionFailure {
    TroubleKind kind;
    std::string reason;
};

// `result` is libmosquitto's code for the failed call, `systemError` the errno right after it,
// `connackCode` the broker's answer to CONNECT (-1 when none came), `libraryError` the last
// error libmosquitto logged (OpenSSL's reason for a failed handshake, for one).
ConnectionFailure DescribeConnectionFailure(int result, int systemError, int connackCode,
                                            const std::string& libraryError, bool timedOut);

// The message for the operator: what happened, and what happens to the readings meanwhile.
// For Dropping, `reason` is the queue's limit.
std::string TroubleText(TroubleKind kind, const BrokerAddress& broker, const std::string& reason);

} // namespace publish
