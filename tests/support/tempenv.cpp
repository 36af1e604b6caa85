#include "tempenv.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace lmtest {

namespace {
fs::path g_root;

void removeRoot()
{
    if (g_root.empty() || std::getenv("LM_KEEP_TEST_DIRS"))
        return;
    std::error_code ec;
    fs::remove_all(g_root, ec);
}
} // namespace

const fs::path &testRoot() { return g_root; }

fs::path makeTempDir(const char *prefix)
{
    static std::atomic<int> counter{0};
    fs::path dir = g_root / (std::string(prefix) + "-" + std::to_string(counter++));
    fs::create_directories(dir);
    return dir;
}

void setUpTestEnvironment()
{
    std::string tmpl = (fs::temp_directory_path() / "lmtest-XXXXXX").string();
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

} // namespace lmtest
