#pragma once

// A data folder, library database and Windows folder of the test's own, and component records.

#include "db/dbutil.h"
#include "download/moduleutil.h"
#include "tempenv.h"
#include "utils/apppaths.h"

#include <filesystem>
#include <optional>
#include <string>

namespace lmtest {

// Returns the new root: data folder "data" (with "tmp" and "lumora.db"), Windows folder "windows".
inline std::filesystem::path makeDownloadEnv()
{
    const auto root = makeTempDir();
    setDataFolderPaths((root / "data").string());
    std::filesystem::create_directories(tmpFolderPath);
    DbUtil::setDbPath((root / "data/lumora.db").string());
    if (!DbUtil::init())
        return {};
    setenv("LM_WINDOWS_DIR", (root / "windows").c_str(), 1);
    ModuleUtil::loadInstalled(); // the new data folder's record: nothing installed yet
    return root;
}

inline dadezo::ModuleInfo module(int64_t id, std::string name, std::optional<std::string> regName = {},
                                 std::optional<std::string> exeName = {}, std::string url = {})
{
    dadezo::ModuleInfo m;
    m.id = id;
    m.name = std::move(name);
    m.reg_name = std::move(regName);
    m.exe_name = std::move(exeName);
    m.url = url.empty() ? "http://m/" + m.name + ".exe" : url;
    return m;
}

} // namespace lmtest
