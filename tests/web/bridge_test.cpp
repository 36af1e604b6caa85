/*
 * Tests AppBridge, the object the web page talks to. Its channel table must match the page's
 * contract exactly, and its lang and theme properties and localized texts are read from the global
 * appConfig. Download manager signals arrive as queued downloadsChanged signals. A worker's answer
 * reaches the page only while the bridge lives, and the window, URL, log, clipboard and update
 * slots act as the page expects. The globals set here (appConfig, programThreadPool, the window
 * control, dialog seams, URL handlers) are reset by the test that sets them.
 */
#include "eventwait.h"
#include "app/dialogseams.h"
#include "app/windowcontrol.h"
#include "download/downloadmgr.h"
#include "logcapture.h"
#include "tempenv.h"
#include "urlrecorder.h"
#include "utils/appconfig.h"
#include "utils/lmutil.h"
#include "web/appbridge.h"
#include "web/bridgetable.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <nlohmann/json.hpp>

namespace {

// The bridge's table as the page's contract gives it, in declaration order.
const char *const kSignals[] = {
    "navigate(QString route)",
    "featuredLoaded(QString featuredJson, QString carouselJson)",
    "failed(QString message)",
    "classifyFiltersLoaded(QString categories, QString languages, QString emulators)",
    "classifyLoaded(QString gamesJson, int total)",
    "gameInfoLoaded(QString gameJson)",
    "myGamesLoaded(QString gamesJson)",
    "myGameChanges(QString changesJson)",
    "settingsLoaded(QString json)",
    "emulatorsLoaded(QString json)",
    "modulesLoaded(QString json)",
    "downloadsLoaded(QString json)",
    "downloadsChanged()",
    "gamepadState(QString json)",
    "contactUsLoaded(QString json)",
    "feedbackResult(bool ok, QString message)",
    "downloadSourceReady(QString json)",
    "downloadStarted(int gameId)",
    "updateAvailable(QString json)",
    "maximizedChanged(bool maximized)",
    "themeChanged(QString theme)",
};
// Slots in declaration order, each prefixed by its return type, so adding, removing, reordering or
// retyping one fails the contract test.
const char *const kSlots[] = {
    "void loadFeatured()",
    "void showGameInfo(int gameId)",
    "void openUrl(QString url)",
    "void log(QString msg)",
    "void copyText(QString text)",
    "void loadContactUs()",
    "void submitFeedback(QString desc, QString contact)",
    "void minimizeWindow()",
    "void toggleMaximizeWindow()",
    "void closeWindow()",
    "void startWindowDrag()",
    "bool isMaximized()",
    "void loadClassifyFilters()",
    "void classifySearch(int page, int pageSize, QString categoryId, QString emulatorId, int orderBy, "
    "QString language, QString keyword)",
    "void loadGameInfo(int gameId)",
    "void loadMyGames()",
    "void loadMyGameChanges(int revision)",
    "void launchGame(int gameId)",
    "void importGames()",
    "void removeMyGame(int gameId)",
    "void removeMyGames(QVariantList gameIds)",
    "void renameMyGame(int gameId, QString name)",
    "void openGameFolder(int gameId)",
    "void loadSettings()",
    "void setSettingBool(QString key, bool value)",
    "void setSettingInt(QString key, int value)",
    "void setTheme(QString theme)",
    "void chooseRomPath()",
    "void loadEmulators()",
    "void loadModules()",
    "void downloadEmulator(int emuType)",
    "void openEmulatorSettings()",
    "void installModule(int moduleId)",
    "void loadDownloads()",
    "void pauseDownload(int taskId)",
    "void resumeDownload(int taskId)",
    "void removeDownload(int taskId)",
    "void pauseAllDownloads()",
    "void resumeAllDownloads()",
    "void startGamepadPolling()",
    "void stopGamepadPolling()",
    "void setGamepadIndex(int index)",
    "void requestDownload(int gameId)",
    "void confirmDownload()",
    "void cancelDownload()",
    "void checkForUpdate(bool force)",
    "void skipUpdateVersion(bool skip)",
};

// Rebuilds a declaration from one table entry, e.g.
// {"name":"failed","params":[{"type":"QString","name":"message"}]} gives "failed(QString
// message)"; an entry with no params gives "name()".
std::string signature(const nlohmann::json &method)
{
    std::string out = method["name"].get<std::string>() + "(";
    for (std::size_t i = 0; i < method["params"].size(); ++i) {
        const auto &p = method["params"][i];
        out += (i ? ", " : "") + p["type"].get<std::string>() + " " + p["name"].get<std::string>();
    }
    return out + ")";
}

TEST(AppBridge, ChannelTableIsThePagesContract)
{
    const std::string text = bridgeChannelTable();
    // Parsing first proves the table is valid JSON; a parse error throws and fails the test.
    const auto table = nlohmann::json::parse(text);
    std::vector<std::string> sigs, slotList;
    for (const auto &s : table["signals"])
        sigs.push_back(signature(s));
    for (const auto &s : table["slots"])
        slotList.push_back(s["returnType"].get<std::string>() + " " + signature(s));
    EXPECT_EQ(sigs, std::vector<std::string>(std::begin(kSignals), std::end(kSignals)));
    EXPECT_EQ(slotList, std::vector<std::string>(std::begin(kSlots), std::end(kSlots)));
    // The exact form the page's tools read: key order and the property flags.
    EXPECT_EQ(text.rfind(R"({"properties":[{"name":"imageBaseUrl","type":"QString","constant":true,"notify":null},)"
                         R"({"name":"theme","type":"QString","constant":false,"notify":"themeChanged"},)"
                         R"({"name":"lang","type":"int","constant":true,"notify":null}],)"
                         R"("signals":[{"name":"navigate","params":[{"type":"QString","name":"route"}]},)",
                         0),
              0u);
    // The prefix check above uses rfind from position 0, which can match only at the start; here
    // each slot entry must put returnType between name and params.
    EXPECT_NE(text.find(R"("slots":[{"name":"loadFeatured","returnType":"void","params":[]},)"), std::string::npos);
}

// Gives the global appConfig a fresh configuration in a temp folder for the holder's lifetime,
// then deletes it and clears the pointer.
struct Settings {
    Settings() { appConfig = new AppConfig((lmtest::makeTempDir() / "lumora.cfg").string()); }
    ~Settings()
    {
        delete appConfig;
        appConfig = nullptr;
    }
};

TEST(AppBridge, LangThemeAndAnswerTextsFollowTheSettings)
{
    {
        AppBridge bridge;
        // With no Settings holder yet in this test, the bridge reports language 1 and theme
        // "dark", and localizedText picks the Chinese text.
        EXPECT_EQ(bridge.property("lang").toInt(), 1);
        EXPECT_EQ(bridge.property("theme").toString(), "dark");
        EXPECT_EQ(AppBridge::localizedText("全部", "All"), "全部");
    }
    Settings settings;
    AppBridge bridge;
    const struct {
        int theme;
        const char *expected;
    } themes[] = {{1, "light"}, {2, "dark"}, {7, "dark"}, {0, LmUtil::systemLooksDark() ? "dark" : "light"}};
    for (const auto &t : themes) {
        appConfig->Theme = t.theme;
        EXPECT_EQ(bridge.property("theme").toString(), t.expected) << t.theme;
    }
    // lang is read from appConfig on each access, so 0 and 3 come back as set; only 2 selects the
    // English text.
    for (const int lang : {0, 1, 2, 3}) {
        appConfig->Lang = lang;
        EXPECT_EQ(bridge.property("lang").toInt(), lang);
        EXPECT_EQ(AppBridge::localizedText("全部", "All"), lang == 2 ? "All" : "全部") << lang;
    }
    // A constructed bridge records itself in the global appBridge.
    EXPECT_EQ(appBridge, &bridge);
}

TEST(AppBridge, EveryRelayedManagerSignalIsOneDownloadsChanged)
{
    DownloadMgr manager;
    AppBridge bridge;
    QSignalSpy changed(&bridge, &AppBridge::downloadsChanged);
    DownloadInfo info;
    emit manager.taskStatusChanged(info);
    emit manager.taskStatusChanged(info);
    emit manager.itemsChanged(1);
    emit manager.itemAdded(info);
    emit manager.itemRemoved(info); // not relayed: a removal reports its status too
    EXPECT_EQ(changed.size(), 0);   // queued
    // Four relayed emissions give exactly four downloadsChanged signals, one each, and the extra
    // wait shows that nothing else arrives later.
    LM_TRY_EQ(changed.size(), 4);
    QTest::qWait(20);
    EXPECT_EQ(changed.size(), 4);
}

TEST(AppBridge, WorkerAnswersOnlyWhileTheBridgeExists)
{
    QThreadPool pool;
    // runWorker runs its jobs on the global programThreadPool, pointed at this local pool and
    // cleared at the end.
    programThreadPool = &pool;
    { // Alive: the answer runs on the GUI thread.
        AppBridge bridge;
        QThread *answeredOn = nullptr;
        QSignalSpy failed(&bridge, &AppBridge::failed);
        // A job returns an Answer, a callable the bridge later runs on the GUI thread with itself
        // as the argument.
        bridge.runWorker([] { return AppBridge::Answer([](AppBridge &b) { emit b.failed("x"); }); });
        bridge.runWorker([&answeredOn] {
            return AppBridge::Answer([&answeredOn](AppBridge &) { answeredOn = QThread::currentThread(); });
        });
        LM_TRY_TRUE(answeredOn != nullptr);
        EXPECT_EQ(answeredOn, qApp->thread());
        LM_TRY_EQ(failed.size(), 1);
    }
    // Destroyed while the work runs: the work finishes, nothing is answered.
    QSemaphore started, release;
    std::atomic<bool> finished{false}, answered{false};
    auto *bridge = new AppBridge;
    bridge->runWorker([&] {
        started.release();
        release.acquire();
        finished = true;
        return AppBridge::Answer([&answered](AppBridge &) { answered = true; });
    });
    started.acquire();
    delete bridge;
    release.release();
    pool.waitForDone();
    // The short event wait gives a queued answer the chance to run, which must not happen.
    QTest::qWait(20);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(answered);
    // Queued already when the bridge goes: dropped on the GUI thread.
    bridge = new AppBridge;
    // This job is not held, so its answer is already queued for the GUI thread when the bridge is
    // deleted, and it must be dropped there.
    bridge->runWorker([&] { return AppBridge::Answer([&answered](AppBridge &) { answered = true; }); });
    pool.waitForDone();
    delete bridge;
    QTest::qWait(20);
    EXPECT_FALSE(answered);
    programThreadPool = nullptr;
}

// Records each command the bridge passes on and keeps the maximized flag it last set, so a toggle
// reads back the state it produced.
struct FakeWindow : WindowControl {
    bool maximized = false;
    std::vector<std::string> calls;
    void minimizeWindow() override { calls.push_back("minimize"); }
    void setWindowMaximized(bool on) override
    {
        calls.push_back(on ? "maximize" : "normal");
        maximized = on;
    }
    void closeWindow() override { calls.push_back("close"); }
    void startWindowDrag() override { calls.push_back("drag"); }
    bool isWindowMaximized() const override { return maximized; }
    void wakeWindow() override { calls.push_back("wake"); }
    QObject *windowObject() override { return nullptr; }
};

TEST(AppBridge, WindowSlotsActOnTheMainWindowAndOnlyLogWithoutIt)
{
    AppBridge bridge;
    QSignalSpy maximized(&bridge, &AppBridge::maximizedChanged);
    LogCapture log;
    // With no window control set, the slots only log: isMaximized is false and maximizedChanged is
    // never emitted.
    bridge.toggleMaximizeWindow();
    bridge.minimizeWindow();
    bridge.closeWindow();
    bridge.startWindowDrag();
    EXPECT_FALSE(bridge.isMaximized());
    EXPECT_EQ(maximized.size(), 0);
    EXPECT_EQ(log.matching("[web] toggleMaximizeWindow").size(), 1u);

    FakeWindow window;
    setWindowControl(&window);
    // The toggle asks for the opposite of isWindowMaximized and emits maximizedChanged with the
    // new state, so two toggles give true, then false.
    bridge.toggleMaximizeWindow();
    EXPECT_TRUE(bridge.isMaximized());
    bridge.toggleMaximizeWindow(); // on a maximised window: restore
    bridge.minimizeWindow();
    bridge.startWindowDrag();
    bridge.closeWindow();
    setWindowControl(nullptr);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"maximize", "normal", "minimize", "drag", "close"}));
    ASSERT_EQ(maximized.size(), 2);
    EXPECT_TRUE(maximized.at(0).at(0).toBool());
    EXPECT_FALSE(maximized.at(1).at(0).toBool());
    // These slots log on every call, with or without a window, so two calls give two lines.
    EXPECT_EQ(log.matching("[web] minimizeWindow").size(), 2u);
    EXPECT_EQ(log.matching("[web] closeWindow").size(), 2u);
}

