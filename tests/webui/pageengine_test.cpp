// The built web page inside the program's own engine (Qt WebEngine, an older Chromium than the
// one of the browser tests): the page is compiled in as "qrc:/web/index.html" with its fonts, the
// channel library is injected before the page's scripts and a stub "bridge" is published on the
// web channel, as the program's page host does. The page must draw its frame, read the bridge's
// properties, get an answer through the channel and report no script error.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

/** The members of the bridge that the page's frame uses; answers are canned. */
class StubBridge : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString imageBaseUrl READ imageBaseUrl CONSTANT)
    Q_PROPERTY(QString theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(int lang READ lang CONSTANT)

public:
    QString imageBaseUrl() const { return QStringLiteral("http://127.0.0.1:9/"); }
    QString theme() const { return QStringLiteral("light"); }
    int lang() const { return 2; }

    QStringList called;

signals:
    void navigate(QString route);
    void failed(QString message);
    void settingsLoaded(QString json);
    void downloadStarted(int gameId);
    void maximizedChanged(bool maximized);
    void themeChanged(QString theme);

public slots:
    void loadSettings()
    {
        called << QStringLiteral("loadSettings");
        emit settingsLoaded(QStringLiteral(R"({"appVersion":"9.8.7"})"));
    }
    bool isMaximized()
    {
        called << QStringLiteral("isMaximized");
        return true;
    }
    void setTheme(QString theme) { called << QStringLiteral("setTheme ") + theme; }
    void minimizeWindow() { called << QStringLiteral("minimizeWindow"); }
    void toggleMaximizeWindow() { called << QStringLiteral("toggleMaximizeWindow"); }
    void closeWindow() { called << QStringLiteral("closeWindow"); }
    void startWindowDrag() { called << QStringLiteral("startWindowDrag"); }
};

class RecordingPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList errors;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        if (level == ErrorMessageLevel)
            errors << QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(message);
    }
};

QVariant evaluate(QWebEnginePage &page, const QString &script)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return QVariant();
    return result;
}

TEST(PageInEngine, DrawsTheFrameThroughTheChannelWithoutScriptErrors)
{
    QWebEngineProfile profile;  // off the record: nothing written to the user's folders
    RecordingPage page(&profile);
    QWebEngineView view;
    view.setPage(&page);
    view.resize(1280, 800);

    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    ASSERT_TRUE(library.open(QIODevice::ReadOnly));
    QWebEngineScript script;
    script.setName(QStringLiteral("qwebchannel.js"));
    script.setSourceCode(QString::fromUtf8(library.readAll()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page.scripts().insert(script);

    StubBridge bridge;
    QWebChannel channel;
    channel.registerObject(QStringLiteral("bridge"), &bridge);
    page.setWebChannel(&channel, QWebEngineScript::MainWorld);

    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
    view.show();
    page.load(QUrl(QStringLiteral("qrc:/web/index.html#/featured")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 30000)) << "the page did not load";

    const QString frameDrawn = QStringLiteral(
        "(() => { const v = document.querySelector('[data-testid=app-version]');"
        " const home = document.querySelector('.nav-item[data-route=featured]');"
        " return [v ? v.textContent : '', home ? home.textContent : '', document.documentElement.lang,"
        " document.documentElement.getAttribute('data-theme'), document.title,"
        " !!document.querySelector('[data-testid=view-featured]'),"
        " document.querySelector('[data-testid=maximize]')?.getAttribute('title') ?? ''].join('|'); })()");
    const QString expected = QStringLiteral("V 9.8.7|Home|en|light|Lumora Emulator|true|Restore");
    QString seen;
    const bool drawn = QTest::qWaitFor(
        [&] {
            seen = evaluate(page, frameDrawn).toString();
            return seen == expected;
        },
        20000);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(seen, expected);

    // The Latin fonts load from the page's own resource folder.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(page, QStringLiteral("document.fonts.status")).toString() == "loaded"; }, 10000));
    EXPECT_TRUE(evaluate(page, QStringLiteral("document.fonts.check('16px Inter') && document.fonts.check('12px Geist')")).toBool());

    // A picture of the frame as the engine draws it, for review.
    if (const char *dir = std::getenv("LM_WEB_SCREENSHOT_DIR"); dir && *dir) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        QTest::qWait(300);
        view.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/engine-frame-light-en.png"));
    }

    EXPECT_TRUE(bridge.called.contains(QStringLiteral("loadSettings")));
    EXPECT_TRUE(bridge.called.contains(QStringLiteral("isMaximized")));
    const QString agent = evaluate(page, QStringLiteral("navigator.userAgent")).toString();
    std::printf("engine: %s\n", qPrintable(agent));
    EXPECT_TRUE(page.errors.isEmpty()) << qPrintable(page.errors.join(QLatin1Char('\n')));
}

}  // namespace

int main(int argc, char **argv)
{
    // The engine's environment as the program sets it (no sandbox as root, software rendering).
    QTemporaryDir home;
    setenv("HOME", qPrintable(home.path()), 1);
    setenv("XDG_CACHE_HOME", qPrintable(home.path() + "/cache"), 1);
    setenv("XDG_DATA_HOME", qPrintable(home.path() + "/data"), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home.path() + "/config"), 1);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QT_OPENGL", "software", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS",
           "--disable-gpu --disable-gpu-compositing --disable-background-networking --disable-component-update", 1);
    QApplication::setAttribute(Qt::AA_UseSoftwareOpenGL, true);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "pageengine_test.moc"
