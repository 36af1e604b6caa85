#pragma once
// The whole engine fixture over the demo portal's catalogue (HTTPS, its component installer
// signed by the test certificate), with downloaded programs allowed to run from the data folder,
// a game folder and the keyboard control mode.

#include "corekit/platform/codesign.h"
#include "corekit/platform/process.h"
#include "demoportal.h"
#include "enginefixture.h"

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <thread>

class DemoPortalFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(secure.running());
        demo::DemoContent content = demo::makeDemoContent(std::string(LM_BINARY_DIR) + "/bin/demo-emulator");
        ASSERT_TRUE(demo::signInstaller(content, secure.caFile(), secure.keyFile()));
        demoPortal =
            std::make_unique<demo::DemoPortal>(portal, &secure, std::move(content), portal.baseUrl());
        corekit::platform::setTrustedCaFile(secure.caFile());
        corekit::platform::setExecutableRoot(root / "data"); // downloaded programs may run from here
        settings->update([this](AppSettings &s) {
            s.RomPath = (root / "roms").string();
            s.ControlMode = 2;
        });
        setenv("QT_QPA_PLATFORM", "offscreen", 1); // the demo emulator shows no window here
    }
    // Runs fn on a worker (portal calls and launches never run on the GUI thread), delivering the
    // GUI thread's queue meanwhile.
    template <class Fn> void onWorker(Fn fn)
    {
        std::atomic_bool done{false};
        std::thread worker([&] {
            fn();
            done = true;
        });
        while (!done) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        worker.join();
        QCoreApplication::processEvents();
    }

    lmtest::PortalFixture secure{lmtest::PortalFixture::Scheme::Https};
    std::unique_ptr<demo::DemoPortal> demoPortal;
};
