// The download source dialog: what it shows of a game's download addresses, its disclaimer link,
// its keys, and its icon from the picture cache.
#include "db/rows.h"
#include "modal.h"
#include "pngbytes.h"
#include "portalfixture.h"
#include "portal/portalurls.h"
#include "portal/records.h"
#include "tempenv.h"
#include "ui/dialogs/sourcedialog.h"
#include "ui/widgets/downloaditemmgr.h"
#include "urlrecorder.h"
#include "utils/appconfig.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace {

// Takes the addresses QDesktopServices would hand to the system's browser.
struct BrowserRecorder : UrlRecorder {
    // Routes http and https to the open slot of the UrlRecorder base, whose urls list the tests
    // read.
    BrowserRecorder()
    {
        QDesktopServices::setUrlHandler("http", this, "open");
        QDesktopServices::setUrlHandler("https", this, "open");
    }
    ~BrowserRecorder() override
    {
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
    }
};

// Sets only the share name and address, the two fields the dialog's source texts use.
dadezo::DownloadUrl source(const std::string &shareName, const std::string &address)
{
    dadezo::DownloadUrl urls;
    urls.source_data.share_name = shareName;
    urls.source_data.address = address;
    return urls;
}

// A fixed record whose icon is a path resolved against the portal's image host.
db::Game game()
{
    db::Game g;
    g.id = 1000007;
    g.name = "Moon Runner";
    g.size = "12.5";
    g.icon = "/images/1000007.png";
    return g;
}

} // namespace

TEST(SourceDialog, ShowsTheGameAndWhereItComesFrom)
{
    SourceDialog dialog(source("小明", "演示门户"), game(), nullptr);
    const auto text = [&dialog](const char *name) { return dialog.findChild<QLabel *>(name)->text(); };
    EXPECT_EQ(dialog.windowTitle(), "搜索结果");
    EXPECT_EQ(text("lblName"), "Moon Runner");
    // The size gets a "大小：" prefix and an M suffix.
    EXPECT_EQ(text("lblSize"), "大小：12.5M");
    EXPECT_EQ(text("lblSharer"), "来自小明的分享");
    EXPECT_EQ(text("lblSharerUrl"), "本次搜索结果由演示门户提供");
    auto *ok = dialog.findChild<QPushButton *>("btnOk");
    EXPECT_TRUE(ok->isDefault());
    EXPECT_FALSE(dialog.findChild<QPushButton *>("btnCancel")->autoDefault());

    // A language change puts the form's own texts back and keeps what came from the records.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&dialog, &change);
    EXPECT_EQ(ok->text(), "下载");
    EXPECT_EQ(text("lblName"), "Moon Runner");
    EXPECT_EQ(text("lblSharer"), "来自小明的分享");

    // The portal may send a bare name or the whole phrase.
    const struct {
        const char *share, *sharer;
        const char *address, *provider;
    } cases[] = {
        {"来自小明的分享", "来自小明的分享", "来源：演示", "本次搜索结果由：演示提供"},
        {"来自来自X的分享的分享", "来自X的分享", "来源来源", "本次搜索结果由提供"},
        {"", "来自的分享", "", "本次搜索结果由提供"},
        {"%1 的分享者", "来自%1 者的分享", "%2", "本次搜索结果由%2提供"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SourceDialog::sharerText(c.share), QString::fromUtf8(c.sharer)) << c.share;
        EXPECT_EQ(SourceDialog::providerText(c.address), QString::fromUtf8(c.provider)) << c.address;
    }
}

TEST(SourceDialog, DisclaimerOpensInTheUsersLanguage)
{
    setWebSiteUrl("https://site.example");
    BrowserRecorder browser;
    const struct {
        int lang;
        const char *url;
    } cases[] = {
        {0, "https://site.example/m/dutynew.html"},
        {1, "https://site.example/m/dutynew.html"},
        {2, "https://site.example/m/dutynew_en.html"},
        {3, "https://site.example/m/dutynew.html"},
    };
    for (const auto &c : cases) {
        // Language 2 opens the English disclaimer and 0, 1 and 3 open the Chinese page; appConfig
        // is global, so it is set back to 1 afterwards.
        appConfig->Lang = c.lang;
        SourceDialog dialog(source("a", "b"), game(), nullptr);
        browser.urls.clear();
        QTest::mouseClick(dialog.findChild<QPushButton *>("btnStatement"), Qt::LeftButton);
        EXPECT_EQ(browser.urls, QList<QUrl>{QUrl(c.url)}) << c.lang;
    }
    appConfig->Lang = 1;
}

TEST(SourceDialog, EnterDownloadsAndEscapeCancels)
{
    const struct {
        Qt::Key key;
        int result;
    } cases[] = {{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}};
    for (const auto &c : cases) {
        SourceDialog dialog(source("a", "b"), game(), nullptr);
        // The hook runs once exec shows the dialog: Return presses the default Download button and
        // accepts, Escape rejects.
        lmtest::onNextModal([&c](QDialog *shown) { QTest::keyClick(shown, c.key); });
        EXPECT_EQ(dialog.exec(), c.result) << c.key;
    }
}

TEST(SourceDialog, IconComesFromThePictureCacheWhileTheDialogExists)
{
    // The download manager is started because the icon is fetched through it.
    DownloadItemMgr::init();
    lmtest::PortalFixture imageHost;
    ASSERT_TRUE(imageHost.running());
    imageHost.serveFile("/wide.png", lmtest::pngBytes(200, 100, Qt::red));
    PortalUrls urls = portalUrls();
    urls.imageHost = imageHost.baseUrl();
    setPortalUrls(urls);
    db::Game g = game();
    g.icon = "/wide.png";

    SourceDialog dialog(source("a", "b"), g, nullptr);
    const QLabel *icon = dialog.findChild<QLabel *>("lblIco");
    // The icon arrives asynchronously; this waits up to 500 rounds of 10 ms.
    for (int i = 0; i < 500 && icon->pixmap().isNull(); ++i)
        QTest::qWait(10);
    ASSERT_FALSE(icon->pixmap().isNull());
    // Cut to the label's square shape before its corners were rounded.
    EXPECT_EQ(icon->pixmap().size(), QSize(200, 200));
    EXPECT_EQ(icon->pixmap().toImage().pixelColor(100, 100), QColor(Qt::red));
    EXPECT_EQ(icon->pixmap().toImage().pixelColor(0, 0).alpha(), 0);

    // A dialog closed before its picture arrives is left alone.
    { SourceDialog gone(source("a", "b"), g, nullptr); }
    QTest::qWait(20);
}

