// A demo-portal game from the window's own entry points: its card's button asks for it, the
// source dialog (with the game's icon from the picture cache) confirms it, it downloads with its
// emulator and runtime component, and the same button starts it in the demo emulator.
#include "app/dialogseams.h"
#include "corekit/fileutil.h"
#include "db/dbutil.h"
#include "demoportalfixture.h"
#include "emulator/emulatorutil.h"
#include "emulator/runninggame.h"
#include "modal.h"
#include "portal/lmhttp.h"
#include "ui/dialogs/sourcedialog.h"
#include "ui/mainwindow/dialogregistry.h"
#include "ui/mainwindow/loadingwidget.h"
#include "ui/mainwindow/mainwindow.h"
#include "ui/widgets/progressbutton.h"
#include "utils/apppaths.h"
#include "utils/lmutil.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

class GameRoadTest : public DemoPortalFixture
{
protected:
    void SetUp() override
    {
        DemoPortalFixture::SetUp();
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-gpu-compositing", 1);
        for (const std::string *dir : {&dataFolderPath, &tmpFolderPath, &cacheFolderPath})
            fs::create_directories(*dir);
        fs::create_directories(root / "roms");
        settings->update([](AppSettings &s) { s.CheckUpdate = false; });
        programThreadPool = &pool;
        LmUtil::initGlide();
        registerDialogSeams();
    }
    void TearDown() override
    {
        waitFor([this] { return pool.activeThreadCount() == 0; });
        dialogSeams() = DialogSeams{};
        programThreadPool = nullptr;
        DemoPortalFixture::TearDown();
    }

    QThreadPool pool;
};

} // namespace

TEST_F(GameRoadTest, APortalGameIsConfirmedDownloadedAndLaunchedFromItsCard)
{
    MainWindow window;
    window.show();
    // The start-up task brings the portal's emulators and components into the library.
    ASSERT_TRUE(waitFor([&] { return window.loadingWidget()->isDone() && !moduleList.empty(); }));
    db::Emulator emulator;
    ASSERT_TRUE(DbUtil::getEmulatorByType(129, emulator));
    ASSERT_FALSE(emulator.installed);
    emulator.dependencies = {"1"}; // the PSP emulator needs the demo runtime
    ASSERT_TRUE(DbUtil::replace(emulator));

    db::Game card;
    onWorker([&card] {
        dadezo::Game record;
        ASSERT_EQ(LMHttp::getGameInfo(record, 100007), 1);
        DbUtil::toDbGame(record, card);
    });
    ProgressButton button(&window);
    button.itemType = ITEM_GAME;
    button.typeId = static_cast<uint32_t>(card.id);
    button.setState(QProgressButton::Get);

    // The source dialog shows the game with its icon; "下载" confirms it.
    QString shownName;
    bool iconShown = false;
    lmtest::onNextModal([&](QDialog *dialog) {
        ASSERT_TRUE(qobject_cast<SourceDialog *>(dialog));
        shownName = dialog->findChild<QLabel *>("lblName")->text();
        const QLabel *icon = dialog->findChild<QLabel *>("lblIco");
        for (int i = 0; i < 300 && icon->pixmap().isNull(); ++i)
            QTest::qWait(10);
        iconShown = !icon->pixmap().isNull();
        dialog->findChild<QPushButton *>("btnOk")->click();
    });
    window.onGameButtonClicked(card, &button);
    EXPECT_EQ(shownName, "Moon Runner");
    EXPECT_TRUE(iconShown);
    ASSERT_NE(button.taskId, 0);

    ASSERT_TRUE(waitFor([&] { return button.state() == QProgressButton::Launch; }));
    db::Game game;
    ASSERT_TRUE(DbUtil::getById(card.id, game));
    EXPECT_TRUE(game.installed);
    ASSERT_TRUE(DbUtil::getById(emulator.id, emulator));
    EXPECT_TRUE(emulator.installed);
    EXPECT_TRUE(ModuleUtil::isMarkedInstalled(1));

    // The same button now starts the game in the demo emulator.
    const fs::path exe = fs::path(EmulatorUtil::getEmulatorDir(129, emulator.name)) / "PPSSPPWindows64.exe";
    window.onGameButtonClicked(card, &button);
    ASSERT_TRUE(waitFor([&] { return fs::exists(exe.string() + ".record.json") && !RunningGame::busy(); }));
    const auto record =
        nlohmann::json::parse(corekit::readTextFile(exe.string() + ".record.json"), nullptr, false);
    ASSERT_TRUE(record.contains("args"));
    EXPECT_TRUE(fs::equivalent(record["args"].back().get<std::string>(),
                               fs::path(game.save_menu) / "Moon Runner.iso"));
}
