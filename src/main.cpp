// The program: one running copy per user, the data folder, settings, log and crash dump, the
// thread pools and the event loop; exit code 773 starts a fresh copy.

#include "corekit/platform/instanceguard.h"
#include "db/compatibility.h"
#include "db/dbutil.h"
#include "ui/mamebar/mamebar.h"
#include "ui/widgets/qttoast.h"
#include "utils/appconfig.h"
#include "utils/handler.h"
#include "utils/instancewake.h"
#include "utils/lmutil.h"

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

    // 5. Data folder, settings, log.
    LmUtil::initPathAndLog();
    auto wake = std::make_unique<InstanceWake>(guard);
    LmUtil::quitOnTerminationSignals();

    // 6. The library database (the program runs on without one; init logs why), then the
    // one-time take-over of an earlier installation.
    DbUtil::init();
    compatibility();
    // 7. Crash dump.
    LmUtil::installCrashFilter();
    // 8. Environment: temporary and cache folders, thread pools.
    LmUtil::initEnv();
    // 9. The theme resource file; without it the program ends (the log says why).
    if (!LmUtil::applyTheme())
        return 1;
    // 10. The translators of the language chosen for this start.
    LmUtil::loadTranslator(appConfig->NextLang);
    // 13. The GUI-thread runner, and toasts shown as QtToast.
    handlerInstance = new Handler;
    registerToastPresenter();
    // The MAME adapter's control bar over the MAME window.
    registerMameControlBar();
    LmUtil::initGlide(); // 15. The picture cache.

    // 17. The event loop; its result is the pending exit code.
    int code = QApplication::exec();

    // 18. Shutdown.
    LmUtil::unInitEnv();
    wake.reset();
    // 19. Restart on request.
    if (code == LmUtil::kRestartCode) {
        LmUtil::restart(guard);
        code = 0;
    }
    return code;
}
