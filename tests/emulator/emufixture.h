#pragma once

// Shared set-up of the adapter and launch tests: a private data folder and database, emulator
// rows, and the demo emulator copied into an install folder under the name a row expects.

#include "db/dbutil.h"
#include "db/rows.h"
#include "emulator/emulatorutil.h"
#include "tempenv.h"
#include "testfiles.h"
#include "utils/apppaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

class EmuFixture : public testing::Test {
protected:
    void SetUp() override
    {
        data = lmtest::makeTempDir("data");
        setDataFolderPaths(data.string());
        DbUtil::setDbPath((data / "lumora.db").string());
        ASSERT_TRUE(DbUtil::init());
        // The demo emulator shows no window here.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    static db::Emulator row(int emuType, const std::string &name, std::vector<std::string> executes = {"DemoEmu.exe"},
                            const std::string &param = "")
    {
        db::Emulator r;
        r.id = 9000 + emuType;
        r.name = name;
        r.emu_type = emuType;
        r.executes = std::move(executes);
        r.execute_param = param;
        r.installed = true;
        return r;
    }

    // Copies the demo emulator to relExe inside the row's install folder; gives its full path.
    static std::filesystem::path installDemo(const db::Emulator &r, const std::string &relExe = "DemoEmu.exe")
    {
        return copyDemo(std::filesystem::path(EmulatorUtil::getEmulatorDir(static_cast<int>(r.emu_type), r.name)) /
                        relExe);
    }

    static std::filesystem::path copyDemo(const std::filesystem::path &to)
    {
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(std::string(LM_BINARY_DIR) + "/bin/demo-emulator", to,
                                   std::filesystem::copy_options::overwrite_existing);
        return to;
    }

    // What the demo emulator at exe recorded about its last start.
    static nlohmann::json record(const std::filesystem::path &exe)
    {
        return nlohmann::json::parse(testfiles::read(exe.string() + ".record.json"), nullptr, false);
    }

    std::filesystem::path data;
};