TEST(AppBridge, OpenUrlHandsOnlyWebAddressesToTheSystem)
{
    UrlRecorder recorder;
    // A recorder registered for each scheme shows which URLs reach QDesktopServices, without
    // opening anything.
    for (const char *scheme : {"http", "https", "file", "javascript", "mailto", "ftp"})
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    AppBridge bridge;
    LogCapture log;
    for (const char *url : {"https://example.org/a?b=1", "http://127.0.0.1:8080/x", "", "file:///etc/passwd",
                            "javascript:alert(1)", "mailto:a@b.c", "ftp://host/f", "example.org", "http://"})
        bridge.openUrl(url);
    // Only the http and https addresses that have a host reach the handler; of the other seven,
    // six write a refusal line.
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0], QUrl("https://example.org/a?b=1"));
    EXPECT_EQ(recorder.urls[1], QUrl("http://127.0.0.1:8080/x"));
    EXPECT_EQ(log.matching("openUrl refused").size(), 6u);
    for (const char *scheme : {"http", "https", "file", "javascript", "mailto", "ftp"})
        QDesktopServices::unsetUrlHandler(scheme);

    // The braces stay as text, so the page's message is never used as a format string.
    bridge.log("page says {} hi");
    EXPECT_EQ(log.matching("info [web] page says {} hi").size(), 1u);
    // A line break cannot forge a line of its own, nor an escape sequence steer the console.
    bridge.log("ok\n05-01 10:00:00.000 E | forged\r\x1b[2J");
    // Control characters are logged in escaped form, so one call stays one line; the loop checks
    // that no captured line holds a raw CR, LF or ESC.
    EXPECT_EQ(log.matching("info [web] ok\\n05-01 10:00:00.000 E | forged\\r\\x1b[2J").size(), 1u);
    for (const std::string &line : log.lines())
        EXPECT_EQ(line.find_first_of("\n\r\x1b"), std::string::npos) << line;
    QGuiApplication::clipboard()->setText("before");
    // An empty text leaves the clipboard unchanged.
    bridge.copyText("");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    bridge.copyText("复制");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "复制");
}

