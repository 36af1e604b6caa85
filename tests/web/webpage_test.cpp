/*
 * Tests the page host: which start address it picks from LM_WEB_URL and LM_WEB_DIST, whether a
 * page loaded from a temporary folder talks to the bridge over the web channel, stays on its
 * document and sends its confirm boxes through the dialog seams, and whether the view's dark
 * palette stays off its child widgets. EnvVar scopes each environment change, so cases run in a
 * loop never see each other's settings. pageFolder writes the index.html that LM_WEB_DIST points
 * the host at.
 */
#include "eventwait.h"
#include "app/dialogseams.h"
#include "db/dbutil.h"
#include "logcapture.h"
#include "tempenv.h"
#include "web/appbridge.h"
#include "web/webpage.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Sets (or, for nullptr, removes) an environment variable for one scope.
class EnvVar
{
public:
    // The old value is saved before the change so the destructor can put it back; a variable that
    // was unset before ends unset, not set to an empty string.
    EnvVar(const char *name, const char *value) : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; every caller here passes a
    // string literal.
    const char *m_name;
    std::optional<std::string> m_old;
};

// Returns the folder rather than the file, because LM_WEB_DIST names a folder that must contain
// index.html.
fs::path pageFolder(const std::string &html)
{
    const fs::path dir = lmtest::makeTempDir("page");
    std::ofstream(dir / "index.html") << html;
    return dir;
}

TEST(WebPage, StartAddressComesFromTheDevelopmentSettingsOnlyWhenSafe)
{
    const std::string dist = pageFolder("<html></html>").string();
    const std::string empty = lmtest::makeTempDir("empty").string();
    const std::string fileUrl = QUrl::fromLocalFile(QString::fromStdString(dist + "/index.html")).toString().toStdString();
    const struct {
        const char *name;
        const char *webUrl;
        const char *webDist;
        const char *route;
        std::string expected;
    } cases[] = {
        {"compiled-in page", nullptr, nullptr, "featured", "qrc:/web/index.html#/featured"},
        {"empty route", nullptr, nullptr, "", "qrc:/web/index.html"},
        {"development server on loopback", "http://127.0.0.1:5173/", dist.c_str(), "featured",
         "http://127.0.0.1:5173/#/featured"},
        {"localhost", "http://localhost:5173", nullptr, "featured", "http://localhost:5173#/featured"},
        {"IPv6 loopback", "http://[::1]:5173/", nullptr, "", "http://[::1]:5173/"},
        {"another host is ignored", "http://example.org/", nullptr, "featured", "qrc:/web/index.html#/featured"},
        {"not http is ignored", "file:///tmp/x.html", dist.c_str(), "featured", fileUrl + "#/featured"},
        {"folder with index.html", "", dist.c_str(), "featured", fileUrl + "#/featured"},
        {"folder without index.html", nullptr, empty.c_str(), "featured", "qrc:/web/index.html#/featured"},
        {"missing folder", nullptr, "/no/such/folder", "", "qrc:/web/index.html"},
    };
    // Both EnvVars are destroyed at the end of each pass, so every case starts from the
    // environment the loop began with.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EnvVar url("LM_WEB_URL", c.webUrl);
        EnvVar folder("LM_WEB_DIST", c.webDist);
        EXPECT_EQ(WebPage::startUrl(c.route).toStdString(), c.expected);
    }
}

