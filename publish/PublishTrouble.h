#pragma once

#include "publish/BrokerAddress.h"

#include <cstddef>
#include <cstdint>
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

// What is known of a failed connection attempt.
struct AttemptFailure {
    int result = 0;           // libmosquitto's code for the call that failed
    int systemError = 0;      // the system's error for the connection (errno)
    int connackCode = -1;     // the broker's answer to CONNECT; -1 when none came
    std::string tlsReason;    // why the TLS handshake failed, as OpenSSL tells it
    std::string lookupReason; // why the host name was not found, as the resolver tells it
    bool timedOut = false;    // no answer within the publisher's connect timeout
};

ConnectionFailure DescribeConnectionFailure(const AttemptFailure& attempt);

// The message for the operator: what happened, and what happens to the readings meanwhile.
// For Dropping, `reason` is the queue's limit.
std::string TroubleText(TroubleKind kind, const BrokerAddress& broker, const std::string& reason);

// Said when the publisher stops: how many readings a full queue dropped over the whole run, and
// how many were still unacknowledged at the end. Empty when both are 0.
std::string LossText(const BrokerAddress& broker, std::uint64_t dropped, std::size_t unsent);

} // namespace publish