TEST(AppBridge, NewerVersionGoesToThePageWhileTheBridgeExistsElseToTheDialog)
{
    // Fields in order: description, download URL, optional publish date, version.
    dadezo::UpdateInfo info{"修复", "http://host/setup.exe", std::string("2024-05-01"), "1.2.0"};
    int dialogOffers = 0;
    // The seam stands in for the native update dialog and counts its offers; returning true means
    // the offer was taken.
    dialogSeams().offerUpdate = [&](const dadezo::UpdateInfo &offered) {
        EXPECT_EQ(offered.version, "1.2.0");
        ++dialogOffers;
        return true;
    };
    {
        AppBridge bridge;
        QSignalSpy offered(&bridge, &AppBridge::updateAvailable);
        // While a bridge exists, the offer goes to the page as updateAvailable JSON with keys in
        // sorted order, is kept in lastUpdateInfo and bypasses the dialog.
        EXPECT_TRUE(AppBridge::offerNewVersion(info, false));
        ASSERT_EQ(offered.size(), 1);
        EXPECT_EQ(offered.at(0).at(0).toString(),
                  R"({"description":"修复","downloadurl":"http://host/setup.exe","forced":false,"pubdate":"2024-05-01",)"
                  R"("version":"1.2.0"})");
        EXPECT_EQ(bridge.lastUpdateInfo.version, "1.2.0");
        EXPECT_EQ(dialogOffers, 0);
    }
    info.pubdate.reset();
    // A missing publish date becomes null, and the second argument fills "forced".
    EXPECT_EQ(AppBridge::updateInfoJson(info, true),
              R"({"description":"修复","downloadurl":"http://host/setup.exe","forced":true,"pubdate":null,)"
              R"("version":"1.2.0"})");
    // With no bridge, the offer falls to the dialog, and the dialog's return value becomes the
    // result.
    EXPECT_TRUE(AppBridge::offerNewVersion(info, false));
    EXPECT_EQ(dialogOffers, 1);
    dialogSeams().offerUpdate = {};
    EXPECT_FALSE(AppBridge::offerNewVersion(info, false)); // no dialog: not taken
}

} // namespace
