// The page's settings slots: the settings answer and its reload, the boolean and integer keys,
// the theme, the game folder chooser, the emulator and component lists, the emulator settings
// dialog and the update check against a local portal.
#include "app/dialogseams.h"
#include "app/sessionstart.h"
#include "corekit/platform/autostart.h"
#include "db/dbutil.h"
#include "download/moduleutil.h"
#include "logcapture.h"
#include "portal/portalurls.h"
#include "portalfixture.h"
#include "tempenv.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "utils/lmutil.h"
#include "web/appbridge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary data folder, database and settings file, so nothing carries
// over between tests.
class BridgeSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path root = lmtest::makeTempDir("bridge");
        setDataFolderPaths((root / "data").string());
        fs::create_directories(tmpFolderPath);
        DbUtil::setDbPath((root / "lumora.db").string());
        ASSERT_TRUE(DbUtil::init());
        // appConfig is a global raw pointer that this fixture owns: it is created here and deleted
        // in TearDown.
        appConfig = new AppConfig(configFilePath);
        // Saving the defaults at once means stored() can read a real file from the first check
        // onward.
        ASSERT_TRUE(appConfig->save());
        bridge = std::make_unique<AppBridge>();
    }
    void TearDown() override
    {
        // Teardown runs in reverse order of setup: the bridge goes before the global settings
        // object it was created after.
        bridge.reset();
        // Restoring the default seams keeps hooks that capture one test's locals from being called
        // by a later test.
        dialogSeams() = DialogSeams{};
        moduleList.clear();
        delete appConfig;
        appConfig = nullptr;
    }

    // What the settings file holds now.
    static AppSettings stored() { return AppConfig(configFilePath).snapshot(); }
    // Removes the settings file, so a test can see whether a slot writes it.
    static void dropFile() { fs::remove(configFilePath); }
    static bool fileWritten() { return fs::exists(configFilePath); }
    // The bridge's signals carry JSON text, so this helper parses the first argument of the i-th
    // emission caught by the spy.
    static nlohmann::json answer(const QSignalSpy &spy, int i = 0)
    {
        return nlohmann::json::parse(spy.at(i).at(0).toString().toStdString());
    }

    std::unique_ptr<AppBridge> bridge;
};

TEST_F(BridgeSettings, SettingsAnswerHoldsEveryKeyAndTheFileIsReadAgainAfterwards)
{
    appConfig->update([](AppSettings &s) {
        s.Startup = true;
        s.IsTray = false;
        s.CheckUpdate = false;
        s.ShowKeyMapTips = false;
        s.NoTipModuleDownloadOfPc = true;
        s.ControlMode = 2;
        s.Theme = 1;
        s.NextLang = 3;
        s.RomPath = "/games/游戏";
    });
    // Lang is set on the object directly, not through update, so it is never written to the file
    // that the reload reads.
    appConfig->Lang = 2;
    // Another part of the program writes the file meanwhile.
    AppConfig(configFilePath).update([](AppSettings &s) { s.ControlMode = 1; });

    QSignalSpy loaded(bridge.get(), &AppBridge::settingsLoaded);
    bridge->loadSettings();
    ASSERT_EQ(loaded.size(), 1);
    // The keys appear sorted, and controlMode is still 2, not the other writer's 1, so the answer
    // is built from the object before the file is read again.
    EXPECT_EQ(loaded.at(0).at(0).toString().toStdString(),
              R"({"appVersion":"1.1.3","checkUpdate":false,"controlMode":2,"isTray":false,"lang":2,)"
              R"("nextLang":3,"noTipModuleDownloadOfPc":true,"romPath":"/games/游戏","showKeyMapTips":false,)"
              R"("startup":true,"theme":1})");
    // The answer keeps what was read first; the object now holds the file's value.
    EXPECT_EQ(appConfig->snapshot().ControlMode, 1);
    // Unlike the stored keys, the language of this run survives the reload.
    EXPECT_EQ(appConfig->Lang, 2); // this run's language stays
}

