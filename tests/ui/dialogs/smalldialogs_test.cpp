// The about, contact and QR dialogs.
#include "app/weburl.h"
#include "dialogtest.h"
#include "portal/portalurls.h"
#include "portal/records.h"
#include "pngbytes.h"
#include "portalfixture.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/contactusdialog.h"
#include "ui/dialogs/qrdialog.h"
#include "ui/widgets/downloaditemmgr.h"
#include "ui_aboutdialog.h"
#include "ui_contactusdialog.h"
#include "ui_qrdialog.h"
#include "utils/buildinfo.h"
#include "utils/lmutil.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDate>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTest>

namespace {

// Receives the addresses QDesktopServices would hand to the system.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Registering this object for both schemes makes QDesktopServices::openUrl call the open slot
    // instead of the system browser, until the destructor removes the handlers.
    UrlRecorder()
    {
        QDesktopServices::setUrlHandler("http", this, "open");
        QDesktopServices::setUrlHandler("https", this, "open");
    }
    ~UrlRecorder() override
    {
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
    }
    // Every address handed over, in order; tests clear it between cases.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

TEST(AboutDialog, VersionBuildAndRightsNoticeEndingWithThisYear)
{
    // The version label is built from appVersion, the build label holds interiorVersion and
    // buildTime, and the rights notice must end in "2021-" plus the current year computed at run
    // time.
    AboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "关于");
    EXPECT_EQ(dialog.form()->lblVersion->text(), QStringLiteral("露莫模拟器 v%1").arg(appVersion));
    EXPECT_TRUE(dialog.form()->lblBuild->text().contains(QString::fromUtf8(interiorVersion)));
    EXPECT_TRUE(dialog.form()->lblBuild->text().contains(QString::fromUtf8(buildTime)));
    const QString year = QString::number(QDate::currentDate().year());
    EXPECT_TRUE(dialog.form()->lblRights->text().endsWith("2021-" + year)) << dialog.form()->lblRights->text().toStdString();
    EXPECT_FALSE(dialog.form()->lbl->pixmap().isNull());
    // The dialog is shown so the mouse click goes to a visible button; the close button accepts
    // rather than rejects.
    dialog.show();
    QTest::mouseClick(dialog.form()->btnClose, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(WebUrl, OnlyHttpAndHttpsAddressesWithAHostReachTheSystem)
{
    const struct {
        const char *text;
        bool accepted;
    } cases[] = {
        {"https://lumora.example", true},  {"http://lumora.example/a?b=1", true}, {"HTTP://LUMORA.EXAMPLE", true},
        {"lumora.example", false},         {"file:///etc/passwd", false},        {"javascript:alert(1)", false},
        {"ftp://lumora.example", false},   {"http://", false},                   {"", false},
        {"mailto:a@lumora.example", false},
    };
    UrlRecorder recorder;
    for (const auto &c : cases) {
        EXPECT_EQ(webUrl(c.text).isValid(), c.accepted) << c.text;
        // Cleared per case so the count belongs to this case's openWebUrl alone.
        recorder.opened.clear();
        openWebUrl(c.text);
        EXPECT_EQ(recorder.opened.size(), c.accepted ? 1 : 0) << c.text;
    }
}

TEST(ContactUsDialog, CopiesValuesOnButtonsAndLeftPressesAndOpensTheWebSite)
{
    lmtest::ToastRecorder toasts;
    dadezo::ContactInfo info;
    info.email = "support@lumora.example";
    info.qq = "10000";
    info.qq_group = "";
    info.website = "https://lumora.example";
    ContactUsDialog dialog(info);
    dialog.show();
    auto *ui = dialog.form();
    EXPECT_EQ(dialog.windowTitle(), "联系我们");
    EXPECT_EQ(ui->btnWebSite->text(), "https://lumora.example");
    QClipboard *clipboard = QGuiApplication::clipboard();

    QTest::mouseClick(ui->tbCopyEmail, Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), "support@lumora.example");
    QTest::mouseClick(ui->tbCopyQQ, Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), "10000");

