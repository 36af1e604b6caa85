#pragma once
// Set-up of the bridge's slot tests: a local portal for every base address whose client API
// answers by the request's "action", a private response cache, settings with a game folder, a
// library database, the program's thread pool and a bridge. Each test waits for its own answers;
// TearDown waits for the pool before the portal goes.

#include "db/dbutil.h"
#include "logcapture.h"
#include "portal/portalurls.h"
#include "portal/responsecache.h"
#include "portalfixture.h"
#include "tempenv.h"
#include "utils/appconfig.h"
#include "utils/lmutil.h"
#include "web/appbridge.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(portal.running());
        const std::string base = portal.baseUrl();
        setPortalUrls({base, base, base, base, ""});
        ResponseCache::setFolderForTesting(lmtest::makeTempDir("cache"));
        settings = std::make_unique<AppConfig>((lmtest::makeTempDir("cfg") / "lumora.cfg").string());
        appConfig = settings.get();
        romPath = lmtest::makeTempDir("games");
        appConfig->update([this](AppSettings &s) { s.RomPath = romPath.string(); });
        DbUtil::setDbPath((lmtest::makeTempDir("db") / "lumora.db").string());
        ASSERT_TRUE(DbUtil::init());
        programThreadPool = &pool;
        portal.handle("POST", "/clientapi/", [this](const httplib::Request &req, httplib::Response &res) {
            httplib::Params form;
            httplib::detail::parse_query_text(req.body, form);
            const auto field = form.find("action");
            const std::string action = field == form.end() ? std::string() : field->second;
            std::lock_guard lock(mutex);
            calls.push_back(form);
            const auto it = actions.find(action);
            res.status = it == actions.end() ? 404 : 200;
            res.set_content(it == actions.end() ? std::string() : it->second, "application/json");
        });
        bridge = std::make_unique<AppBridge>();
    }
    void TearDown() override
    {
        if (HasFailure())
            for (const std::string &line : log.lines())
                std::printf("log: %s\n", line.c_str());
        bridge.reset();
        pool.waitForDone();
        programThreadPool = nullptr;
        appConfig = nullptr;
    }

    // The body the client API answers for an action ("pc_index", "gamelist", "gameinfo", ...).
    void onAction(const std::string &action, const std::string &body)
    {
        std::lock_guard lock(mutex);
        actions[action] = body;
    }
    // The form fields of every client API request so far.
    std::vector<std::multimap<std::string, std::string>> clientCalls()
    {
        std::lock_guard lock(mutex);
        return calls;
    }
    int clientCalls(const std::string &action)
    {
        int n = 0;
        for (const auto &call : clientCalls())
            n += call.count("action") && call.find("action")->second == action;
        return n;
    }

    lmtest::PortalFixture portal;
    std::unique_ptr<AppConfig> settings;
    std::filesystem::path romPath;
    QThreadPool pool;
    std::unique_ptr<AppBridge> bridge;
    LogCapture log;

private:
    std::mutex mutex;
    std::map<std::string, std::string> actions;
    std::vector<std::multimap<std::string, std::string>> calls;
};
