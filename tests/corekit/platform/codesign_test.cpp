/*
 * Checks that verifyCodeSignature accepts only an intact script signed under a trusted CA.
 * setTrustedCaFile chooses the extra CA file that is trusted for each case. The error string stays
 * empty exactly when the check passes.
 */
#include "corekit/platform/codesign.h"
#include "tempenv.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;
using corekit::platform::setTrustedCaFile;
using corekit::platform::verifyCodeSignature;

namespace {
const fs::path kData = fs::path(LM_TEST_DATA_DIR) / "codesign";
}

TEST(CodeSign, OnlyIntactSignaturesOfTrustedPublishersPass)
{
    // The same script, changed after signing.
    const fs::path tampered = lmtest::makeTempDir() / "tampered.ps1";
    {
        std::ifstream in(kData / "signed.ps1", std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        // Both strings are six bytes long, so the copy keeps its length and layout and differs
        // only in the signed content.
        bytes.replace(bytes.find("echo 0"), 6, "echo 7");
        std::ofstream(tampered, std::ios::binary) << bytes;
    }
    struct Case {
        fs::path file;
        bool trustTestCa;
        bool ok;
    } cases[] = {
        {kData / "signed.ps1", true, true},
        {kData / "signed.ps1", false, false}, // the test CA is not in the system's store
        {kData / "other-ca.ps1", true, false},
        {kData / "unsigned.ps1", true, false},
        {tampered, true, false},
        {kData / "missing.ps1", true, false},
    };
    for (const auto &c : cases) {
        // Pointing at a CA file that does not exist leaves only the system's own trust.
        setTrustedCaFile(c.trustTestCa ? kData / "test-ca.pem" : kData / "missing-ca.pem");
        std::string error;
        EXPECT_EQ(verifyCodeSignature(c.file, &error), c.ok) << c.file << " " << c.trustTestCa;
        // A failure must always come with a reason, and a pass must come with none.
        EXPECT_EQ(error.empty(), c.ok) << error;
    }
}