TEST_F(BridgeSettings, BooleanKeysAreStoredAndAnyKeySavesTheFile)
{
    // Each key is paired with a pointer to its member, so one loop can check every boolean setting
    // against the file.
    const struct {
        const char *key;
        bool AppSettings::*setting;
    } keys[] = {
        {"startup", &AppSettings::Startup},
        {"isTray", &AppSettings::IsTray},
        {"checkUpdate", &AppSettings::CheckUpdate},
        {"showKeyMapTips", &AppSettings::ShowKeyMapTips},
        {"noTipModuleDownloadOfPc", &AppSettings::NoTipModuleDownloadOfPc},
    };
    // The autostart entry is expected in the platform's autostart folder under the session's entry
    // file name.
    const fs::path entry = fs::path(corekit::platform::autostartFolder()) / SessionStart::kEntryFile;
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        // Writing true and then false shows the startup entry being created and then removed
        // again.
        for (const bool value : {true, false}) {
            bridge->setSettingBool(k.key, value);
            // stored() reads the file afresh, so this also proves the slot wrote the file.
            EXPECT_EQ(stored().*k.setting, value);
            // Only the startup switch touches the session's autostart entry.
            EXPECT_EQ(fs::exists(entry), value && k.setting == &AppSettings::Startup);
        }
    }
    // Keys compare exactly: an unknown one changes nothing but still writes the file.
    const AppSettings before = appConfig->snapshot();
    // The three names fail in different ways: "Startup" only by case, "startup " by a trailing
    // space, and "volume" is unknown altogether.
    for (const char *unknown : {"Startup", "startup ", "volume"}) {
        SCOPED_TRACE(unknown);
        // The file is removed before each call, so fileWritten() can only be true if this call
        // wrote it.
        dropFile();
        // The opposite of the current value is passed, so a key wrongly accepted would show up in
        // the stored Startup.
        bridge->setSettingBool(unknown, !before.Startup);
        EXPECT_TRUE(fileWritten());
        EXPECT_EQ(stored().Startup, before.Startup);
        EXPECT_EQ(stored().IsTray, before.IsTray);
    }
}

TEST_F(BridgeSettings, IntegerKeysInRangeAreStoredOthersNotEvenSaved)
{
    QSignalSpy themes(bridge.get(), &AppBridge::themeChanged);
    bridge->setSettingInt("controlMode", 2);
    EXPECT_EQ(stored().ControlMode, 2);
    bridge->setSettingInt("theme", 1);
    EXPECT_EQ(stored().Theme, 1);
    EXPECT_TRUE(themes.isEmpty()); // the page applies a theme through setTheme

    // LogCapture collects the log lines written while it is in scope, and matching() filters them.
    LogCapture log;
    const struct {
        const char *key;
        int value;
    } ignored[] = {{"controlMode", 3}, {"controlMode", -1}, {"theme", 3}, {"nextLang", 4}, {"nextLang", -1},
                   {"volume", 1}, {"ControlMode", 1}};
    // Every case is either an out-of-range value for a known key or a key that does not match
    // exactly; none may rewrite the file.
    for (const auto &c : ignored) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        dropFile();
        bridge->setSettingInt(c.key, c.value);
        EXPECT_FALSE(fileWritten());
    }
    // Of the seven cases, the two unknown keys ("volume", "ControlMode") log nothing here, so 7 −
    // 2 = 5 lines remain.
    EXPECT_EQ(log.matching("setSettingInt").size(), 5u); // the out-of-range values are logged
    // The in-memory object is unchanged as well, not just the file.
    EXPECT_EQ(appConfig->ControlMode, 2);
    EXPECT_EQ(appConfig->Theme, 1);
    EXPECT_EQ(appConfig->NextLang, 0);
}

