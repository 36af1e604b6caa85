// The built web page inside the program's own engine (Qt WebEngine, an older Chromium than the
// one of the browser tests), shown by the program's page host (WebPage) from the compiled-in
// "qrc:/web/index.html": with the program's own bridge, and with a stub bridge whose canned
// answers show a round trip through the channel. The page must draw its frame, read the bridge's
// properties and report no script error (the host logs every one as a "[web]" warning), and its
// tool tips must show as the native ones do.
#include "logcapture.h"
#include "web/appbridge.h"
#include "web/webpage.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

/** The members of the bridge that the page's frame, its always-mounted dialogs and the start page use;
 *  answers are canned. */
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
    QStringList hotNames{QStringLiteral("Hot Five")}; // the names of the hot row's games, ids from 5 up

signals:
    void navigate(QString route);
    void failed(QString message);
    void settingsLoaded(QString json);
    void downloadStarted(int gameId);
    void maximizedChanged(bool maximized);
    void themeChanged(QString theme);
    // The download-source and update dialogs stay mounted with the frame.
    void downloadSourceReady(QString json);
    void updateAvailable(QString json);
    void featuredLoaded(QString featuredJson, QString carouselJson);
    void gameInfoLoaded(QString gameJson);
    void myGameChanges(QString changesJson);
    void downloadsLoaded(QString json);
    void downloadsChanged();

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
    void loadFeatured()
    {
        called << QStringLiteral("loadFeatured");
        QStringList hot;
        for (int i = 0; i < hotNames.size(); ++i)
            hot << QStringLiteral(R"({"gameid":"%1","gamename":"%2","size":"64"})").arg(5 + i).arg(hotNames[i]);
        emit featuredLoaded(
            QStringLiteral(R"({"game_list_hot":[%1],)"
                           R"("game_list_recommend":[{"gameid":"6","gamename":"Pick Six","rating":"4.5"}]})")
                .arg(hot.join(',')),
            QStringLiteral(R"({"code":1,"data":[{"img_url":"b.png","game_id":6,"turn_type":1}]})"));
    }
    void loadGameInfo(int gameId)
    {
        emit gameInfoLoaded(QStringLiteral(R"({"gameid":"%1","gamename":"Game %1","allscreens":["s.png"]})").arg(gameId));
    }
    void loadMyGameChanges(int)
    {
        emit myGameChanges(QStringLiteral(R"({"full":true,"games":[{"id":6,"name":"Pick Six","type":1,"emuType":129,)"
                                          R"("emuName":"PSP"}],"removed":[],"revision":1,"since":0})"));
    }
    void loadDownloads() { emit downloadsLoaded(QStringLiteral("[]")); }
    void launchGame(int gameId) { called << QStringLiteral("launchGame %1").arg(gameId); }
    void log(QString) {}
    void minimizeWindow() { called << QStringLiteral("minimizeWindow"); }
    void toggleMaximizeWindow() { called << QStringLiteral("toggleMaximizeWindow"); }
    void closeWindow() { called << QStringLiteral("closeWindow"); }
    void startWindowDrag() { called << QStringLiteral("startWindowDrag"); }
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

/** The page host with its page loaded at the start route; the frame's state as one text. */
struct HostedPage
{
    explicit HostedPage(QObject *bridge) : host(QStringLiteral("bridge"), bridge, QStringLiteral("featured"))
    {
        QObject::connect(host.view->page(), &QWebEnginePage::loadFinished, [this](bool ok) { loaded = ok; });
        host.resize(1280, 800);
        host.show();
    }

    QWebEnginePage &page() { return *host.view->page(); }

    /** Waits until the frame reads `expected` (version|home item|lang|theme|title|view|maximise tooltip). */
    QString waitForFrame(const QString &expected)
    {
        const QString script = QStringLiteral(
            "(() => { const v = document.querySelector('[data-testid=app-version]');"
            " const home = document.querySelector('.nav-item[data-route=featured]');"
            " return [v ? v.textContent : '', home ? home.textContent : '', document.documentElement.lang,"
            " document.documentElement.getAttribute('data-theme'), document.title,"
            " !!document.querySelector('[data-testid=view-featured]'),"
            " document.querySelector('[data-testid=maximize]')?.getAttribute('title') ?? ''].join('|'); })()");
        QString seen;
        const bool matched = QTest::qWaitFor(
            [&] {
                seen = evaluate(page(), script).toString();
                return seen == expected;
            },
            20000);
        return matched ? expected : seen;
    }

