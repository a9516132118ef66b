#include "publish/TlsFiles.h"

#include "tests/publish/TestCertificates.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace {

TEST(TlsFiles, FilesThatCannotWorkAreRefusedNamingTheFileAndTheFault) {
    const publish_test::TestCertificates certificates;
    publish_test::TempFolder folder;
    const std::string notPem = folder.file("ca.der");
    std::ofstream(notPem) << "not a certificate\n";
    const std::string ca = certificates.broker().caFile;
    const std::string cert = certificates.clientCertFile();
    const std::string key = certificates.clientKeyFile();
    const std::string otherKey = certificates.broker().keyFile;

    EXPECT_NO_THROW(publish::CheckTlsFiles({ca, cert, key}));
    EXPECT_NO_THROW(publish::CheckTlsFiles({"", "", ""}));
    struct Case {
        publish::TlsFiles files;
        std::string saying;
    };
    const Case cases[] = {
        {{"/nonexistent/ca.crt", "", ""}, "CA file '/nonexistent/ca.crt' cannot be read"},
        {{notPem, "", ""}, "CA file '" + notPem + "' holds no PEM certificate"},
        {{ca, notPem, key}, "certificate file '" + notPem + "' holds no PEM certificate"},
        {{ca, cert, notPem}, "key file '" + notPem + "' holds no PEM private key"},
        {{ca, cert, otherKey}, "is not the key of the certificate"},
        {{ca, cert, ""}, "go together"},
        {{ca, "", key}, "go together"},
    };
    for (const Case& row : cases) {
        try {
            publish::CheckTlsFiles(row.files);
            ADD_FAILURE() << "accepted: " << row.saying;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(row.saying), std::string::npos)
                << error.what();
        }
    }
}

} // namespace