TEST_F(BridgeSettings, ChangedNextLangIsSavedAndRestartsTheProgramTheSameOneDoesNothing)
{
    // NextLang is already 2, so asking for 2 again is not a change.
    appConfig->update([](AppSettings &s) { s.NextLang = 2; });
    dropFile();
    bridge->setSettingInt("nextLang", 2);
    EXPECT_FALSE(fileWritten());
    QTimer::singleShot(0, [] { QCoreApplication::exit(1); }); // no restart asked: the loop ends with 1
    // Running the loop would surface a restart queued by the slot; ending with the timer's 1 shows
    // that none was queued.
    EXPECT_EQ(QApplication::exec(), 1);

    // A different value is written, and it also queues a loop exit with kRestartCode, which the
    // next exec returns without any timer.
    bridge->setSettingInt("nextLang", 1);
    EXPECT_EQ(stored().NextLang, 1);
    EXPECT_EQ(QApplication::exec(), LmUtil::kRestartCode);
}

TEST_F(BridgeSettings, SetThemeStoresLightOnlyForExactlyLightAndSignalsOnlyAChange)
{
    // Each case gives the starting Theme, the text passed, the expected stored Theme and the
    // expected signal text.
    const struct {
        int before;
        const char *theme;
        int after;
        const char *signal; // "" for none
    } cases[] = {
        {1, "Light", 2, "dark"},  // exact text only
        {0, "dark", 2, "dark"},   // from following the system, even when it is dark already
        {0, "light", 1, "light"},
        {2, "light", 1, "light"},
        {2, "dark", 2, ""},
        {1, "light", 1, ""},
        {2, "", 2, ""},
        {7, "dusk", 2, "dark"},
    };
    // setTheme runs against the build's theme folder.
    LmUtil::setThemeFolderForTesting(LM_BINARY_DIR "/bin/theme");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " " + c.theme);
        // The stored theme is reset before each case, so every call starts from a known value;
        // e.g. 7 with "dusk" stores 2, and because 7 ≠ 2 it signals "dark".
        appConfig->update([&c](AppSettings &s) { s.Theme = c.before; });
        // A fresh spy for each case makes the emission count belong to this call alone.
        QSignalSpy changed(bridge.get(), &AppBridge::themeChanged);
        bridge->setTheme(c.theme);
        EXPECT_EQ(stored().Theme, c.after);
        if (*c.signal) {
            ASSERT_EQ(changed.size(), 1);
            EXPECT_EQ(changed.at(0).at(0).toString(), c.signal);
            // The bridge's theme property follows the signal text.
            EXPECT_EQ(bridge->property("theme").toString(), c.signal);
        } else {
            EXPECT_TRUE(changed.isEmpty());
        }
    }
}

TEST_F(BridgeSettings, ChosenGameFolderIsStoredAsChosenAndAnsweredCancelChangesNothing)
{
    appConfig->update([](AppSettings &s) { s.RomPath = "/old/games"; });
    QString caption, startFolder, chosen;
    // The chooser hook records what it is given and returns `chosen`; an empty string stands for a
    // cancelled dialog.
    dialogSeams().chooseFolder = [&](const QString &c, const QString &folder) {
        caption = c;
        startFolder = folder;
        return chosen;
    };
    QSignalSpy loaded(bridge.get(), &AppBridge::settingsLoaded);
    bridge->chooseRomPath();
    // With Lang at its default, the caption is the text in the default language.
    EXPECT_EQ(caption, "选择游戏库路径");
    EXPECT_EQ(startFolder, "/old/games");
    EXPECT_TRUE(loaded.isEmpty());
    EXPECT_EQ(stored().RomPath, "/old/games");

    // Switching Lang to 2 makes the next caption the English text.
    appConfig->Lang = 2;
    // The "my games" folder is not created here; the slot creates LocalGame/PS inside it, as
    // checked below.
    const std::string mine = (lmtest::makeTempDir("chosen") / "my games").string();
    chosen = QString::fromStdString(mine);
    bridge->chooseRomPath();
    EXPECT_EQ(caption, "Select game library folder");
    EXPECT_EQ(stored().RomPath, mine);
    EXPECT_TRUE(fs::is_directory(fs::path(mine) / "LocalGame/PS"));
    ASSERT_EQ(loaded.size(), 1);
    // settingsLoaded carries the whole settings answer, now holding the new romPath.
    EXPECT_EQ(answer(loaded)["romPath"], mine);
}