// The one test that runs the web engine: a page inside the host calls the bridge and hears its
// signals through the channel (the library list among them), moves between routes, cannot leave
// its document, and asks its confirmations in the program's message box.
TEST(WebPage, PageTalksToTheBridgeAndStaysOnItsDocument)
{
    // These are set before any view is made, since the engine reads them when it starts.
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-gpu-compositing", 1);
    const fs::path dir = pageFolder(R"(<!DOCTYPE html><html><head><title>start</title></head><body><script>
new QWebChannel(qt.webChannelTransport, function (channel) {
  var bridge = channel.objects.bridge;
  bridge.navigate.connect(function (route) { document.title = 'navigate:' + route; });
  bridge.isMaximized(function (maximized) {
    bridge.log('hello from the page, lang ' + bridge.lang);
    bridge.myGamesLoaded.connect(function (games) {
      document.title = 'maximized:' + maximized + ' games:' + games;
    });
    bridge.loadMyGames();
  });
});
</script></body></html>)");
    EnvVar url("LM_WEB_URL", nullptr);
    EnvVar folder("LM_WEB_DIST", dir.c_str());
    LogCapture log;
    // The database gets a fresh path, and one installed game is stored in it, so the page's
    // library list has a single known entry to show in the title below.
    DbUtil::setDbPath((lmtest::makeTempDir("db") / "lumora.db").string());
    ASSERT_TRUE(DbUtil::init());
    db::Game game;
    game.id = 3;
    game.name = "晶石";
    game.emu_type = 120;
    game.type = 2;
    game.installed = true;
    ASSERT_TRUE(DbUtil::replace(game));

    // No parent is given here; the check after construction shows the host takes the bridge as its
    // child, so the test never deletes it.
    auto *bridge = new AppBridge;
    WebPage page("bridge", bridge, "featured");
    EXPECT_EQ(bridge->parent(), &page);
    page.resize(400, 300);
    page.show();
    // The page sets this title only inside the myGamesLoaded handler, which it connects after the
    // isMaximized answer arrives. A match therefore proves a round trip through the channel. The
    // 60 s limit covers the engine's first start.
    LM_TRY_EQ_WITHIN(page.view->title(), QString::fromUtf8(R"(maximized:false games:[{"emuName":"GBA","emuType":120,"icon":"",)"
                                                R"("id":3,"lang":0,"name":"晶石","size":"","type":2}])"), 60000);
    EXPECT_EQ(log.matching("info [web] hello from the page, lang 1").size(), 1u);
    EXPECT_EQ(page.view->url().fragment(), "/featured");

    // The page's navigate handler turns the route into the title, so this checks a signal from C++
    // reaching the page.
    emit bridge->navigate("detail/5");
    LM_TRY_EQ(page.view->title(), QString("navigate:detail/5"));

    // A route change stays; a document change is refused.
    page.view->page()->runJavaScript("location.hash = '#/mygames'");
    LM_TRY_EQ(page.view->url().fragment(), QString("/mygames"));
    // A full document change must be refused and logged, unlike the hash change above.
    page.view->page()->runJavaScript("location.href = 'http://127.0.0.1:9/elsewhere'");
    LM_TRY_TRUE(!log.matching("navigation refused: http://127.0.0.1:9/elsewhere").empty());
    // The script still running and setting the title shows that the same document stayed loaded
    // after the refusal.
    page.view->page()->runJavaScript("document.title = 'still here'");
    LM_TRY_EQ(page.view->title(), QString("still here"));
    EXPECT_EQ(page.view->url().adjusted(QUrl::RemoveFragment), QUrl::fromLocalFile(QString::fromStdString((dir / "index.html").string())));

    // The page's confirmation box is the program's message box: OK is yes, anything else no.
    std::vector<QString> asked;
    // Answers are taken front-first: the first confirm gets Ok (true), the second Cancel (false),
    // giving "confirm:truefalse".
    std::vector<int> answers{MessageButton::Ok, MessageButton::Cancel};
    dialogSeams().message = [&](const QString &title, const QString &text, MessageIcon, int buttons, int defaultButton) {
        asked.push_back(title + "|" + text + "|" + QString::number(buttons) + "|" + QString::number(defaultButton));
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
    page.view->page()->runJavaScript("document.title = 'confirm:' + confirm('重新启动？') + confirm('again')");
    LM_TRY_EQ(page.view->title(), QString("confirm:truefalse"));
    // The seams are reset so later tests get the real message box rather than this lambda, which
    // captures locals that are about to go out of scope.
    dialogSeams() = DialogSeams{};
    const QString okCancel = QString::number(MessageButton::Ok | MessageButton::Cancel);
    const QString ok = QString::number(MessageButton::Ok);
    EXPECT_EQ(asked, (std::vector<QString>{"提示|重新启动？|" + okCancel + "|" + ok, "提示|again|" + okCancel + "|" + ok}));
}

// The engine's own boxes are children of the view: the view's dark background must not become
// theirs, or their text in the light theme is unreadable.
TEST(WebPage, DarkBackgroundIsTheViewsOnly)
{
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-gpu-compositing", 1);
    const QColor dark(20, 18, 27);
    // A null bridge is enough here, since no page script is checked.
    WebPage page("bridge", nullptr, "featured");
    // The label, parented to the view, stands in for the engine's own boxes. ensurePolished on
    // both applies the style, so the palettes compared below are the final ones.
    QLabel box(QStringLiteral("更改语言需重新打开软件后才生效"), page.view);
    box.ensurePolished();
    page.view->ensurePolished();
    EXPECT_NE(box.palette().color(QPalette::Window), dark);
    EXPECT_EQ(page.view->palette().color(QPalette::Window), dark);
}

} // namespace
