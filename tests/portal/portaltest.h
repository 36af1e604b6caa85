#pragma once
// Shared set-up of the portal client tests: a local portal for every base address, a private
// cache folder and a settings object in the test's own HOME.

#include <gtest/gtest.h>
#include <memory>

#include "portal/portalurls.h"
#include "portal/responsecache.h"
#include "portalfixture.h"
#include "tempenv.h"
#include "utils/appconfig.h"

class PortalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(portal.running());
        const std::string base = portal.baseUrl();
        setPortalUrls({base, base, base, base, ""});
        cacheDir = lmtest::makeTempDir("cache");
        ResponseCache::setFolderForTesting(cacheDir);
        configPath = (lmtest::makeTempDir("cfg") / "lumora.cfg").string();
        settings = std::make_unique<AppConfig>(configPath);
        appConfig = settings.get();
    }
    void TearDown() override
    {
        appConfig = nullptr;
        ResponseCache::setClockForTesting({});
    }

    lmtest::PortalFixture portal;
    std::filesystem::path cacheDir;
    std::string configPath;
    std::unique_ptr<AppConfig> settings;
};
