#pragma once

#include "tests/publish/BrokerProcess.h"
#include "tests/publish/TempFolder.h"

#include <string>

namespace publish_test {

// Made with the openssl command for one test: a CA, a broker certificate it signed for
// 127.0.0.1 and localhost, and a second CA that signed nothing the broker has.
class TestCertificates {
public:
    TestCertificates();

    TlsFiles broker() const;
    // The same CA's certificate for a broker with another name (other.example), none of the
    // names a test connects to.
    TlsFiles brokerForAnotherHost() const;
    // A client certificate the CA signed, and its key.
    std::string clientCertFile() const { return folder_.file("client.crt"); }
    std::string clientKeyFile() const { return folder_.file("client.key"); }
    std::string otherCaFile() const { return folder_.file("other-ca.crt"); }
    // A folder holding the broker's CA under its hash, as OpenSSL looks CAs up in a folder.
    std::string hashedCaFolder() const { return folder_.file("cas"); }

private:
    void makeCa(const std::string& name) const;
    void makeSigned(const std::string& name, const std::string& extensions) const;
    TempFolder folder_;
};

} // namespace publish_test
