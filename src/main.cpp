// The program: one running copy per user, the data folder, settings, log and crash dump, the
// services around the main window, the window itself and the event loop; exit code 773 starts a
// fresh copy. Every early end during start-up returns 1 at once.

#include "app/appservices.h"
#include "app/startupchecks.h"
#include "corekit/platform/instanceguard.h"
#include "db/gamefolder.h"
#include "download/downloadtypes.h"
#include "portal/records.h"
#include "ui/mainwindow/dialogregistry.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/mamebar/mamebar.h"
#include "ui/widgets/qttoast.h"
#include "utils/appconfig.h"
#include "utils/apputil2.h"
#include "utils/handler.h"
#include "utils/instancewake.h"
#include "utils/lmutil.h"
#include "web/appbridge.h"

#include <QApplication>
#include <QFont>

#include <cstdlib>
#include <memory>


int main(int argc, char *argv[])
{
    // 1. Single instance: a later copy wakes the running one and ends, touching nothing.
    corekit::platform::InstanceGuard guard("Lumora");
    if (LmUtil::anotherCopyRuns(guard))
        return 0;

    // 2.-4. Embedded browser environment, application attributes, application object and font.
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QT_OPENGL", "software", 1);
    // The variable above only counts on Windows; here the engine's frames are drawn by the scene
    // graph's own raster renderer, not through the OpenGL driver.
    setenv("QT_QUICK_BACKEND", "software", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS",
           "--disable-gpu --disable-gpu-compositing --ignore-gpu-blocklist "
           "--disable-features=Vulkan,UseChromeOSDirectVideoDecoder",
           1);
    QApplication::setAttribute(Qt::AA_UseSoftwareOpenGL, true);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QApplication app(argc, argv);
    QFont font = QApplication::font();
    font.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(font);

    // 5. Data folder, settings, log; the window layer's dialogs behind their seams.
    LmUtil::initPathAndLog();
    auto wake = std::make_unique<InstanceWake>(guard);
    LmUtil::quitOnTerminationSignals();
    registerDialogSeams();

    // 6. The library database, then the one-time take-over of an earlier installation.
    if (!StartupChecks::openLibrary())
        return 1;
    // 7. Crash dump.
    LmUtil::installCrashFilter();
    // 8. Environment (temporary and cache folders, thread pools), then the download manager with
    // its stored tasks, the gamepad poller object and the system-information line.
    LmUtil::initEnv(GameFolder::clearUnlessHoldingGames);
    AppServices::start();
    // 9. The theme resource file; without it the program ends (the log says why).
    if (!LmUtil::applyTheme())
        return 1;
    // 10. The translators of the language chosen for this start.
    LmUtil::loadTranslator(appConfig->NextLang);
    // 11. A machine without a device identity is refused.
    if (!StartupChecks::checkDeviceId(AppUtil2::getDeviceId()))
        return 1;
    // 12. Record types that travel through queued signals.
    qRegisterMetaType<DownloadInfo>("DownloadInfo");
    qRegisterMetaType<dadezo::Game>("dadezo::Game");
    // 13. The GUI-thread runner, toasts shown as QtToast, the MAME adapter's control bar.
    handlerInstance = new Handler;
    registerToastPresenter();
    registerMameControlBar();
    // 14. Files that must lie beside the program.
    if (!LmUtil::checkRequiredFiles())
        return 1;
    // 15. The picture cache.
    LmUtil::initGlide();
    // 16. The main window; the update check offers newer versions through its page.
    AppBridge::registerUpdateOffer();
    MainWindow window;
    if (!LmUtil::terminationHandled())
        window.show();

    // 17. The event loop; its result is the pending exit code.
    int code = LmUtil::exec();

    // 18. Shutdown: background services and a running game, then the pools; "over" ends the log.
    AppServices::stop();
    LmUtil::unInitEnv();
    wake.reset();
    // 19. Restart on request.
    if (code == LmUtil::kRestartCode) {
        LmUtil::restart(guard);
        code = 0;
    }
    return code;
}
