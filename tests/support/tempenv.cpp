/*
 * Gives each test process one private root folder made with mkdtemp, points HOME and the XDG
 * folders inside it, and removes the root at exit unless LM_KEEP_TEST_DIRS is set. makeTempDir
 * hands out numbered subfolders of that root, so setUpTestEnvironment must run first; before it,
 * g_root is empty and folders would land below the working directory. A GoogleTest listener
 * snapshots the whole environment when each test starts and puts it back when the test ends.
 */
#include "tempenv.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace lmtest {

namespace {
fs::path g_root;

// Does nothing when the root was never created.
void removeRoot()
{
    if (g_root.empty() || std::getenv("LM_KEEP_TEST_DIRS"))
        return;
    std::error_code ec;
    fs::remove_all(g_root, ec);
}

std::map<std::string, std::string> environmentNow()
{
    std::map<std::string, std::string> vars;
    // Entries without '=' are skipped. The value is everything after the first '=', so values that
    // contain '=' stay whole.
    for (char **e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return vars;
}

// Puts the environment back as it was before each test, so a test that sets or clears a variable
// leaves nothing behind for the next test of the same process (a --gtest_filter run of several).
class EnvironmentRestorer : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { saved_ = environmentNow(); }
    // First unsets the variables the test added, then resets every saved one, which brings back
    // both changed and removed variables.
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (const auto &[name, value] : environmentNow())
            if (!saved_.count(name))
                unsetenv(name.c_str());
        for (const auto &[name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::map<std::string, std::string> saved_;
};
} // namespace

const fs::path &testRoot() { return g_root; }

fs::path makeTempDir(const char *prefix)
{
    // One counter for all prefixes, so successive calls give names such as "up-0" then "locale-1",
    // never the same folder twice.
    static std::atomic<int> counter{0};
    fs::path dir = g_root / (std::string(prefix) + "-" + std::to_string(counter++));
    fs::create_directories(dir);
    return dir;
}

void setUpTestEnvironment()
{
    std::string tmpl = (fs::temp_directory_path() / "lmtest-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; without a private root no test can run, so failure
    // aborts.
    if (!mkdtemp(tmpl.data()))
        std::abort();
    g_root = tmpl;
    const fs::path home = g_root / "home";
    const struct { const char *name; fs::path value; } vars[] = {
        {"HOME", home},
        {"XDG_DATA_HOME", home / ".local/share"},
        {"XDG_CONFIG_HOME", home / ".config"},
        {"XDG_CACHE_HOME", home / ".cache"},
        {"XDG_DOCUMENTS_DIR", home / "Documents"},
    };
    for (const auto &v : vars) {
        fs::create_directories(v.value);
        setenv(v.name, v.value.c_str(), 1);
    }
    std::atexit(removeRoot);
}

void restoreEnvironmentAfterEachTest()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new EnvironmentRestorer);
}

} // namespace lmtest
