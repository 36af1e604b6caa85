// Settings, emulator, component and update slots. Their bodies come with the settings handlers
// (settingsLoaded, emulatorsLoaded, modulesLoaded, themeChanged; the update check offers through
// offerUpdate); until then each is deliberately empty.
#include "web/appbridge.h"

#include "app/downloadroads.h"
#include "app/windowcontrol.h"

void AppBridge::loadSettings() {}
void AppBridge::setSettingBool(QString, bool) {}
void AppBridge::setSettingInt(QString, int) {}
void AppBridge::setTheme(QString) {}
void AppBridge::chooseRomPath() {}
void AppBridge::loadEmulators() {}
void AppBridge::loadModules() {}
void AppBridge::downloadEmulator(int emuType)
{
    if (windowControl())
        DownloadRoads::webDownloadEmulator(emuType);
}

void AppBridge::openEmulatorSettings() {}
void AppBridge::installModule(int moduleId)
{
    if (windowControl())
        DownloadRoads::webInstallModule(moduleId);
}

void AppBridge::checkForUpdate(bool) {}
void AppBridge::skipUpdateVersion(bool) {}