    bool fontsLoaded()
    {
        if (!QTest::qWaitFor(
                [&] { return evaluate(page(), QStringLiteral("document.fonts.status")).toString() == "loaded"; }, 30000))
            return false;
        return evaluate(page(), QStringLiteral("document.fonts.check('16px Inter') && document.fonts.check('12px Geist')"))
            .toBool();
    }

    void screenshot(const QString &name)
    {
        if (const char *dir = std::getenv("LM_WEB_SCREENSHOT_DIR"); dir && *dir) {
            QDir().mkpath(QString::fromLocal8Bit(dir));
            QTest::qWait(300);
            host.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
        }
    }

    WebPage host;
    bool loaded = false;
};

/** The tool tip Qt shows now (its label), or null. */
QLabel *shownToolTip()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("qtooltip_label") && top->isVisible())
            return qobject_cast<QLabel *>(top);
    return nullptr;
}

/** What a person reads of a tool tip: rich text without its markup. */
QString readable(const QLabel &tip)
{
    if (!Qt::mightBeRichText(tip.text()))
        return tip.text();
    QTextDocument document;
    document.setHtml(tip.text());
    return document.toPlainText();
}

std::vector<std::string> scriptErrors(const LogCapture &log)
{
    return log.matching("[web]");
}

TEST(PageInEngine, DrawsTheFrameWithTheProgramsBridge)
{
    LogCapture log;
    HostedPage hosted(new AppBridge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hosted.loaded; }, 30000)) << "the page did not load";
    // Without a settings object the bridge says Chinese and dark; no version arrives.
    EXPECT_EQ(hosted.waitForFrame(QStringLiteral("V —|首页|zh-CN|dark|露莫模拟器|true|最大化")),
              QStringLiteral("V —|首页|zh-CN|dark|露莫模拟器|true|最大化"));
    EXPECT_TRUE(hosted.fontsLoaded());
    hosted.screenshot(QStringLiteral("engine-frame-dark-zh.png"));
    const std::string agent = evaluate(hosted.page(), QStringLiteral("navigator.userAgent")).toString().toStdString();
    std::printf("engine: %s\n", agent.c_str());
    EXPECT_EQ(scriptErrors(log), std::vector<std::string>());
}

TEST(PageInEngine, ReadsAnswersAndPropertiesThroughTheChannel)
{
    LogCapture log;
    auto *bridge = new StubBridge;
    HostedPage hosted(bridge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hosted.loaded; }, 30000)) << "the page did not load";
    const QString expected = QStringLiteral("V 9.8.7|Home|en|light|Lumora Emulator|true|Restore");
    EXPECT_EQ(hosted.waitForFrame(expected), expected);
    EXPECT_TRUE(bridge->called.contains(QStringLiteral("loadSettings")));
    EXPECT_TRUE(bridge->called.contains(QStringLiteral("isMaximized")));
    // The start page from the canned answer: the hot game, and the recommended one as installed.
    const QString cards = QStringLiteral(
        "[...document.querySelectorAll('[data-testid=game-card] .card-name, [data-testid=recommended-launch]')]"
        ".map((e) => e.textContent || e.getAttribute('aria-label')).join('|')");
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(hosted.page(), cards).toString() == "Hot Five|Launch game"; }, 20000))
        << evaluate(hosted.page(), cards).toString().toStdString();
    hosted.screenshot(QStringLiteral("engine-frame-light-en.png"));
    // A game's page with its screenshot viewer, and the library, in the program's engine.
    evaluate(hosted.page(), QStringLiteral("location.hash = '/detail/7'"));
    const QString title = QStringLiteral("document.querySelector('.hero-title')?.textContent ?? ''");
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(hosted.page(), title).toString() == "Game 7"; }, 20000));
    evaluate(hosted.page(), QStringLiteral("document.querySelector('[data-testid=shot-tile]').click()"));
    const QString zoom = QStringLiteral("document.querySelector('[data-testid=viewer-zoom]')?.textContent ?? ''");
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(hosted.page(), zoom).toString() == "100%"; }, 10000));
    evaluate(hosted.page(), QStringLiteral("location.hash = '/mygame'"));
    const QString library = QStringLiteral("document.querySelectorAll('[data-testid=library-card]').length");
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(hosted.page(), library).toInt() == 1; }, 20000));
    EXPECT_EQ(scriptErrors(log), std::vector<std::string>());
}

