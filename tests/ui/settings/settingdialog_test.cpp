/*
 * Drives the settings dialog through its widgets and checks what reaches the settings file, the
 * autostart entry, the log, the message box and the page bridge. Each test builds a SettingDialog
 * over the fixture's settings file, whose game folder SetUp points at a folder outside the data
 * folder. Widgets are looked up by object name through child. stored re-reads the file, so a check
 * sees only what was saved and not what the dialog shows. Closing with reject saves, so most tests
 * follow one order: change widgets, close, then read the file.
 */
#include "corekit/platform/autostart.h"
#include "db/dbutil.h"
#include "download/moduleutil.h"
#include "logcapture.h"
#include "settingsfixture.h"
#include "ui/settings/emuitemwidget.h"
#include "ui/settings/moduleitemwidget.h"
#include "ui/settings/settingdialog.h"
#include "ui/widgets/progressbutton.h"
#include "web/appbridge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace fs = std::filesystem;

namespace {

// Adds a game folder the dialog will accept, and a folder chooser that answers with whatever
// chosenFolder holds when the button is clicked.
class SettingDialogTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        outside = lmtest::makeTempDir("outside"); // the data folder's inside is refused
        romPath = outside / "games";
        // Written before any dialog is built, so every dialog loads this path into edtPath and the
        // tests can compare against it.
        appConfig->update([this](AppSettings &s) { s.RomPath = romPath.string(); });
        // The lambda reads chosenFolder at call time, so a test sets it just before each click; an
        // empty value stands for a cancelled chooser.
        dialogSeams().chooseFolder = [this](const QString &, const QString &) { return chosenFolder; };
    }
    void TearDown() override
    {
        // Several tests fill the program-wide component list, so it is emptied here, before the
        // base fixture tears down.
        moduleList.clear();
        SettingsFixture::TearDown();
    }

    // The failure names the missing object, so a renamed widget shows up clearly; null is returned
    // in that case.
    template <class T = QWidget> static T *child(QWidget *dialog, const char *name)
    {
        T *w = dialog->findChild<T *>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    static void click(QWidget *dialog, const char *name) { child<QAbstractButton>(dialog, name)->click(); }
    // What the settings file holds now.
    static AppSettings stored() { return AppConfig(configFilePath).snapshot(); }
    // Where saving with chkStartup checked writes the session autostart entry.
    static fs::path autostartEntry() { return fs::path(corekit::platform::autostartFolder()) / "lumora.desktop"; }
    // The page stack; its current widget's object name tells which settings page is shown.
    static QWidget *currentPage(QWidget *dialog) { return child<QStackedWidget>(dialog, "stack")->currentWidget(); }

    // outside is a fresh temporary folder; romPath is the game folder stored in SetUp.
    fs::path outside, romPath;
    QString chosenFolder;
};