// The page's chooser takes the settings dialog's checks: a refused folder is not stored and the
// page is told why, in the user's language.
TEST_F(BridgeSettings, ChosenGameFolderThatCannotHoldTheGamesIsRefusedWithItsReason)
{
    appConfig->update([](AppSettings &s) { s.RomPath = "/old/games"; });
    LmUtil::setThemeFolderForTesting(LM_BINARY_DIR "/bin/theme");
    // The theme and translator 2 are loaded so that the refusal reasons come in English, which is
    // what the cases below match.
    ASSERT_TRUE(LmUtil::applyTheme());
    ASSERT_TRUE(LmUtil::loadTranslator(2));
    const fs::path dir = lmtest::makeTempDir("refused");
    // A file named "plain" puts a file where "plain/games" needs a folder.
    std::ofstream(dir / "plain") << "x";
    QString chosen;
    dialogSeams().chooseFolder = [&](const QString &, const QString &) { return chosen; };
    QSignalSpy failed(bridge.get(), &AppBridge::failed);
    QSignalSpy loaded(bridge.get(), &AppBridge::settingsLoaded);
    const struct {
        std::string folder;
        const char *reason;
    } cases[] = {
        {std::getenv("HOME"), "The home folder, the data folder, the folders inside it"},
        {"/", "The home folder, the data folder, the folders inside it"},
        {tmpFolderPath + "/games", "The home folder, the data folder, the folders inside it"},
        {(dir / "plain/games").string(), "The download folder is not valid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        chosen = QString::fromStdString(c.folder);
        bridge->chooseRomPath();
        // takeFirst removes the emission, so each iteration sees exactly one new failure.
        ASSERT_EQ(failed.size(), 1);
        // The reasons are matched by prefix only, since the full text goes on.
        EXPECT_TRUE(failed.takeFirst().at(0).toString().startsWith(c.reason));
        EXPECT_EQ(stored().RomPath, "/old/games");
    }
    // No refused folder is followed by a settings answer.
    EXPECT_TRUE(loaded.isEmpty());
    // Refusal happens before any game folders are created.
    EXPECT_FALSE(fs::exists(fs::path(std::getenv("HOME")) / "LocalGame"));
    EXPECT_FALSE(fs::exists(tmpFolderPath + "/games"));
}

// The description is derived from the name, e.g. "DirectX" gives "DirectX runtime", as in the
// components answer below.
dadezo::ModuleInfo component(int64_t id, const std::string &name)
{
    dadezo::ModuleInfo m;
    m.id = id;
    m.name = name;
    m.desc = name + " runtime";
    return m;
}

db::Emulator emulatorRow(int64_t id, int64_t emuType, const std::string &name, bool installed)
{
    db::Emulator e;
    e.id = id;
    e.emu_type = emuType;
    e.name = name;
    // The version is derived from the id, e.g. 9125 gives "1.0.9125".
    e.version = "1.0." + std::to_string(id);
    e.installed = installed;
    return e;
}

TEST_F(BridgeSettings, EmulatorListCountsAMissingComponentAsNotInstalledComponentsAnswerTheirCheck)
{
    moduleList = {component(5, "DirectX"), component(6, "OpenAL")};
    // Only component 6 (OpenAL) is marked installed; component 5 is not.
    ModuleUtil::markInstalled(6);
    db::Emulator lacking = emulatorRow(9125, 125, "Nes", true);
    // Nes is installed in its row but depends on component 5, which is not installed, so its
    // answer must say false.
    lacking.dependencies = {"5"};
    db::Emulator ready = emulatorRow(9120, 120, "Gba", true);
    // Gba depends on the installed component 6, so it stays installed.
    ready.dependencies = {"6"};
    const db::Emulator absent = emulatorRow(9119, 119, "Ps", false);
    for (const db::Emulator &row : {lacking, ready, absent})
        ASSERT_TRUE(DbUtil::replace(row));

    QSignalSpy emulators(bridge.get(), &AppBridge::emulatorsLoaded);
    bridge->loadEmulators();
    ASSERT_EQ(emulators.size(), 1);
    std::map<int64_t, nlohmann::json> byType;
    // The answer is keyed by emuType because its order is not checked.
    for (const nlohmann::json &e : answer(emulators))
        byType[e["emuType"].get<int64_t>()] = e;
    ASSERT_EQ(byType.size(), 3u);
    // The dumped keys are sorted, and dependencies are not part of the answer.
    EXPECT_EQ(byType[125].dump(), R"({"emuType":125,"id":9125,"installed":false,"name":"Nes","version":"1.0.9125"})");
    EXPECT_TRUE(byType[120]["installed"].get<bool>());
    EXPECT_FALSE(byType[119]["installed"].get<bool>());
    db::Emulator storedNes;
    ASSERT_TRUE(DbUtil::getById(9125, storedNes));
    EXPECT_TRUE(storedNes.installed); // the library row is left alone

    QSignalSpy modules(bridge.get(), &AppBridge::modulesLoaded);
    bridge->loadModules();
    ASSERT_EQ(modules.size(), 1);
    // Components come in moduleList order, each with its own installed check.
    EXPECT_EQ(modules.at(0).at(0).toString().toStdString(),
              R"([{"desc":"DirectX runtime","id":5,"installed":false,"name":"DirectX"},)"
              R"({"desc":"OpenAL runtime","id":6,"installed":true,"name":"OpenAL"}])");

    // Nothing stored, nothing known: empty lists.
    moduleList.clear();
    // Pointing the database at a new, empty file gives the same bridge nothing to list.
    DbUtil::setDbPath((lmtest::makeTempDir("empty") / "lumora.db").string());
    ASSERT_TRUE(DbUtil::init());
    bridge->loadEmulators();
    bridge->loadModules();
    // Index 1 is the second emission of each spy.
    EXPECT_EQ(emulators.at(1).at(0).toString(), "[]");
    EXPECT_EQ(modules.at(1).at(0).toString(), "[]");
}

TEST_F(BridgeSettings, EmulatorSettingsDialogOpensOnceAtATimeAndAnswersWhenItCloses)
{
    LogCapture log;
    QSignalSpy emulators(bridge.get(), &AppBridge::emulatorsLoaded);
    int opened = 0;
    // The hook counts openings and spins a nested event loop, as a modal dialog does, so the
    // page's call can reach the bridge while the dialog is open.
    dialogSeams().openEmulatorSettings = [&] {
        ++opened;
        // The dialog's own event loop: the page calls again meanwhile.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            bridge->openEmulatorSettings();
            QCoreApplication::processEvents();
            loop.quit();
        });
        loop.exec();
    };
    // The call only queues the dialog, but it sets the open flag at once.
    bridge->openEmulatorSettings();
    EXPECT_EQ(opened, 0); // queued: the page's call returns first
    EXPECT_TRUE(bridge->emulatorSettingsOpen);
    // This call comes before the queued one has run and is refused; with the one made from inside
    // the dialog, that gives two warnings.
    bridge->openEmulatorSettings();
    // qWaitFor processes events until the flag clears, waiting at most 5000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bridge->emulatorSettingsOpen; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(emulators.size(), 1);
    EXPECT_EQ(log.matching("warning openEmulatorSettings ignored: dialog already open").size(), 2u);

    // A dialog that fails: logged, and the page may open it again.
    const struct {
        std::function<void()> dialog;
        const char *logLine;
    } failures[] = {
        {[] { throw std::runtime_error("no theme"); }, "error openEmulatorSettings exception: no theme"},
        {[] { throw 42; }, "error openEmulatorSettings unknown exception"},
    };
    // A std::exception is logged with its message; anything else thrown is logged as unknown.
    for (const auto &f : failures) {
        SCOPED_TRACE(f.logLine);
        dialogSeams().openEmulatorSettings = f.dialog;
        bridge->openEmulatorSettings();
        // The flag clears even after a throw, so the page can open the dialog again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bridge->emulatorSettingsOpen; }, 5000));
        EXPECT_EQ(log.matching(f.logLine).size(), 1u);
    }
    EXPECT_EQ(emulators.size(), 1); // no list after a failed dialog

    // The bridge gone before the queued call runs: nothing opens.
    opened = 0;
    // This hook only counts, so any opening would show up.
    dialogSeams().openEmulatorSettings = [&] { ++opened; };
    bridge->openEmulatorSettings();
    // Destroying the bridge before events are processed drops its queued call.
    bridge.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 0);
}