TEST(PageInEngine, CutsALongNameInsideItsOwnCard)
{
    // The program's engine lays out a card that is a button differently from the browser of the
    // page tests: there a long name once ran over the next cards and took their clicks.
    auto *bridge = new StubBridge;
    bridge->hotNames = {QString(5000, QChar(0xFF38)), QStringLiteral("Hot Six")};
    HostedPage hosted(bridge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hosted.loaded; }, 30000)) << "the page did not load";
    const QString cards = QStringLiteral(
        "(() => { const cards = [...document.querySelectorAll('[data-testid=hot-row] [data-testid=game-card]')];"
        " if (cards.length !== 2) return 'cards: ' + cards.length;"
        " cards[0].scrollIntoView({ block: 'center' });"
        " return cards.map((c) => { const box = c.getBoundingClientRect();"
        "   const name = c.querySelector('.card-name').getBoundingClientRect();"
        "   const hit = document.elementFromPoint(Math.min(name.right, box.right) - 4, name.top + name.height / 2);"
        "   return [name.right <= box.right + 0.5 ? 'inside' : 'over by ' + Math.round(name.right - box.right),"
        "           hit?.closest('[data-testid=game-card]') === c ? 'own click' : 'click lands elsewhere'].join(' ');"
        " }).join('|'); })()");
    const QString expected = QStringLiteral("inside own click|inside own click");
    QString seen;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (seen = evaluate(hosted.page(), cards).toString()) == expected; }, 20000))
        << seen.toStdString();
    hosted.screenshot(QStringLiteral("engine-long-name.png"));
}

TEST(PageInEngine, ShowsItsToolTipsAsWrittenWithinTheScreen)
{
    // A card's name of 5,000 characters that starts with markup, a name with markup, and a
    // button's own tip, hovered as a person does: the engine sets the view's tool tip to the title
    // under the mouse, and the tip shows once the mouse rests there.
    auto *bridge = new StubBridge;
    const QString longName =
        (QStringLiteral("<i>水晶传说</i>") + QStringLiteral("之漫漫归途CrystalTale").repeated(400))
            .left(5000);
    bridge->hotNames = {longName, QStringLiteral("<b>Hot</b> Six")};
    HostedPage hosted(bridge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hosted.loaded; }, 30000)) << "the page did not load";
    const QString names =
        QStringLiteral("[...document.querySelectorAll('[data-testid=hot-row] .card-name')]");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return evaluate(hosted.page(), names + ".length").toInt() == 2; }, 20000));
    hosted.host.activateWindow(); // tips show in the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&hosted.host));
    const struct {
        const char *name;
        QString element;
        QString title;
        bool whole;
    } cases[] = {
        {"a long card name", names + "[0]", longName, false},
        {"a card name with markup", names + "[1]", QStringLiteral("<b>Hot</b> Six"), true},
        {"a button's tip", QStringLiteral("document.querySelector('[data-testid=maximize]')"),
         QStringLiteral("Restore"), true},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QString before; // the tip shown for the case before
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return shownToolTip() == nullptr; }, 5000));
        const QVariantList middle =
            evaluate(hosted.page(),
                     QStringLiteral("(() => { const e = %1; e.scrollIntoView({ block: 'center' });"
                                    " const r = e.getBoundingClientRect();"
                                    " return [Math.round(r.left + Math.min(r.width / 2, 60)),"
                                    " Math.round(r.top + r.height / 2)]; })()")
                         .arg(c.element))
                .toList();
        ASSERT_EQ(middle.size(), 2);
        const QPoint at(middle[0].toInt(), middle[1].toInt());
        QTest::mouseMove(hosted.host.view, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hosted.host.view->toolTip() == c.title; }, 10000))
            << "the engine's tip: " << hosted.host.view->toolTip().left(80).toStdString();
        // The mouse rests on it now that the engine knows its title.
        QTest::mouseMove(hosted.host.view, at + QPoint(1, 0));
        // (A tip asked for before the engine knew the new title shows the one before until the
        // mouse moves again.)
        QLabel *tip = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (tip = shownToolTip()) != nullptr && tip->text() != before; }, 10000))
            << "no tip shows";
        before = tip->text();
        EXPECT_TRUE(screen.contains(tip->geometry()))
            << tip->width() << " x " << tip->height() << " px on a screen of " << screen.width() << " x "
            << screen.height();
        const QString read = readable(*tip);
        if (c.whole) {
            EXPECT_EQ(read.toStdString(), c.title.toStdString());
        } else {
            EXPECT_TRUE(read.startsWith(QStringLiteral("<i>水晶传说</i>"))) << read.left(40).toStdString();
            EXPECT_TRUE(read.endsWith(QChar(0x2026)));
            EXPECT_GT(read.count(QLatin1Char('\n')), 1);
        }
    }
    QToolTip::hideText();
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
