// bare-page: the reference program of the start-up benchmark (startup_bench.mjs). A plain web
// view, set up as the program sets up its engine, that shows the same compiled-in page
// ("qrc:/web/index.html#/featured") with a stub of the bridge inside the page itself: the page
// tests' stand-in of the channel (webui/e2e/support/bridge-standin.js), installed before the
// page's scripts and answering with answers recorded from the program. No main window, services,
// database, portal or web channel: what is left is the cost of the engine and the page.
//
//   bare-page STANDIN_JS SETUP_JS
//
// SETUP_JS calls installStandInBridge(table, options) with the contract's table and the answers.

#include <QApplication>
#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>

namespace {

QString readText(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bare-page STANDIN_JS SETUP_JS\n");
        return 2;
    }
    // The same engine environment as the program's.
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QT_OPENGL", "software", 1);
    setenv("QT_QUICK_BACKEND", "software", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS",
           "--disable-gpu --disable-gpu-compositing --ignore-gpu-blocklist "
           "--disable-features=Vulkan,UseChromeOSDirectVideoDecoder",
           1);
    QApplication::setAttribute(Qt::AA_UseSoftwareOpenGL, true);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QApplication app(argc, argv);

    const QString standin = readText(argv[1]);
    const QString setup = readText(argv[2]);
    if (standin.isEmpty() || setup.isEmpty()) {
        std::fprintf(stderr, "bare-page: cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }

    QWebEngineView view;
    view.page()->setBackgroundColor(QColor(20, 18, 27));
    QWebEngineScript script;
    script.setName(QStringLiteral("bridge-stub"));
    script.setSourceCode(standin + QLatin1Char('\n') + setup);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    view.page()->scripts().insert(script);
    view.resize(1440, 900);
    view.show();
    view.load(QUrl(QStringLiteral("qrc:/web/index.html#/featured")));
    return QApplication::exec();
}
