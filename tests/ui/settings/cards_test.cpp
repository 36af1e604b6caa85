/*
 * Tests the emulator and runtime-component cards on the settings page. Each test builds an
 * EmuItemWidget or ModuleItemWidget from an emulator row or module record, then clicks its tool
 * buttons or its progress button. It then checks the labels, the button state, the tasks held by
 * the download manager, the files on disk and the emitted signals. SettingsFixture supplies the
 * shared pieces: row(), report(), tasks(), mgr, dataFolderPath, the recorded questions and opened
 * URLs, and the scripted answer to confirmation dialogs. Tests set that answer before each click
 * whose confirmation it decides.
 */
#include "app/signalmgr.h"
#include "db/dbutil.h"
#include "logcapture.h"
#include "settingsfixture.h"
#include "ui/settings/emuitemwidget.h"
#include "ui/settings/moduleitemwidget.h"
#include "ui/widgets/progressbutton.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace fs = std::filesystem;

namespace {

using State = QProgressButton::State;

// Finds a child by objectName at any depth; findChild returns null when no child has that name, so
// the card must keep these object names for the tests to work.
QLabel *label(QWidget *card, const char *name) { return card->findChild<QLabel *>(name); }
QToolButton *tool(QWidget *card, const char *name) { return card->findChild<QToolButton *>(name); }

class Cards : public SettingsFixture
{
};

TEST_F(Cards, EmulatorCardShowsItsStateAndTheMatchingButtons)
{
    // Each row gives the emulator type, the install flag and an optional progress report, followed
    // by everything the card is expected to show for that input.
    const struct {
        const char *name;
        int64_t emuType;
        bool installed;
        int32_t reportStatus; // -1: no report
        const char *title, *status, *style;
        bool tools;
        State state;
        int progress;
    } cases[] = {
        {"not installed", 125, false, -1, "Nes(FC)", "未安装", "color: rgb(105, 105, 120);", false, State::Get, 0},
        {"installed", 125, true, -1, "Nes(FC)", "已安装", " color: rgba(44, 247, 64, 0.9);", true, State::Launch, 0},
        {"downloading", 125, false, DOWNLOADING, "Nes(FC)", "未安装", "color: rgb(105, 105, 120);", false,
         State::Downloading, 40},
        {"failed", 146, false, FAILED, "Nes(MAMEPlus)", "未安装", "color: rgb(105, 105, 120);", false, State::Retry,
         0},
        {"unknown platform", 999, true, -1, "UNKNOW", "已安装", " color: rgba(44, 247, 64, 0.9);", true,
         State::Launch, 0},
    };
    // For the "downloading" row, the report after construction must move the button from Get to
    // Downloading with progress 40, the fifth argument of report().
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db::Emulator r = row(static_cast<int>(c.emuType), "Nes");
        r.version = "1.2";
        r.desc = "An emulator";
        r.installed = c.installed;
        EmuItemWidget card(r);
        // The report is sent after the card exists, so the card must react to live reports and not
        // only read state when it is built.
        if (c.reportStatus >= 0)
            report(ITEM_EMULATOR, static_cast<int32_t>(r.id), c.reportStatus, 77, 40, 100);
        EXPECT_EQ(label(&card, "lblName")->text(), c.title);
        EXPECT_EQ(label(&card, "lblVersion")->text(), "v1.2");
        EXPECT_EQ(label(&card, "lblDesc")->text(), "An emulator");
        EXPECT_EQ(label(&card, "lblStatus")->text(), c.status);
        EXPECT_EQ(label(&card, "lblStatus")->styleSheet(), c.style);
        // The reset, remove, open and settings buttons are visible exactly when the emulator is
        // installed, even for the unknown platform 999.
        for (const char *name : {"tbReset", "tbRemove", "tbOpen", "tbSetting"})
            EXPECT_EQ(!tool(&card, name)->isHidden(), c.tools) << name;
        ProgressButton *button = card.downloadButton();
        // The download button is hidden exactly when the emulator is installed, the opposite of
        // the tool buttons.
        EXPECT_EQ(button->isHidden(), c.installed);
        EXPECT_EQ(button->itemType, ITEM_EMULATOR);
        EXPECT_EQ(button->typeId, static_cast<uint32_t>(r.id));
        EXPECT_EQ(button->state(), c.state);
        EXPECT_EQ(button->progress, c.progress);
        // The Get caption stays the same in every state and case.
        EXPECT_EQ(button->getText, "下载");
    }
}