TEST_F(BridgeSettings, SkippedVersionIsTheLastOfferedOneOrCleared)
{
    bridge->skipUpdateVersion(true); // nothing offered yet: an empty version
    EXPECT_EQ(stored().SkipVersion, "");
    // The last field of the offer is its version, and that is what skipUpdateVersion(true) stores.
    bridge->offerUpdate({"notes", "https://dl/setup.exe", std::nullopt, "1.2.0"}, false);
    bridge->skipUpdateVersion(true);
    EXPECT_EQ(stored().SkipVersion, "1.2.0");
    bridge->skipUpdateVersion(false);
    EXPECT_EQ(stored().SkipVersion, "");
}

// The page shows an offer of a version it showed before only when the user asked for the check:
// the answer says which it was.
TEST_F(BridgeSettings, ForcedUpdateCheckOffersANewerVersionToThePage)
{
    // The fixture runs a local HTTP server, and setPortalUrls routes the portal's requests to it.
    lmtest::PortalFixture portal;
    ASSERT_TRUE(portal.running());
    const std::string base = portal.baseUrl();
    setPortalUrls({base, base, base, base, ""});
    // The canned reply offers 1.1.4, newer than the 1.1.3 that the settings answer reports.
    portal.answer("POST", "/pc_version.php",
                  lmtest::reply(200, R"({"description":"修复","downloadurl":"https://dl/setup.exe",)"
                                     R"("pubdate":"2026-12-01","version":"1.1.4"})"));
    // Skipping exactly the offered version makes the unasked check stay silent.
    appConfig->update([](AppSettings &s) { s.SkipVersion = "1.1.4"; });
    AppBridge::registerUpdateOffer();
    QSignalSpy offered(bridge.get(), &AppBridge::updateAvailable);

    bridge->checkForUpdate(false); // the skipped version is not offered unasked
    EXPECT_TRUE(offered.isEmpty());
    // A forced check ignores the skipped version and marks its answer forced.
    bridge->checkForUpdate(true);
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(answer(offered),
              nlohmann::json::parse(R"({"description":"修复","downloadurl":"https://dl/setup.exe","forced":true,)"
                                    R"("pubdate":"2026-12-01","version":"1.1.4"})"));
    // lastUpdateInfo keeps this offer, which is what a later skip would store.
    EXPECT_EQ(bridge->lastUpdateInfo.version, "1.1.4");

    // The check after start (and the page's own) did not ask.
    appConfig->update([](AppSettings &s) { s.SkipVersion = ""; });
    offered.clear();
    // With the skip cleared, the start check and the page's unasked check each offer once, giving
    // two emissions, both not forced.
    LmUtil::needUpdate(false, nullptr);
    bridge->checkForUpdate(false);
    // LmUtil's update offer is reset to empty before the assertions run.
    LmUtil::setUpdateOffer({});
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(answer(offered, 0)["forced"], false);
    EXPECT_EQ(answer(offered, 1)["forced"], false);
}

} // namespace
