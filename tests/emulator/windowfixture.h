#pragma once

// Adapter tests that look at windows: fake windows in place of the window system, a virtual
// clock for the adapters' polling (seconds pass at once), and small executables. A script that
// ends at once gets seconds to do so: under load, starting a shell alone can take longer than the
// adapters' 400 ms; a script that keeps running costs a test that much time.

#include "corekit/platform/fakewindows.h"
#include "emufixture.h"
#include "emulator/launchwait.h"

#include <atomic>
#include <filesystem>
#include <memory>

class WindowFixture : public EmuFixture {
protected:
    void SetUp() override
    {
        EmuFixture::SetUp();
        windows = std::make_shared<corekit::platform::FakeForeignWindows>();
        corekit::platform::setForeignWindows(windows);
        launchwait::setForTests([this] { return std::chrono::milliseconds(virtualMs.load()); },
                                [this](std::chrono::milliseconds d) { virtualMs += d.count(); }, std::chrono::seconds(5));
    }

    void TearDown() override
    {
        launchwait::setForTests({}, {});
        corekit::platform::setForeignWindows(nullptr);
    }

    // A shell script at relPath inside the row's install folder.
    static std::filesystem::path installScript(const db::Emulator &r, const std::string &relPath,
                                               const std::string &body)
    {
        const std::filesystem::path path =
            std::filesystem::path(EmulatorUtil::getEmulatorDir(static_cast<int>(r.emu_type), r.name)) / relPath;
        testfiles::write(path, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    std::shared_ptr<corekit::platform::FakeForeignWindows> windows;
    std::atomic<long> virtualMs{0};
};