// One click on an uninstalled emulator must create exactly one manager task, bind the button to
// that task's id and log the download once.
TEST_F(Cards, EmulatorDownloadStartsOneTaskWithItsComponents)
{
    db::Emulator r = row(125, "Nes");
    r.installed = false;
    r.download_url = "http://127.0.0.1:9/nes.zip";
    EmuItemWidget card(r);
    LogCapture log;
    card.downloadButton()->click();
    auto all = tasks();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].itemType, ITEM_EMULATOR);
    EXPECT_EQ(all[0].typeId, r.id);
    EXPECT_EQ(card.downloadButton()->taskId, all[0].id);
    EXPECT_EQ(log.matching("download emulator Nes...").size(), 1u);

    // While that task runs, further clicks are the button's own (pause), never a second task.
    report(ITEM_EMULATOR, static_cast<int32_t>(r.id), DOWNLOADING, all[0].id, 1, 10);
    card.downloadButton()->click();
    EXPECT_EQ(tasks().size(), 1u);
}

// The install folder with the two per-user configuration folders and a file of the emulator.
fs::path populate(const db::Emulator &r)
{
    // Builds the folder from emulator type and name through the same helper the card uses, so the
    // tests and the card point at one directory.
    const fs::path dir = EmulatorUtil::getEmulatorDir(static_cast<int>(r.emu_type), r.name);
    testfiles::write(dir / "UserGamePadCfg/pad.cfg", "pad");
    testfiles::write(dir / "UserKeyBoardCfg/keys.cfg", "keys");
    testfiles::write(dir / "KeyBoardCfg/keys.cfg", "default keys");
    testfiles::write(dir / "emu.exe", "exe");
    return dir;
}

// Cancel must leave every file alone; Ok deletes both User*Cfg folders whole, while KeyBoardCfg
// and the executable stay.
TEST_F(Cards, ResetRemovesOnlyTheUserConfigurationAfterConfirmation)
{
    const db::Emulator r = row(125, "Nes");
    const fs::path dir = populate(r);
    EmuItemWidget card(r);

    answer = MessageButton::Cancel;
    tool(&card, "tbReset")->click();
    EXPECT_EQ(questions, QStringList{"确认重置配置？"});
    EXPECT_TRUE(fs::exists(dir / "UserGamePadCfg/pad.cfg"));

    answer = MessageButton::Ok;
    tool(&card, "tbReset")->click();
    EXPECT_FALSE(fs::exists(dir / "UserGamePadCfg"));
    EXPECT_FALSE(fs::exists(dir / "UserKeyBoardCfg"));
    EXPECT_TRUE(fs::exists(dir / "KeyBoardCfg/keys.cfg"));
    EXPECT_TRUE(fs::exists(dir / "emu.exe"));
}

