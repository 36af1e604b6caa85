// The user popup: its buttons, the name copy and the contact road over a local portal.
#include "app/dialogseams.h"
#include "dialogtest.h"
#include "modal.h"
#include "portaltest.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/contactusdialog.h"
#include "ui/dialogs/userinfowidget.h"
#include "ui/widgets/loadingwidget2.h"
#include "ui_contactusdialog.h"
#include "ui_userinfowidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTest>
#include <QToolButton>

namespace {

// For its lifetime it takes over opening of http URLs and records each one instead. The destructor
// releases the scheme.
class HelpRecorder : public QObject
{
    Q_OBJECT
public:
    HelpRecorder() { QDesktopServices::setUrlHandler("http", this, "open"); }
    ~HelpRecorder() override { QDesktopServices::unsetUrlHandler("http"); }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Builds on PortalTest and shows a 900x600 parent window for the popup. TearDown clears the
// openSettings seam so a counter set by one test cannot reach the next.
class UserPopup : public PortalTest
{
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        window.resize(900, 600);
        window.show();
    }
    void TearDown() override
    {
        dialogSeams().openSettings = {};
        PortalTest::TearDown();
    }
    QWidget window;
};

} // namespace

TEST_F(UserPopup, NameCopiesWithAnyButtonAndEscapeHides)
{
    appConfig->update([](AppSettings &s) { s.Uid = "4711"; });
    lmtest::ToastRecorder toasts;
    UserInfoWidget popup(&window);
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::FramelessWindowHint));
    // showPopup reads Uid from the config, so the update above has to come first. The label shows
    // it after the UID prefix.
    popup.showPopup();
    EXPECT_EQ(popup.form()->lblUsername->text(), "UID4711");
    QGuiApplication::clipboard()->clear();
    // A right-button press copies here and a left-button press below, so copying does not hang on
    // the button.
    QTest::mousePress(popup.form()->lblUsername, Qt::RightButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "UID4711");
    // Exactly one toast is expected, of kind 0, carrying the copy message.
    ASSERT_EQ(toasts.toasts.size(), 1u);
    EXPECT_EQ(toasts.toasts[0], std::make_pair(0, QString("复制用户名成功")));
    QTest::keyClick(&popup, Qt::Key_Escape);
    EXPECT_TRUE(popup.isHidden());

    // A name too long for the popup is cut there and copied whole.
    const std::string uid = QStringLiteral("4711").repeated(100).toStdString();
    // 100 repetitions of "4711" give a 400-character uid, far wider than the label.
    appConfig->update([&uid](AppSettings &s) { s.Uid = uid; });
    popup.showPopup();
    // Ten event passes let the popup settle before its label is checked for the trailing ellipsis
    // U+2026.
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents();
    EXPECT_TRUE(popup.form()->lblUsername->text().endsWith(QChar(0x2026)));
    QTest::mousePress(popup.form()->lblUsername, Qt::LeftButton);
    // The clipboard gets the prefix plus the whole uid, not the shortened label text.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "UID" + uid);
}

TEST_F(UserPopup, ButtonsOpenSettingsAboutAndTheHelpSite)
{
    UserInfoWidget popup(&window);
    int settings = 0;
    // The seam stands in for the settings dialog, so the click only bumps the counter.
    dialogSeams().openSettings = [&] { ++settings; };
    popup.form()->btnSetting->click();
    EXPECT_EQ(settings, 1);

    QWidget *parent = nullptr;
    // The callback receives the next modal dialog. Its parent shows that About hangs off the
    // popup's parent window, not off the frameless popup.
    lmtest::onNextModal([&](QDialog *d) {
        EXPECT_NE(qobject_cast<AboutDialog *>(d), nullptr);
        parent = d->parentWidget();
    });
    popup.form()->btnAbout->click();
    EXPECT_EQ(parent, &window);

    // The help button opens the configured site with /category/7.html appended, and nothing else.
    setHelpSiteUrl("http://help.lumora.example");
    HelpRecorder recorder;
    popup.form()->btnHelp->click();
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl("http://help.lumora.example/category/7.html"));
}

TEST_F(UserPopup, ContactOpensTheDialogWithTheRecordUnderTheOverlay)
{
    // The portal answers code 1 with the contact fields, and the dialog's email label must show
    // that email.
    portal.answer("GET", "/api/index/contactus/",
                  lmtest::reply(200, R"({"code":1,"email":"support@lumora.example","qq":"10000","qq_group":"20000","website":"https://lumora.example"})"));
    UserInfoWidget popup(&window);
    QString email;
    int overlays = -1;
    lmtest::onNextModal([&](QDialog *d) {
        auto *contact = qobject_cast<ContactUsDialog *>(d);
        ASSERT_NE(contact, nullptr);
        email = contact->form()->lblEmail->text();
        // Counting LoadingWidget2 children while the dialog is up shows exactly one busy overlay
        // over the window; after the click returns, none is left.
        overlays = static_cast<int>(window.findChildren<LoadingWidget2 *>().size());
    });
    popup.form()->btnContactUs->click();
    EXPECT_EQ(email, "support@lumora.example");
    EXPECT_EQ(overlays, 1);
    EXPECT_TRUE(window.findChildren<LoadingWidget2 *>().isEmpty());
}

TEST_F(UserPopup, AFailedContactRequestShowsTheMessageOnly)
{
    // A code 0 reply is a failure: no dialog opens, one toast of kind 3 carries msg, and the
    // overlay is removed.
    portal.answer("GET", "/api/index/contactus/", lmtest::reply(200, R"({"code":0,"msg":"服务维护中"})"));
    lmtest::ToastRecorder toasts;
    UserInfoWidget popup(&window);
    bool opened = false;
    lmtest::onNextModal([&](QDialog *) { opened = true; });
    popup.form()->btnContactUs->click();
    // No modal marks the end of the request here, so a short wait lets it finish before the
    // checks.
    QTest::qWait(50);
    EXPECT_FALSE(opened);
    ASSERT_EQ(toasts.toasts.size(), 1u);
    EXPECT_EQ(toasts.toasts[0].first, 3);
    EXPECT_EQ(toasts.toasts[0].second, "服务维护中");
    EXPECT_TRUE(window.findChildren<LoadingWidget2 *>().isEmpty());
}

#include "userinfowidget_test.moc"
