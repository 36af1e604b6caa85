/*
 * Checks that freeDiskSpace gives a value no larger than the capacity for an existing folder, and
 * nothing for a missing one.
 */
#include "corekit/platform/diskspace.h"

#include "tempenv.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace corekit::platform;

TEST(DiskSpace, AnswersForAnExistingFolderOnly)
{
    const fs::path dir = lmtest::makeTempDir("space");
    const auto free = freeDiskSpace(dir);
    ASSERT_TRUE(free.has_value());
    EXPECT_LE(*free, fs::space(dir).capacity);
    EXPECT_FALSE(freeDiskSpace(dir / "missing").has_value());
}