// Uninstall must empty the folder without deleting it, clear only the installed flag in the stored
// row, reset the card and emit emulatorRemoved once.
TEST_F(Cards, UninstallEmptiesTheFolderMarksTheRowAndTellsTheDownloadList)
{
    db::Emulator r = row(125, "Nes");
    r.version = "2.0";
    // The row is stored first, because the uninstall updates the stored row rather than the card's
    // copy.
    ASSERT_TRUE(DbUtil::replace(r));
    const fs::path dir = populate(r);
    SignalMgr hub;
    QSignalSpy removed(&hub, &SignalMgr::emulatorRemoved);
    // A finished emulator item the manager still holds is fetched again by a later run.
    auto task = mgr->createEmulatorTask(r);
    // A finished item in a finished task stands for an earlier completed download that the
    // uninstall has to reopen.
    task->items[0]->finished = true;
    task->status = FINISHED;
    ASSERT_TRUE(mgr->insertTask(task));

    db::Emulator stale = r;
    stale.version = "1.0"; // the card's copy is older than the row
    // The card holds version 1.0 while the row holds 2.0; the later check for 2.0 proves that
    // uninstall does not write the card's copy back.
    EmuItemWidget card(stale);
    answer = MessageButton::Cancel;
    tool(&card, "tbRemove")->click();
    EXPECT_EQ(questions, QStringList{"确认删除模拟器【Nes】?"});
    EXPECT_TRUE(fs::exists(dir / "emu.exe"));

    answer = MessageButton::Ok;
    tool(&card, "tbRemove")->click();
    db::Emulator stored;
    ASSERT_TRUE(DbUtil::getById(r.id, stored));
    EXPECT_FALSE(stored.installed);
    EXPECT_EQ(stored.version, "2.0");
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_EQ(label(&card, "lblStatus")->text(), "未安装");
    EXPECT_FALSE(card.downloadButton()->isHidden());
    EXPECT_TRUE(tool(&card, "tbRemove")->isHidden());
    // The manager item is keyed by emu_type + 1000 (1125 here); it must stop being finished so
    // that a later task downloads it again.
    EXPECT_FALSE(mgr->findItem(static_cast<int32_t>(r.emu_type + 1000))->finished);
    ASSERT_EQ(removed.count(), 1);
    // The signal's first argument is the row id of the removed emulator.
    EXPECT_EQ(removed[0][0].toULongLong(), static_cast<quint64>(r.id));
}

// Each name carries path pieces; both actions, under whatever answer the fixture holds, must leave
// victim's files and the database in the data folder untouched.
TEST_F(Cards, ResetAndUninstallOfANameThatIsNotPlainDeleteNothing)
{
    // The folder such a name would lead to if it were joined as it stands.
    const fs::path victim = fs::path(dataFolderPath) / "Emulator/victim";
    testfiles::write(victim / "UserGamePadCfg/pad.cfg", "pad");
    testfiles::write(victim / "keep.txt", "keep");
    for (const char *name : {"../victim", "..", "a/b", ""}) {
        SCOPED_TRACE(name);
        db::Emulator r = row(125, name);
        EmuItemWidget card(r);
        tool(&card, "tbReset")->click();
        tool(&card, "tbRemove")->click();
        EXPECT_TRUE(fs::exists(victim / "UserGamePadCfg/pad.cfg"));
        EXPECT_TRUE(fs::exists(victim / "keep.txt"));
        // Joined as it stands, ".." would point at the data folder, so the database file is
        // checked as well.
        EXPECT_TRUE(fs::exists(fs::path(dataFolderPath) / "lumora.db"));
    }
}

// Open must hand exactly one URL to the fixture's opener: the local-file URL of the emulator's
// install folder.
TEST_F(Cards, OpenShowsTheInstallFolder)
{
    const db::Emulator r = row(125, "Nes");
    EmuItemWidget card(r);
    tool(&card, "tbOpen")->click();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0],
              QUrl::fromLocalFile(QString::fromStdString(EmulatorUtil::getEmulatorDir(125, "Nes"))));
}

