// Settings, emulator, component and update slots: the page's settings view reads and writes the
// settings object (every change saved at once), the theme, the game folder, the emulator and
// component lists (their downloads go through the download roads while the main window exists),
// the emulator settings dialog and the update check.
#include "web/appbridge.h"

#include "app/dialogseams.h"
#include "app/downloadroads.h"
#include "app/gamefolder.h"
#include "app/sessionstart.h"
#include "app/windowcontrol.h"
#include "db/dbutil.h"
#include "download/moduleutil.h"
#include "utils/appconfig.h"
#include "utils/buildinfo.h"
#include "utils/lmutil.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <exception>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

namespace {

QString compact(const nlohmann::json &value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The parent of the update check's toasts: the main window, or none.
QObject *windowParent()
{
    WindowControl *window = windowControl();
    return window ? window->windowObject() : nullptr;
}

} // namespace

void AppBridge::loadSettings()
{
    if (!appConfig)
        return;
    const AppSettings s = appConfig->snapshot();
    nlohmann::json j;
    j["startup"] = s.Startup;
    j["isTray"] = s.IsTray;
    j["checkUpdate"] = s.CheckUpdate;
    j["showKeyMapTips"] = s.ShowKeyMapTips;
    j["noTipModuleDownloadOfPc"] = s.NoTipModuleDownloadOfPc;
    j["controlMode"] = s.ControlMode;
    j["theme"] = s.Theme;
    j["nextLang"] = s.NextLang;
    j["lang"] = s.Lang;
    j["romPath"] = s.RomPath;
    // The file may have been changed by another part of the program: read again, under the
    // settings lock, for what follows. The answer keeps the values read above.
    if (!appConfig->path().empty())
        appConfig->load();
    j["appVersion"] = appVersion;
    emit settingsLoaded(compact(j));
}

void AppBridge::setSettingBool(QString key, bool value)
{
    if (!appConfig)
        return;
    // An unknown key changes nothing but still rewrites the file.
    appConfig->update([&key, value](AppSettings &s) {
        if (key == QLatin1String("startup"))
            s.Startup = value;
        else if (key == QLatin1String("isTray"))
            s.IsTray = value;
        else if (key == QLatin1String("checkUpdate"))
            s.CheckUpdate = value;
        else if (key == QLatin1String("showKeyMapTips"))
            s.ShowKeyMapTips = value;
        else if (key == QLatin1String("noTipModuleDownloadOfPc"))
            s.NoTipModuleDownloadOfPc = value;
    });
    // The page's switch takes effect as the dialog's does: the entry follows the setting.
    if (key == QLatin1String("startup"))
        SessionStart::apply(value);
}

void AppBridge::setSettingInt(QString key, int value)
{
    if (!appConfig)
        return;
    auto inRange = [&key, value](int highest) {
        if (value >= 0 && value <= highest)
            return true;
        SPDLOG_WARN("[web] setSettingInt {} {} ignored: out of range", key.toStdString(), value);
        return false;
    };
    if (key == QLatin1String("controlMode")) {
        if (inRange(2))
            appConfig->update([value](AppSettings &s) { s.ControlMode = value; });
    } else if (key == QLatin1String("theme")) {
        // Stored only: the page applies a theme through setTheme.
        if (inRange(2))
            appConfig->update([value](AppSettings &s) { s.Theme = value; });
    } else if (key == QLatin1String("nextLang")) {
        if (!inRange(3) || value == appConfig->snapshot().NextLang)
            return;
        appConfig->update([value](AppSettings &s) { s.NextLang = value; });
        SPDLOG_INFO("[web] language {} chosen: restart", value);
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(LmUtil::kRestartCode); }, Qt::QueuedConnection);
    }
}

void AppBridge::setTheme(QString theme)
{
    if (!appConfig)
        return;
    const int value = theme == QLatin1String("light") ? 1 : 2;
    if (value == appConfig->snapshot().Theme)
        return;
    appConfig->update([value](AppSettings &s) { s.Theme = value; });
    LmUtil::applyTheme();
    emit themeChanged(value == 1 ? QStringLiteral("light") : QStringLiteral("dark"));
}

void AppBridge::chooseRomPath()
{
    if (!appConfig)
        return;
    const QString folder =
        AppDialogs::chooseFolder(localizedText("选择游戏库路径", "Select game library folder"),
                                 QString::fromStdString(appConfig->snapshot().RomPath));
    if (folder.isEmpty())
        return;
    // The same checks as the settings dialog's: a refused folder is not stored, and the page hears
    // why in the dialog's words.
    const std::string path = folder.toStdString();
    const GameFolder::Verdict verdict = GameFolder::prepare(path);
    if (verdict == GameFolder::Verdict::Usable) {
        appConfig->update([&path](AppSettings &s) { s.RomPath = path; });
        loadSettings();
        return;
    }
    SPDLOG_WARN("[web] game folder \"{}\" {}: not stored", path, GameFolder::name(verdict));
    emit failed(GameFolder::problemText(verdict));
}

void AppBridge::loadEmulators()
{
    std::vector<db::Emulator> rows;
    if (!DbUtil::getAll(rows))
        SPDLOG_INFO("[web] loadEmulators: no emulator rows");
    nlohmann::json list = nlohmann::json::array();
    for (const db::Emulator &row : rows) {
        std::vector<dadezo::ModuleInfo> missing;
        const bool lacksComponent = ModuleUtil::getMissingModules(row.emu_type, missing);
        list.push_back({{"id", row.id},
                        {"emuType", row.emu_type},
                        {"name", row.name},
                        {"version", row.version},
                        {"installed", row.installed && !lacksComponent}});
    }
    emit emulatorsLoaded(compact(list));
}

void AppBridge::loadModules()
{
    nlohmann::json list = nlohmann::json::array();
    for (const dadezo::ModuleInfo &module : moduleList)
        list.push_back({{"id", module.id},
                        {"name", module.name},
                        {"desc", QCoreApplication::translate("LM", module.desc.c_str()).toStdString()},
                        {"installed", ModuleUtil::isModuleInstalled(module)}});
    emit modulesLoaded(compact(list));
}

void AppBridge::downloadEmulator(int emuType)
{
    if (windowControl())
        DownloadRoads::webDownloadEmulator(emuType);
}

void AppBridge::openEmulatorSettings()
{
    if (emulatorSettingsOpen) {
        SPDLOG_WARN("openEmulatorSettings ignored: dialog already open");
        return;
    }
    emulatorSettingsOpen = true;
    QPointer<AppBridge> self(this);
    // Queued: the page's call returns before the dialog's nested event loop starts.
    QMetaObject::invokeMethod(
        this,
        [self] {
            try {
                if (self) {
                    LmUtil::applyTheme();
                    AppDialogs::openEmulatorSettings();
                }
                if (self)
                    self->loadEmulators();
            } catch (const std::exception &e) {
                SPDLOG_ERROR("openEmulatorSettings exception: {}", e.what());
            } catch (...) {
                SPDLOG_ERROR("openEmulatorSettings unknown exception");
            }
            if (self)
                self->emulatorSettingsOpen = false;
        },
        Qt::QueuedConnection);
}

void AppBridge::installModule(int moduleId)
{
    if (windowControl())
        DownloadRoads::webInstallModule(moduleId);
}

void AppBridge::checkForUpdate(bool force)
{
    LmUtil::needUpdate(force, windowParent());
}

void AppBridge::skipUpdateVersion(bool skip)
{
    if (!appConfig)
        return;
    const std::string version = skip ? lastUpdateInfo.version : std::string();
    appConfig->update([&version](AppSettings &s) { s.SkipVersion = version; });
}
