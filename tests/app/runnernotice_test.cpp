// The window's notice while the runner prepares its prefix.
#include "app/runnernotice.h"

#include "corekit/platform/runnerprefix.h"
#include "roadfixture.h"

#include <fstream>

namespace fs = std::filesystem;
namespace platform = corekit::platform;

TEST(RunnerNotice, CoversTheWindowWhileThePrefixIsPrepared)
{
    Handler handler;
    handlerInstance = &handler;
    FakeWindow window;
    setWindowControl(&window);
    const fs::path dir = lmtest::makeTempDir();
    // The prefix folder does not exist yet, so preparing it has to run the wine script below.
    platform::setRunnerPrefix((dir / "prefix").string());
    // A stand-in wine that makes a prefix when asked to set its crash dialog.
    const fs::path wine = dir / "wine";
    std::ofstream(wine) << "#!/bin/sh\nmkdir -p \"$WINEPREFIX\" && echo 'WINE REGISTRY Version 2' > "
                           "\"$WINEPREFIX/system.reg\"\n";
    fs::permissions(wine, fs::perms(0755));

    // The notice is installed before preparation starts, so the prefix code has a hook to call
    // while it works.
    RunnerNotice::install();
    std::string error;
    EXPECT_TRUE(platform::prepareRunnerPrefix({wine.string()}, &error)) << error;
    // The overlay's show and removal arrive through the GUI queue, so the queue is delivered
    // before they are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.overlays, 1);
    EXPECT_EQ(window.overlaysRemoved, 1);
    EXPECT_EQ(window.overlayTexts,
              QStringList{QCoreApplication::translate("RunnerNotice",
                                                      "正在准备 Windows 运行环境（仅首次需要，约半分钟）…")});

    // The notice hook, the prefix path and the globals are reset, so later tests start without
    // them.
    platform::setRunnerPrefixNotice({});
    platform::setRunnerPrefix({});
    setWindowControl(nullptr);
    handlerInstance = nullptr;
}