TEST_F(Cards, SettingsRunTheEmulatorOffTheGuiThreadAndCopyTheConfigurationBack)
{
    // ControlMode 2 must appear in the log as KEYBOARD and be stored as LastMappingMode once the
    // settings run ends.
    appConfig->update([](AppSettings &s) { s.ControlMode = 2; });
    db::Emulator r = row(125, "Nes Emu");
    // Maps one configuration file to itself; the run works in UserKeyBoardCfg, which the test
    // later sees seeded from KeyBoardCfg and then updated.
    r.key_configs = R"([{"source":"cfg/emu.ini","target":"cfg/emu.ini"}])";
    const fs::path exe = installDemo(r);
    const fs::path dir = exe.parent_path();
    testfiles::write(dir / "KeyBoardCfg/cfg/emu.ini", "keys\n");
    testfiles::write(exe.string() + ".configs", "cfg/emu.ini\n");
    const fs::path hold = data / "hold";
    // The demo emulator keeps running while hold is missing, which lets the test observe the card
    // mid-run; writing hold releases it.
    setenv("LM_DEMO_EMU_HOLD", hold.c_str(), 1);
    // Asks the demo emulator to append this text to its configuration files, which makes the
    // copy-back visible.
    setenv("LM_DEMO_EMU_WRITE_CONFIGS", "changed in emulator", 1);

    EmuItemWidget card(r);
    LogCapture log;
    tool(&card, "tbSetting")->click();
    // While the emulator runs, every button on the card stays disabled, so no second action can
    // start on the same folder.
    EXPECT_TRUE(card.settingsRunning());
    for (const char *name : {"tbReset", "tbRemove", "tbOpen", "tbSetting"})
        EXPECT_FALSE(tool(&card, name)->isEnabled()) << name;
    EXPECT_FALSE(card.downloadButton()->isEnabled());

    // The interface keeps running while the emulator is up: timers fire, and the emulator has
    // started with the user's configuration in place.
    int ticks = 0;
    // The timer ticks only if the GUI event loop is free, which shows the emulator is not waited
    // on in the GUI thread; the wait allows up to 20 s.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    const fs::path recordFile = exe.string() + ".record.json";
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(recordFile) && ticks >= 3; }, 20000));
    // Unsetting is done only after the record file exists, when the started emulator has already
    // read the variables.
    unsetenv("LM_DEMO_EMU_HOLD");
    unsetenv("LM_DEMO_EMU_WRITE_CONFIGS");
    EXPECT_TRUE(card.settingsRunning());
    EXPECT_EQ(testfiles::read(dir / "UserKeyBoardCfg/cfg/emu.ini"), "keys\n"); // not copied back yet
    EXPECT_EQ(record(exe)["args"], nlohmann::json::array());

    testfiles::write(hold, "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !card.settingsRunning(); }, 20000));
    EXPECT_TRUE(tool(&card, "tbSetting")->isEnabled());
    EXPECT_TRUE(card.downloadButton()->isEnabled());
    // The seeded "keys\n" plus the appended line shows that the file was copied into
    // UserKeyBoardCfg before the start and back after the exit.
    EXPECT_EQ(testfiles::read(dir / "UserKeyBoardCfg/cfg/emu.ini"), "keys\nchanged in emulator\n");
    EXPECT_EQ(log.matching("control mode: KEYBOARD").size(), 1u);
    EXPECT_EQ(appConfig->snapshot().LastMappingMode, 2);
}

TEST_F(Cards, SettingsOfAnEmulatorWithoutAdapterDoNothing)
{
    // Type 999 has no adapter, so the click starts nothing and leaves the button enabled.
    EmuItemWidget card(row(999, "Nes"));
    tool(&card, "tbSetting")->click();
    EXPECT_FALSE(card.settingsRunning());
    EXPECT_TRUE(tool(&card, "tbSetting")->isEnabled());
}

// Builds a module record whose description and download URL derive from the name; the status stays
// absent unless one is given.
dadezo::ModuleInfo module(int64_t id, const std::string &name, std::optional<int64_t> status = {})
{
    dadezo::ModuleInfo m;
    m.id = id;
    m.name = name;
    m.desc = "runtime " + name;
    m.url = "http://127.0.0.1:9/" + name + ".exe";
    m.status = status;
    return m;
}

