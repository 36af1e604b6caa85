#pragma once

#include <filesystem>

namespace lmtest {

// The private folder made for this test process; HOME and the XDG folders point inside it.
const std::filesystem::path &testRoot();

// A fresh, empty folder below testRoot(); each call gives a new one.
std::filesystem::path makeTempDir(const char *prefix = "t");

// Gives the test process its own HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME and
// XDG_DOCUMENTS_DIR below a new temporary folder. Called by the test mains before anything else.
void setUpTestEnvironment();

// Sets every environment variable back after each test to what it was before it. Called by the
// test mains after GoogleTest is initialised.
void restoreEnvironmentAfterEachTest();

} // namespace lmtest