    // A known clipboard value shows whether the right press below copied anything.
    clipboard->setText("before");
    QTest::mousePress(ui->lblEmail, Qt::RightButton);
    EXPECT_EQ(clipboard->text(), "before"); // a right press copies nothing
    // A left press on the value label copies just like its copy button.
    QTest::mousePress(ui->lblQQ, Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), "10000");
    // An empty value still copies (nothing) and says so.
    QTest::mouseClick(ui->tbCopyQQGroup, Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), "");
    // Four copies raised a toast: the email and QQ buttons, the QQ label press and the empty QQ
    // group; the right press raised none.
    ASSERT_EQ(toasts.toasts.size(), 4u);
    for (const auto &[type, text] : toasts.toasts) {
        EXPECT_EQ(type, 0);
        EXPECT_EQ(text, "复制成功");
    }

    // The recorder is made only now, so only the web site button's address lands in it.
    UrlRecorder recorder;
    QTest::mouseClick(ui->btnWebSite, Qt::LeftButton);
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl("https://lumora.example"));
}

TEST(ContactUsDialog, ALongValueIsCutToTheDialogButCopiedAndOpenedWhole)
{
    lmtest::ToastRecorder toasts;
    // "support" repeated 60 times is a 420-character name, far wider than the dialog.
    const std::string longName = QStringLiteral("support").repeated(60).toStdString();
    dadezo::ContactInfo info;
    info.email = longName + "@lumora.example";
    info.website = "https://lumora.example/" + longName;
    ContactUsDialog dialog(info);
    dialog.show();
    // Several event rounds let the layout and the text cutting settle before widths are measured.
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents();
    auto *ui = dialog.form();
    EXPECT_LE(dialog.width(), 323);
    // The shown texts end in U+2026, an ellipsis, while the clipboard and the opened address below
    // keep the whole value.
    EXPECT_TRUE(ui->lblEmail->text().endsWith(QChar(0x2026))) << ui->lblEmail->text().toStdString();
    EXPECT_TRUE(ui->btnWebSite->text().endsWith(QChar(0x2026)));

    QTest::mouseClick(ui->tbCopyEmail, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), info.email);
    UrlRecorder recorder;
    QTest::mouseClick(ui->btnWebSite, Qt::LeftButton);
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0].toString().toStdString(), info.website);
}

TEST(ContactUsDialog, AWebSiteThatIsNoWebAddressIsNotOpened)
{
    dadezo::ContactInfo info;
    info.website = "file:///home";
    ContactUsDialog dialog(info);
    UrlRecorder recorder;
    // A file: address fails webUrl, so the button hands nothing to the recorder.
    QTest::mouseClick(dialog.form()->btnWebSite, Qt::LeftButton);
    EXPECT_TRUE(recorder.opened.isEmpty());
}

TEST(QrDialog, ShowsThePictureAndTakesItFromTheCacheTheSecondTime)
{
    lmtest::PortalFixture portal;
    ASSERT_TRUE(portal.running());
    // Four portal roles point at the fixture and the fifth is left empty.
    setPortalUrls({portal.baseUrl(), portal.baseUrl(), portal.baseUrl(), portal.baseUrl(), ""});
    portal.serveFile("/images/qr/gamepad.png", lmtest::pngBytes(300, 300, Qt::darkGreen));
    LmUtil::initGlide();
    // The second dialog must also get its picture, while the portal is hit only once, so the
    // second picture came from the cache.
    for (int run = 0; run < 2; ++run) {
        QrDialog dialog;
        EXPECT_EQ(dialog.windowTitle(), "购买手柄");
        ASSERT_TRUE(lmtest::waitUntil([&] { return !dialog.form()->lblQr->pixmap().isNull(); })) << run;
    }
    EXPECT_EQ(portal.hits("GET", "/images/qr/gamepad.png"), 1);
}

TEST(QrDialog, AFailedFetchLeavesOnlyTheCaption)
{
    lmtest::PortalFixture portal;
    setPortalUrls({portal.baseUrl(), portal.baseUrl(), portal.baseUrl(), portal.baseUrl(), ""});
    LmUtil::initGlide();
    QrDialog dialog;
    // No file is served, so the fetch fails; waiting for the download pool and then processing
    // events delivers that failure before the label is checked.
    DownloadItemMgr::instance()->pool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.form()->lblQr->pixmap().isNull());
    EXPECT_EQ(dialog.form()->lblWxScan->text(), "微信扫一扫");
}

#include "smalldialogs_test.moc"