// Each case stores a set of values, checks that the dialog shows them, flips the switches and the
// control mode, closes, and checks the file.
TEST_F(SettingDialogTest, EveryFieldIsLoadedAndSavedWhenTheDialogCloses)
{
    // checkedLanguage and checkedTheme are the buttons expected to be checked when the dialog
    // opens; savedLang and savedTheme are what the file must hold after close. Language and theme
    // are not flipped, so these show how out-of-range values come back: language 9 shows
    // rbLangAuto and is saved as 0, while theme 7 checks no button and stays 7.
    const struct {
        const char *name;
        bool startup, tray, checkUpdate;
        int controlMode, nextLang, theme;
        const char *checkedLanguage, *checkedTheme; // object names; "" for none
        int savedLang, savedTheme;
    } cases[] = {
        {"all on", true, true, true, 1, 2, 2, "rbEN", "rbThemeDark", 2, 2},
        {"all off", false, false, false, 2, 1, 1, "rbCN", "rbThemeLight", 1, 1},
        {"automatic", false, true, false, 0, 0, 0, "rbLangAuto", "rbThemeAuto", 0, 0},
        {"hidden traditional Chinese", false, false, true, 0, 3, 1, "rbTW", "rbThemeLight", 3, 1},
        {"language without button", false, false, true, 0, 9, 1, "rbLangAuto", "rbThemeLight", 0, 1},
        {"theme without button", false, false, true, 0, 1, 7, "rbCN", "", 1, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Done before the dialog is constructed, because the dialog reads the settings only then.
        appConfig->update([&](AppSettings &s) {
            s.Startup = c.startup;
            s.IsTray = c.tray;
            s.CheckUpdate = c.checkUpdate;
            s.ControlMode = c.controlMode;
            s.NextLang = c.nextLang;
            s.Theme = c.theme;
        });
        SettingDialog dialog;
        EXPECT_EQ(child<QCheckBox>(&dialog, "chkStartup")->isChecked(), c.startup);
        EXPECT_EQ(child<QRadioButton>(&dialog, "rbTray")->isChecked(), c.tray);
        EXPECT_EQ(child<QRadioButton>(&dialog, "rbExitApp")->isChecked(), !c.tray);
        // Indexed by ControlMode 0 to 2.
        const char *modes[] = {"rbAuto", "rbGamepad", "rbKeyboard"};
        EXPECT_TRUE(child<QRadioButton>(&dialog, modes[c.controlMode])->isChecked());
        EXPECT_EQ(child<QRadioButton>(&dialog, "rbUpdateStartup")->isChecked(), c.checkUpdate);
        EXPECT_EQ(child<QRadioButton>(&dialog, "rbUpdateManual")->isChecked(), !c.checkUpdate);
        EXPECT_EQ(child<QLineEdit>(&dialog, "edtPath")->text().toStdString(), romPath.string());
        EXPECT_TRUE(child<QRadioButton>(&dialog, c.checkedLanguage)->isChecked());
        // rbTW stays hidden even in the case where it is the checked language.
        EXPECT_TRUE(child<QRadioButton>(&dialog, "rbTW")->isHidden());
        auto *themes = dialog.findChild<QButtonGroup *>("bgTheme");
        // With no theme button checked, checkedButton is null and the empty QString must equal the
        // case's "".
        EXPECT_EQ(themes->checkedButton() ? themes->checkedButton()->objectName() : QString(), c.checkedTheme);
        EXPECT_EQ(currentPage(&dialog)->objectName(), "pageRoutine");

        // Flip the three switches and the mode, then close.
        child<QCheckBox>(&dialog, "chkStartup")->setChecked(!c.startup);
        child<QRadioButton>(&dialog, c.tray ? "rbExitApp" : "rbTray")->setChecked(true);
        child<QRadioButton>(&dialog, c.checkUpdate ? "rbUpdateManual" : "rbUpdateStartup")->setChecked(true);
        // Moves to the next mode with wrap-around, e.g. mode 2 becomes (2 + 1) % 3 = 0, rbAuto.
        child<QRadioButton>(&dialog, modes[(c.controlMode + 1) % 3])->setChecked(true);
        // Closing goes through the save path; nothing is written before this.
        dialog.reject();
        const AppSettings saved = stored();
        EXPECT_EQ(saved.Startup, !c.startup);
        EXPECT_EQ(saved.IsTray, !c.tray);
        EXPECT_EQ(saved.CheckUpdate, !c.checkUpdate);
        EXPECT_EQ(saved.ControlMode, (c.controlMode + 1) % 3);
        EXPECT_EQ(saved.NextLang, c.savedLang);
        EXPECT_EQ(saved.Theme, c.savedTheme);
        EXPECT_EQ(saved.RomPath, romPath.string());
        // Saving also creates the per-platform folders under the game folder, here the one for FC.
        EXPECT_TRUE(fs::is_directory(romPath / "LocalGame/FC"));
    }
}

TEST_F(SettingDialogTest, StartWithTheSessionEntryIsWrittenAndRemovedBySaving)
{
    SettingDialog dialog;
    child<QCheckBox>(&dialog, "chkStartup")->setChecked(true);
    // Started after the checkbox change, so only lines from saveIni are counted.
    LogCapture log;
    dialog.saveIni();
    std::ifstream in(autostartEntry());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The entry must launch the running executable with its path in quotes on an Exec line ending
    // in a newline.
    EXPECT_NE(text.find("Exec=\"" + QCoreApplication::applicationFilePath().toStdString() + "\"\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(log.matching("set startup success").size(), 1u);

    child<QCheckBox>(&dialog, "chkStartup")->setChecked(false);
    dialog.saveIni();
    // Unchecking and saving again removes the file rather than leaving a disabled entry.
    EXPECT_FALSE(fs::exists(autostartEntry()));
}

// Each refusal must leave edtPath at the old path. An accepted folder changes the field at once
// but reaches the file only when the dialog closes.
TEST_F(SettingDialogTest, FolderChooserRefusesBlanksAndProtectedFoldersAndTheSettingChangesOnlyOnSave)
{
    SettingDialog dialog;
    auto *field = child<QLineEdit>(&dialog, "edtPath");
    const fs::path other = outside / "other games";
    fs::create_directories(other);
    LogCapture log;

    // An empty answer, as from a cancelled chooser, changes nothing and logs nothing.
    chosenFolder = "";
    click(&dialog, "btnPathChange");
    EXPECT_EQ(field->text().toStdString(), romPath.string());

    // The folder name contains a space, and that alone gets it refused with one logged error.
    chosenFolder = QString::fromStdString(other.string());
    click(&dialog, "btnPathChange");
    EXPECT_EQ(field->text().toStdString(), romPath.string());
    EXPECT_EQ(log.matching("error 路径中不能有空格").size(), 1u);

    // The home folder (or one holding it) and a folder inside the data folder are refused at once,
    // saying why.
    for (const QString &refused :
         {QString::fromLocal8Bit(std::getenv("HOME")) + "/", QString::fromStdString(tmpFolderPath + "/games")}) {
        // The home folder is given with a trailing slash and must still be recognised;
        // tmpFolderPath/games lies inside the data folder.
        chosenFolder = refused;
        click(&dialog, "btnPathChange");
        EXPECT_EQ(field->text().toStdString(), romPath.string());
    }
    // Both refusals log the same message, so two matches are expected.
    EXPECT_EQ(log.matching("error 不能使用主文件夹").size(), 2u);

    const fs::path plain = outside / "library";
    chosenFolder = QString::fromStdString(plain.string());
    click(&dialog, "btnPathChange");
    EXPECT_EQ(field->text(), chosenFolder);
    EXPECT_EQ(stored().RomPath, romPath.string());
    // Closing saves the chosen folder and creates its per-platform folders, here the one for PS.
    dialog.reject();
    EXPECT_EQ(stored().RomPath, plain.string());
    EXPECT_TRUE(fs::is_directory(plain / "LocalGame/PS"));

    // The fixture routes file URLs to opened, so nothing opens on the desktop; the folder shown
    // must be the one just chosen.
    click(&dialog, "btnPathOpen");
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(chosenFolder));
}

// Unlike the chooser, which refuses at once, a path typed into edtPath is checked only when
// saving. A refused path is dropped while every other field is still written.
TEST_F(SettingDialogTest, ARejectedGameFolderIsNeverSavedAndTheOldOneStays)
{
    // The full toast text; log lines are matched against it with the "error " prefix.
    const char *kProtected = "不能使用主文件夹、数据文件夹及其中的文件夹或它们的上级文件夹，请选择其它路径";
    const fs::path file = outside / "a file";
    testfiles::write(file, "x");
    const fs::path blocked = outside / "blocked"; // its LocalGame is a file: no per-platform folders
    testfiles::write(blocked / "LocalGame", "x");
    // toast is the message shown to the user and logged as an error; logLine is a second, more
    // technical log line for the same failure. The empty path logs "mkdir" and "fail" with nothing
    // between the spaces.
    const struct {
        const char *name;
        std::string path;
        const char *toast, *logLine;
    } cases[] = {
        {"cannot be made", (file / "games").string(), "无效下载路径，请重新设置", "mkdir "},
        {"relative", "games", "无效下载路径，请重新设置", "mkdir games fail"},
        {"empty", "", "无效下载路径，请重新设置", "mkdir  fail"},
        {"per-platform folders cannot be made", blocked.string(), "下载路径无权限写入，请选择其它路径",
         "create local game dirs fail"},
        {"the home folder", std::getenv("HOME"), kProtected, "refused: protected"},
        {"the root", "/", kProtected, "refused: protected"},
        {"inside the data folder", tmpFolderPath + "/games", kProtected, "refused: protected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SettingDialog dialog;
        // Startup is turned on, but the entry must neither appear nor be removed: the refused path
        // stops the autostart step, yet ControlMode is still saved.
        child<QCheckBox>(&dialog, "chkStartup")->setChecked(true);
        child<QRadioButton>(&dialog, "rbKeyboard")->setChecked(true);
        // Set directly so the chooser's own checks are bypassed and only the save-time check runs.
        child<QLineEdit>(&dialog, "edtPath")->setText(QString::fromStdString(c.path));
        LogCapture log;
        dialog.reject();
        const AppSettings saved = stored();
        EXPECT_EQ(saved.RomPath, romPath.string());
        EXPECT_EQ(saved.ControlMode, 2); // the other fields are saved
        // After the refusal the field shows the stored path again.
        EXPECT_EQ(child<QLineEdit>(&dialog, "edtPath")->text().toStdString(), romPath.string());
        EXPECT_EQ(log.matching(std::string("error ") + c.toast).size(), 1u);
        EXPECT_EQ(log.matching(c.logLine).size(), 1u);
        EXPECT_FALSE(fs::exists(autostartEntry())); // neither written nor removed
    }
}

// For each refused folder the dialog's toast and the page's answer give one reason, in the
// program's language.
TEST_F(SettingDialogTest, TheDialogAndThePageGiveTheSameReasonForARefusedFolder)
{
    const fs::path file = outside / "a file";
    testfiles::write(file, "x");
    const fs::path blocked = outside / "blocked";
    testfiles::write(blocked / "LocalGame", "x");
    // The page-side object; failed carries the reason the page shows.
    AppBridge bridge;
    QSignalSpy failed(&bridge, &AppBridge::failed);
    // Language 1 and 2 are loaded in turn. The reason must start with an uppercase Latin letter
    // only under language 2.
    for (const int lang : {1, 2}) {
        ASSERT_TRUE(LmUtil::loadTranslator(lang));
        // A folder inside the data folder, one whose LocalGame is a file, and one under a plain
        // file.
        for (const std::string &folder : {tmpFolderPath + "/games", blocked.string(), (file / "games").string()}) {
            SCOPED_TRACE(std::to_string(lang) + " " + folder);
            LogCapture log;
            {
                // Scoped so the dialog is destroyed before the bridge asks, leaving only the
                // bridge's own emission to check.
                SettingDialog dialog;
                child<QLineEdit>(&dialog, "edtPath")->setText(QString::fromStdString(folder));
                dialog.reject();
            }
            chosenFolder = QString::fromStdString(folder);
            bridge.chooseRomPath();
            // takeFirst empties the spy, so each pass expects exactly one new emission.
            ASSERT_EQ(failed.size(), 1);
            const std::string said = failed.takeFirst().at(0).toString().toStdString();
            // The dialog's toast and the page give the same reason, so the dialog must have logged
            // that exact text once.
            EXPECT_EQ(log.matching("error " + said).size(), 1u);
            EXPECT_EQ(said.front() >= 'A' && said.front() <= 'Z', lang == 2) << said;
        }
    }
    // Neither path stored anything.
    EXPECT_EQ(stored().RomPath, romPath.string());
}

TEST_F(SettingDialogTest, LanguageChangeAsksForARestart)
{
    // Stored language 1 is the one rbCN stands for.
    appConfig->update([](AppSettings &s) { s.NextLang = 1; });
    {
        SCOPED_TRACE("the stored language asks nothing");
        SettingDialog dialog;
        // Choosing the language already stored asks no question.
        click(&dialog, "rbCN");
        EXPECT_TRUE(questions.isEmpty());
    }
    {
        SCOPED_TRACE("cancelled: no restart, stored at close");
        SettingDialog dialog;
        // The fixture's message box returns this answer for every question.
        answer = MessageButton::Cancel;
        click(&dialog, "rbEN");
        EXPECT_EQ(questions, QStringList{"更改语言需重新打开软件后才生效，是否立即重新打开？"});
        EXPECT_TRUE(child<QRadioButton>(&dialog, "rbEN")->isChecked());
        // Cancelling keeps the new choice in the dialog, but the file changes only when the dialog
        // closes.
        EXPECT_EQ(stored().NextLang, 1);
        dialog.reject();
        EXPECT_EQ(stored().NextLang, 2);
    }
    {
        // On Ok the dialog saves, hides, and ends the running event loop with exit code 773.
        SCOPED_TRACE("accepted: saved, closed and the event loop ends with 773");
        SettingDialog dialog;
        // Shown so that hiding on accept can be observed.
        dialog.show();
        answer = MessageButton::Ok;
        // Queued with a zero delay so the click happens inside exec, which the dialog then ends.
        QTimer::singleShot(0, &dialog, [&] { click(&dialog, "rbLangAuto"); });
        QTimer::singleShot(20000, [] { QCoreApplication::exit(-1); }); // never hang the run
        EXPECT_EQ(QApplication::exec(), 773);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(stored().NextLang, 0);
    }
}

// Unlike the other fields, a theme choice is saved and applied immediately. Each real change is
// announced to the page through themeChanged.
TEST_F(SettingDialogTest, ThemeAppliesAtOnceAndReachesThePage)
{
    // Automatic theme, applied so the light stylesheet is the baseline.
    appConfig->update([](AppSettings &s) { s.Theme = 0; });
    LmUtil::applyTheme();
    AppBridge bridge;
    QSignalSpy themes(&bridge, &AppBridge::themeChanged);
    SettingDialog dialog;
    // Reads the stylesheet resource as it stands when called. If the resource cannot be opened,
    // the result is an empty string.
    auto style = [] {
        QFile css(":/style.css");
        return css.open(QIODevice::ReadOnly) ? QString::fromUtf8(css.readAll()) : QString();
    };
    const QString lightStyle = style();

    click(&dialog, "rbThemeDark");
    EXPECT_EQ(stored().Theme, 2);
    EXPECT_NE(style(), lightStyle);
    click(&dialog, "rbThemeLight");
    EXPECT_EQ(stored().Theme, 1);
    EXPECT_EQ(style(), lightStyle);
    click(&dialog, "rbThemeLight"); // the same theme again: nothing
    click(&dialog, "rbThemeAuto");  // the system's scheme (light here)
    EXPECT_EQ(stored().Theme, 0);
    // Three emissions for four clicks, because clicking the theme already in use emits nothing.
    ASSERT_EQ(themes.count(), 3);
    EXPECT_EQ(themes[0][0].toString(), "dark");
    EXPECT_EQ(themes[1][0].toString(), "light");
    // The automatic choice reports whatever the system's scheme currently is.
    EXPECT_EQ(themes[2][0].toString(), LmUtil::systemLooksDark() ? "dark" : "light");
}

// Switching pages saves first, except when switching to the general page, so values set on the
// general page reach the file when another page opens.
TEST_F(SettingDialogTest, PagesSaveBeforeShowingAndTheLicenceIsPlainText)
{
    SettingDialog dialog;
    child<QRadioButton>(&dialog, "rbKeyboard")->setChecked(true);
    click(&dialog, "btnRoutine");
    EXPECT_EQ(stored().ControlMode, 0); // the general page itself does not save
    // Leaving for the licence page saves the keyboard mode.
    click(&dialog, "btnLicense");
    EXPECT_EQ(stored().ControlMode, 2);
    EXPECT_EQ(currentPage(&dialog)->objectName(), "pageLicense");
    const QString licence = child<QTextEdit>(&dialog, "edtLicense")->toPlainText();
    // Only the start of the text is printed on failure, to keep the message short.
    EXPECT_TRUE(licence.startsWith("# Open-source licences")) << licence.left(40).toStdString();

    child<QRadioButton>(&dialog, "rbGamepad")->setChecked(true);
    // The page's bridge opens the emulator page through this slot's name.
    ASSERT_TRUE(QMetaObject::invokeMethod(&dialog, "on_btnEmu_clicked"));
    EXPECT_EQ(stored().ControlMode, 1);
    EXPECT_EQ(currentPage(&dialog)->objectName(), "pageEmu");
    EXPECT_TRUE(child<QPushButton>(&dialog, "btnEmu")->isChecked());
    // The emulator list is built the first time its page is shown.
    EXPECT_TRUE(dialog.emuViewInited);
    click(&dialog, "btnModule");
    EXPECT_EQ(currentPage(&dialog)->objectName(), "pageModule");
    EXPECT_TRUE(dialog.moduleViewInited);
}

// Builds a component entry with the given id and name and an unreachable download address.
dadezo::ModuleInfo component(int64_t id, const std::string &name)
{
    dadezo::ModuleInfo m;
    m.id = id;
    m.name = name;
    m.desc = name + " runtime";
    m.url = "http://127.0.0.1:9/" + name + ".exe";
    m.status = 1; // the dialog decides from the install check, not from this
    return m;
}

// Builds cards from the library and the component list, then feeds download reports and checks
// that the matching cards update.
TEST_F(SettingDialogTest, CardListsFollowTheLibraryAndFinishedDownloads)
{
    // Component 6 is marked installed; component 5 is not.
    moduleList = {component(5, "DirectX"), component(6, "OpenAL")};
    ModuleUtil::markInstalled(6);
    // Installed in the library but depends on component "5", which is missing, so its card must
    // show it as not installed.
    db::Emulator needsComponent = row(125, "Nes");
    needsComponent.dependencies = {"5"};
    db::Emulator notInstalled = row(119, "Ps");
    notInstalled.installed = false;
    db::Emulator ready = row(120, "Gba");
    for (const db::Emulator &r : {needsComponent, notInstalled, ready})
        ASSERT_TRUE(DbUtil::replace(r));

    LogCapture log;
    SettingDialog dialog;
    // Waits up to 10 s, because both lists must be built before the cards can be read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.emuViewInited && dialog.moduleViewInited; }, 10000));
    auto *emus = child<QListWidget>(&dialog, "lstEmu");
    ASSERT_EQ(emus->count(), 3);
    std::map<std::string, EmuItemWidget *> cards;
    for (int i = 0; i < emus->count(); ++i) {
        auto *card = qobject_cast<EmuItemWidget *>(emus->itemWidget(emus->item(i)));
        ASSERT_TRUE(card);
        EXPECT_EQ(card->height(), 100);
        // Each card is 100 px high and its list item reserves 580 × 100.
        EXPECT_EQ(emus->item(i)->sizeHint(), QSize(580, 100));
        cards[card->emulator.name] = card;
    }
    // The missing component overrides the library's installed flag here, and the override is
    // logged once.
    EXPECT_FALSE(cards["Nes"]->emulator.installed);
    EXPECT_FALSE(cards["Ps"]->emulator.installed);
    EXPECT_TRUE(cards["Gba"]->emulator.installed);
    EXPECT_EQ(log.matching("[Nes] missing component。[DirectX]").size(), 1u);
    db::Emulator storedNes;
    ASSERT_TRUE(DbUtil::getById(needsComponent.id, storedNes));
    // The override lives only in the dialog's copy; the library row stays installed.
    EXPECT_TRUE(storedNes.installed); // only the dialog's list says otherwise

    auto *modules = child<QListWidget>(&dialog, "lstModule");
    ASSERT_EQ(modules->count(), 2);
    auto *directx = qobject_cast<ModuleItemWidget *>(modules->itemWidget(modules->item(0)));
    auto *openal = qobject_cast<ModuleItemWidget *>(modules->itemWidget(modules->item(1)));
    // The missing component offers Get; the installed one offers Launch.
    EXPECT_EQ(directx->installButton()->state(), QProgressButton::Get);
    EXPECT_EQ(openal->installButton()->state(), QProgressButton::Launch);
    EXPECT_EQ(moduleList[0].status, 1); // the program-wide list is left alone

    // A finished emulator download reloads its card from the library.
    report(ITEM_EMULATOR, static_cast<int32_t>(notInstalled.id), DOWNLOADING, 41, 1, 2);
    // The library is updated before FINISHED arrives, so the card reload finds the emulator
    // installed.
    notInstalled.installed = true;
    ASSERT_TRUE(DbUtil::replace(notInstalled));
    report(ITEM_EMULATOR, static_cast<int32_t>(notInstalled.id), FINISHED, 41);
    EXPECT_TRUE(cards["Ps"]->emulator.installed);
    EXPECT_EQ(cards["Ps"]->findChild<QLabel *>("lblStatus")->text(), "已安装");
    // The installed emulator's card hides its download button.
    EXPECT_TRUE(cards["Ps"]->downloadButton()->isHidden());

    // A finished component download turns its card to installed.
    report(ITEM_MODULE, 5, DOWNLOADING, 42, 1, 2);
    EXPECT_EQ(directx->installButton()->state(), QProgressButton::Downloading);
    report(ITEM_MODULE, 5, FINISHED, 42);
    EXPECT_EQ(directx->findChild<QLabel *>("lblStatus")->text(), "已安装");
    EXPECT_EQ(directx->installButton()->state(), QProgressButton::Launch);
}

// With no emulator rows, the emulator page stays empty and the failed read is logged as a warning,
// once per dialog.
TEST_F(SettingDialogTest, NoEmulatorRowsLeaveTheEmulatorPageEmpty)
{
    LogCapture log;
    SettingDialog dialog;
    click(&dialog, "btnEmu");
    EXPECT_EQ(child<QListWidget>(&dialog, "lstEmu")->count(), 0);
    EXPECT_EQ(log.matching("warning get all emulator fail").size(), 1u);
    click(&dialog, "btnRoutine");
    click(&dialog, "btnEmu"); // built once per dialog
    // Matched without the "warning" prefix, so a second read of any level would also be counted;
    // the count stays 1.
    EXPECT_EQ(log.matching("get all emulator fail").size(), 1u);
}

} // namespace
