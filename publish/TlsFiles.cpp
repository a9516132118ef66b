#include "publish/TlsFiles.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace publish {
namespace {

struct BioClose {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Bio = std::unique_ptr<BIO, BioClose>;
using Certificate = std::unique_ptr<X509, X509Free>;
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

[[noreturn]] void Refuse(const char* what, const std::string& path, const std::string& why) {
    ERR_clear_error();
    throw std::invalid_argument(std::string("MQTT ") + what + " '" + path + "' " + why);
}

// Never asks for a passphrase: with no one at a terminal, an encrypted key cannot be used.
int NoPassphrase(char*, int, int, void*) {
    return -1;
}

Bio Open(const char* what, const std::string& path) {
    Bio bio(BIO_new_file(path.c_str(), "r"));
    if (!bio) Refuse(what, path, "cannot be read");
    return bio;
}

Certificate FirstCertificate(const char* what, const std::string& path) {
    const Bio bio = Open(what, path);
    Certificate certificate(PEM_read_bio_X509(bio.get(), nullptr, NoPassphrase, nullptr));
    if (!certificate) Refuse(what, path, "holds no PEM certificate");
    return certificate;
}

} // namespace

void CheckTlsFiles(const TlsFiles& files) {
    if (!files.caFile.empty()) FirstCertificate("CA file", files.caFile);
    if (files.certFile.empty() != files.keyFile.empty())
        throw std::invalid_argument(
            "MQTT: a client certificate and its key go together (--mqtt-cert and --mqtt-key)");
    if (files.certFile.empty()) return;
    const Certificate certificate = FirstCertificate("certificate file", files.certFile);
    const Bio bio = Open("key file", files.keyFile);
    const Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr));
    if (!key) Refuse("key file", files.keyFile, "holds no PEM private key that is not encrypted");
    if (X509_check_private_key(certificate.get(), key.get()) != 1)
        Refuse("key file", files.keyFile,
               "is not the key of the certificate '" + files.certFile + "'");
}

} // namespace publish
