#pragma once

#include <string>

namespace publish {

// The files of a TLS connection to the broker; an empty name is a file not given.
struct TlsFiles {
    std::string caFile;   // CA certificates (PEM) the broker is verified against
    std::string certFile; // this tool's certificate (PEM), for brokers that require one
    std::string keyFile;  // its private key (PEM, not encrypted)
};

// Loads each file given as OpenSSL will at every connection, so that a file that can never work
// stops the start instead of failing each attempt later. Throws std::invalid_argument naming
// the file and what is wrong: it cannot be read, holds no PEM certificate, holds no key (or an
// encrypted one), or the key does not belong to the certificate. A certificate needs its key and
// a key its certificate.
void CheckTlsFiles(const TlsFiles& files);

} // namespace publish
