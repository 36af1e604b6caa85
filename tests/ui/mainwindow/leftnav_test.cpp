/*
 * Tests the left navigation column against the theme pictures from the build and a private config
 * file. The column folds and unfolds with its state written back, the download badge follows a
 * DownloadMgr's itemsChanged signal by queued delivery, and the page buttons are checked for
 * icons, emitted id and indicator position. Each test gets a fresh global appConfig in a temp
 * folder, and the theme resource is registered once for the whole suite.
 */
#include "eventwait.h"
#include "download/downloadmgr.h"
#include "tempenv.h"
#include "ui/mainwindow/leftnavwidget.h"
#include "ui_leftnavwidget.h"
#include "utils/appconfig.h"

#include <gtest/gtest.h>

#include <QResource>
#include <QSignalSpy>
#include <QTest>

namespace {

class LeftNav : public ::testing::Test
{
protected:
    // If the build has not made the rcc file, registration fails and stops the setup, since the
    // icon comparisons need those pictures.
    static void SetUpTestSuite()
    {
        // The pictures come from the theme resource file the build makes.
        ASSERT_TRUE(QResource::registerResource(LM_BINARY_DIR "/bin/theme/lm_night.rcc"));
    }
    static void TearDownTestSuite() { QResource::unregisterResource(LM_BINARY_DIR "/bin/theme/lm_night.rcc"); }
    void SetUp() override
    {
        // The path is kept so tests can read the file again through a separate AppConfig.
        config = (lmtest::makeTempDir("nav") / "lumora.cfg").string();
        appConfig = new AppConfig(config);
    }
    void TearDown() override
    {
        delete appConfig;
        appConfig = nullptr;
    }
    std::string config;
};

TEST_F(LeftNav, AFoldedColumnStartsWithIconsOnlyAndAClickUnfoldsItAndSavesThat)
{
    appConfig->LeftNavFolded = true;
    LeftNavWidget nav;
    nav.show();
    QTest::qWait(0); // the stored fold state is applied after the first pass of the event loop
    QCoreApplication::processEvents();
    Ui::LeftNavWidget *ui = nav.form();
    // Folded width is 100 and unfolded width 255, and each click on tbFold switches between them.
    EXPECT_EQ(nav.width(), 100);
    EXPECT_EQ(ui->btnClassify->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_TRUE(ui->lblTitle->isHidden());
    // Icons are compared as 40-pixel images, since QIcon objects have no equality of their own.
    const QImage unfold = QIcon(":/icon/ic_unfold.svg").pixmap(40).toImage();
    EXPECT_EQ(ui->tbFold->icon().pixmap(40).toImage(), unfold);

    QTest::mouseClick(ui->tbFold, Qt::LeftButton);
    EXPECT_EQ(nav.width(), 255);
    EXPECT_EQ(ui->btnMyGame->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_FALSE(ui->lblVersion->isHidden());
    // A fresh AppConfig on the same file proves the unfolded state reached the disk, not only
    // memory.
    AppConfig reread(config);
    EXPECT_FALSE(reread.LeftNavFolded);

    QTest::mouseClick(ui->tbFold, Qt::LeftButton);
    EXPECT_EQ(nav.width(), 100);
    EXPECT_TRUE(AppConfig(config).LeftNavFolded);
}

TEST_F(LeftNav, TheDownloadBadgeCountsTheManagersUnfinishedTasksInTheThemesNumberColour)
{
    // Theme 1 expects number colour #35384D, theme 0 expects #9B9B9B, and both expect a fully
    // transparent badge background.
    for (const int theme : {1, 0}) {
        appConfig->Theme = theme;
        // The manager exists before the widget in each round, so the widget is built while it
        // exists.
        DownloadMgr manager;
        LeftNavWidget nav;
        auto *badge = nav.form()->btnDownloadMgr;
        EXPECT_EQ(badge->numberColor, QColor(theme == 1 ? "#35384D" : "#9B9B9B"));
        EXPECT_EQ(badge->badgeColor.alpha(), 0);
        emit manager.itemsChanged(3);
        EXPECT_EQ(badge->count, 0); // queued
        // LM_TRY_EQ retries until the count changes, so the value is seen once the queued delivery
        // has run.
        LM_TRY_EQ(badge->count, 3);
        emit manager.itemsChanged(0);
        LM_TRY_EQ(badge->count, 0);
    }
}

TEST_F(LeftNav, APageButtonGetsTheCheckedIconTheOthersThePlainOnesAndItsIdIsSent)
{
    LeftNavWidget nav;
    nav.show();
    QCoreApplication::processEvents();
    QSignalSpy changed(&nav, &LeftNavWidget::itemChanged);
    Ui::LeftNavWidget *ui = nav.form();
    QTest::mouseClick(ui->btnMyGame, Qt::LeftButton);
    ASSERT_EQ(changed.size(), 1);
    // Clicking btnMyGame emits itemChanged once with id 2 and leaves only that button checked.
    EXPECT_EQ(changed[0][0].toInt(), 2);
    EXPECT_TRUE(ui->btnMyGame->isChecked());
    EXPECT_FALSE(ui->btnChoiceness->isChecked());

    const auto same = [](QAbstractButton *button, const char *file) {
        return button->icon().pixmap(40).toImage() == QIcon(file).pixmap(40).toImage();
    };
    EXPECT_TRUE(same(ui->btnMyGame, ":/icon/ic_mygame_checked.svg"));
    EXPECT_TRUE(same(ui->btnChoiceness, ":/icon/ic_choiceness.svg"));
    EXPECT_TRUE(same(ui->btnClassify, ":/icon/ic_classify.svg"));
    EXPECT_TRUE(same(ui->btnDownloadMgr, ":/icon/ic_download2.svg"));
    EXPECT_FALSE(same(ui->btnMyGame, ":/icon/ic_mygame.svg"));

    QWidget *indicator = nav.indicator();
    EXPECT_TRUE(indicator->isVisible());
    EXPECT_EQ(indicator->x(), ui->btnMyGame->x());
    // The indicator is 37 pixels tall and centred on the checked button: its y is the button's y
    // plus half the leftover height.
    EXPECT_EQ(indicator->y(), ui->btnMyGame->y() + (ui->btnMyGame->height() - 37) / 2);
}

} // namespace