// A missing status or 0 reads as not installed, 1 as installed (button in Launch state, captioned
// repair) and 2 as downloading.
TEST_F(Cards, ComponentCardShowsItsStatus)
{
    const struct {
        std::optional<int64_t> status;
        const char *text, *style;
        State state;
    } cases[] = {
        {std::nullopt, "未安装", "color: rgb(105, 105, 120);", State::Get},
        {0, "未安装", "color: rgb(105, 105, 120);", State::Get},
        {1, "已安装", " color: rgba(44, 247, 64, 0.9);", State::Launch},
        {2, "下载中", " color: yellow;", State::Downloading},
    };
    for (const auto &c : cases) {
        ModuleItemWidget card(module(5, "DirectX", c.status));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(label(&card, "lblName")->text(), "DirectX");
        EXPECT_EQ(label(&card, "lblDesc")->text(), "runtime DirectX");
        EXPECT_EQ(label(&card, "lblStatus")->text(), c.text);
        EXPECT_EQ(label(&card, "lblStatus")->styleSheet(), c.style);
        EXPECT_EQ(card.installButton()->state(), c.state);
        EXPECT_EQ(card.installButton()->getText, "下载");
        EXPECT_EQ(card.installButton()->launchText, "修复");
        EXPECT_EQ(card.installButton()->itemType, ITEM_MODULE);
        EXPECT_EQ(card.installButton()->typeId, 5u);
    }
    ModuleItemWidget card(module(5, "DirectX"));
    // The installFinished signal alone must switch the card to installed and the button to Launch.
    emit card.installFinished();
    EXPECT_EQ(label(&card, "lblStatus")->text(), "已安装");
    EXPECT_EQ(card.installButton()->state(), State::Launch);
}

// The blocks share one fixture and run in order; each one depends on the tasks the previous blocks
// left behind.
TEST_F(Cards, ComponentInstallRepairAndConfirmation)
{
    {
        SCOPED_TRACE("not installed: a new task");
        ModuleItemWidget card(module(5, "DirectX"));
        card.installButton()->click();
        ASSERT_EQ(tasks().size(), 1u);
        EXPECT_EQ(tasks()[0].itemType, ITEM_MODULE);
        EXPECT_EQ(tasks()[0].typeId, 5);
        EXPECT_EQ(label(&card, "lblStatus")->text(), "下载中");
        EXPECT_TRUE(questions.isEmpty());
    }
    {
        SCOPED_TRACE("installed: the finished task makes way for a fresh one");
        // Finishes the first task so the installed card below creates a fresh task instead of
        // reusing it.
        mgr->setTaskStatus(static_cast<int32_t>(tasks()[0].id), FINISHED, "");
        ModuleItemWidget card(module(5, "DirectX", 1));
        card.installButton()->click();
        ASSERT_EQ(tasks().size(), 2u);
        // tasks() lists the largest id first, so index 0 is the task just created.
        EXPECT_EQ(tasks()[0].status, IDLE); // largest id first: the new task
        EXPECT_EQ(card.installButton()->taskId, tasks()[0].id);
    }
    {
        SCOPED_TRACE("another task already downloads it: the card only follows");
        // The idle task from the block before covers module 5, so this click only follows that
        // task, logs the skip and adds nothing.
        ModuleItemWidget card(module(5, "DirectX"));
        LogCapture log;
        card.installButton()->click();
        EXPECT_EQ(tasks().size(), 2u);
        EXPECT_EQ(label(&card, "lblStatus")->text(), "下载中");
        EXPECT_EQ(log.matching("module 5 already downloading, skip click").size(), 1u);
    }
    {
        SCOPED_TRACE("a runtime whose install restarts the system asks first");
        // This runtime's name triggers a restart warning; Cancel must leave the task count and
        // status as they were, and Ok proceeds like a normal install.
        ModuleItemWidget card(module(6, "VS2015-2022 x64"));
        answer = MessageButton::Cancel;
        card.installButton()->click();
        EXPECT_EQ(questions, QStringList{"安装时，将会重启系统，确认安装？"});
        EXPECT_EQ(tasks().size(), 2u);
        EXPECT_EQ(label(&card, "lblStatus")->text(), "未安装");
        answer = MessageButton::Ok;
        card.installButton()->click();
        EXPECT_EQ(tasks().size(), 3u);
        EXPECT_EQ(label(&card, "lblStatus")->text(), "下载中");
    }
}

} // namespace
