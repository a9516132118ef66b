#include "tests/publish/TestCertificates.h"

#include "tests/publish/ChildProcess.h"

#include <filesystem>
#include <fstream>

namespace publish_test {

void TestCertificates::makeCa(const std::string& name) const {
    RunToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
              "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
              "/CN=" + name + " for the publish tests", "-keyout", folder_.file(name + ".key"),
              "-out", folder_.file(name + ".crt")},
             folder_.file("openssl.log"));
}

// A key and a certificate for it, signed by "ca", with the given X.509 extensions.
void TestCertificates::makeSigned(const std::string& name, const std::string& extensions) const {
    {
        std::ofstream file(folder_.file(name + ".ext"));
        file << extensions;
    }
    RunToEnd({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
              "-nodes", "-subj", "/CN=" + name, "-keyout", folder_.file(name + ".key"), "-out",
              folder_.file(name + ".csr")},
             folder_.file("openssl.log"));
    RunToEnd({"openssl", "x509", "-req", "-in", folder_.file(name + ".csr"), "-CA",
              folder_.file("ca.crt"), "-CAkey", folder_.file("ca.key"), "-CAcreateserial", "-days",
              "2", "-extfile", folder_.file(name + ".ext"), "-out", folder_.file(name + ".crt")},
             folder_.file("openssl.log"));
}

TestCertificates::TestCertificates() {
    makeCa("ca");
    makeCa("other-ca");
    const std::string server = "basicConstraints=CA:FALSE\n"
                               "keyUsage=digitalSignature,keyEncipherment\n"
                               "extendedKeyUsage=serverAuth\n";
    makeSigned("broker", server + "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    makeSigned("elsewhere", server + "subjectAltName=DNS:other.example\n");
    makeSigned("client", "basicConstraints=CA:FALSE\n"
                         "keyUsage=digitalSignature\n"
                         "extendedKeyUsage=clientAuth\n");
    std::filesystem::create_directory(hashedCaFolder());
    std::filesystem::copy_file(folder_.file("ca.crt"), hashedCaFolder() + "/ca.crt");
    RunToEnd({"openssl", "rehash", hashedCaFolder()}, folder_.file("openssl.log"));
}

TlsFiles TestCertificates::broker() const {
    return {folder_.file("ca.crt"), folder_.file("broker.crt"), folder_.file("broker.key")};
}

TlsFiles TestCertificates::brokerForAnotherHost() const {
    return {folder_.file("ca.crt"), folder_.file("elsewhere.crt"), folder_.file("elsewhere.key")};
}

} // namespace publish_test
