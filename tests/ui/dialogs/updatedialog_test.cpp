// The update dialog over a local portal, the real download engine and a recording stand-in for
// the Windows-compatibility runner.
#include "app/updatepackage.h"
#include "corekit/platform/codesign.h"
#include "corekit/platform/runnerprefix.h"
#include "dialogtest.h"
#include "enginefixture.h"
#include "logcapture.h"
#include "windowsprogram.h"
#include "ui/dialogs/updatedialog.h"
#include "ui_updatedialog.h"
#include "zipbuilder.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace fs = std::filesystem;
using lmtest::readFile;

namespace {

// Adds an HTTPS fixture, a work folder, a recording runner script and a counter in place of the
// program's exit to the engine fixture's portal and download manager.
class UpdateDialogTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The HTTPS fixture's certificate, the same one program() signs with, is handed to the
        // signature check.
        corekit::platform::setTrustedCaFile(secure.caFile());
        work = lmtest::makeTempDir("update");
        // The runner stand-in records the program it was asked to start, and where it started.
        runnerLog = work / "runner.log";
        const fs::path runner = work / "runner.sh";
        // The script appends its arguments and its working folder to runner.log, so the log exists
        // only once something was started.
        std::ofstream(runner) << "#!/bin/sh\necho \"$@ in $(pwd)\" >> '" << runnerLog.string() << "'\n";
        // owner_all includes execute, so the script can be run.
        fs::permissions(runner, fs::perms::owner_all);
        setenv("LM_WINDOWS_RUNNER", runner.c_str(), 1);
        // exitForUpdate is a static hook; counting calls keeps the test process alive, and
        // TearDown restores the hook that exits the application.
        UpdateDialog::exitForUpdate = [this] { ++exits; };
    }
    void TearDown() override
    {
        UpdateDialog::exitForUpdate = [] { QCoreApplication::exit(0); };
        unsetenv("LM_WINDOWS_RUNNER");
        EngineFixture::TearDown();
    }

    // A signed or unsigned copy of the small program.
    std::string program(bool sign)
    {
        // The unsigned bytes are always written first, because signing reads them from this file.
        const fs::path plain = work / "plain.exe";
        std::ofstream(plain, std::ios::binary) << lmtest::minimalWindowsProgram();
        if (!sign)
            return readFile(plain);
        const fs::path out = work / "signed.exe";
        // An earlier signed copy is removed so a failed signing cannot return stale bytes.
        fs::remove(out);
        QProcess tool;
        tool.start("osslsigncode", {"sign", "-certs", QString::fromStdString(secure.caFile()), "-key",
                                    QString::fromStdString(secure.keyFile()), "-in", QString::fromStdString(plain.string()),
                                    "-out", QString::fromStdString(out.string())});
        EXPECT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return readFile(out);
    }

    // Every offer is version 1.2.0 with HTML notes and a download address on the plain HTTP
    // portal.
    dadezo::UpdateInfo offer(const std::string &path)
    {
        dadezo::UpdateInfo info;
        info.version = "1.2.0";
        info.description = "<b>1.2.0</b>: faster";
        info.downloadurl = portal.baseUrl() + path;
        return info;
    }

    lmtest::PortalFixture secure{lmtest::PortalFixture::Scheme::Https};
    fs::path work;
    fs::path runnerLog;
    int exits = 0;
};

} // namespace

// Query and fragment are dropped, backslashes split like slashes and percent escapes are decoded;
// an empty name, "..", a name starting with "..", or an escaped slash, backslash or NUL yields an
// empty name.
TEST(UpdatePackageName, OnlyASinglePlainNameFromTheAddress)
{
    const struct {
        const char *url;
        const char *name;
    } cases[] = {
        {"http://h/files/update/Lumora-setup.exe", "Lumora-setup.exe"},
        {"http://h/SETUP.ZIP?sig=1#top", "SETUP.ZIP"},
        {"http://h/a\\b\\setup.exe", "setup.exe"},
        {"http://h/Lumora%20setup.exe", "Lumora setup.exe"},
        {"http://h/files/", ""},
        {"http://h/x/..", ""},
        {"http://h/x/%2e%2e", ""},
        {"http://h/x/..setup.exe", ""},
        {"http://h/x/a%2Fb.exe", ""},
        {"http://h/x/a%5Cb.exe", ""},
        {"http://h/x/a%00.exe", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UpdatePackage::fileNameFromUrl(c.url), c.name) << c.url;
}

TEST_F(UpdateDialogTest, ASignedProgramIsStartedThroughTheRunnerAndTheProgramEnds)
{
    portal.serveFile("/files/update/Lumora-setup.exe", program(true));
    lmtest::ToastRecorder toasts;
    UpdateDialog dialog(offer("/files/update/Lumora-setup.exe"));
    EXPECT_EQ(dialog.windowTitle(), "发现新版本");
    // The HTML notes are rendered, so the plain text has no tags.
    EXPECT_EQ(dialog.form()->edtContent->toPlainText(), "1.2.0: faster"); // rich notes, drawn
    dialog.show();
    QTest::mouseClick(dialog.form()->btnOk, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return exits == 1; }));
    ASSERT_TRUE(waitFor([&] { return !readFile(runnerLog).empty(); }));
    const std::string started = readFile(runnerLog);
    // The installer was started from the update package folder under its own file name.
    EXPECT_NE(started.find(UpdatePackage::folder() + "/Lumora-setup.exe"), std::string::npos) << started;
    EXPECT_TRUE(toasts.toasts.empty());
}

// Signed with nothing, the download fails the check: one toast of type 3, one log line, no exit
// and no runner log.
TEST_F(UpdateDialogTest, AnUnsignedProgramNeverStarts)
{
    portal.serveFile("/files/update/Lumora-setup.exe", program(false));
    lmtest::ToastRecorder toasts;
    LogCapture log;
    UpdateDialog dialog(offer("/files/update/Lumora-setup.exe"));
    dialog.on_btnOk_clicked();
    ASSERT_TRUE(waitFor([&] { return !toasts.toasts.empty(); }));
    EXPECT_EQ(toasts.toasts[0], std::make_pair(3, QString("更新包签名校验失败")));
    EXPECT_EQ(log.matching("update package signature check failed").size(), 1u);
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(fs::exists(runnerLog));
}

TEST_F(UpdateDialogTest, AZipPackageIsExtractedAndItsOneInstallerStarts)
{
    portal.serveFile("/files/update/SETUP.ZIP", lmtest::zipBytes({{"setup.exe", program(true)}}));
    lmtest::ToastRecorder toasts;
    UpdateDialog dialog(offer("/files/update/SETUP.ZIP"));
    dialog.on_btnOk_clicked();
    {
        // The task list is read under the manager's lock because download threads change it.
        std::lock_guard lock(mgr.taskMutex);
        ASSERT_EQ(mgr.tasks.size(), 1u);
        const auto &item = mgr.tasks[0]->items[0];
        // The extension ".ZIP" is upper case yet the item is still marked for extraction.
        EXPECT_TRUE(item->extract); // the extension compared in lower case
        EXPECT_EQ(item->type, ITEM_UPDATE);
        EXPECT_EQ(item->fileName, "SETUP.ZIP");
        // The task name is "露莫模拟器v" followed by the offered version.
        EXPECT_EQ(mgr.tasks[0]->name, "露莫模拟器v1.2.0");
    }
    ASSERT_TRUE(waitFor([&] { return exits == 1; }));
    ASSERT_TRUE(waitFor([&] { return !readFile(runnerLog).empty(); }));
    // From its own folder, which holds nothing else.
    EXPECT_NE(readFile(runnerLog).find(UpdatePackage::folder() + "/setup.exe in " + UpdatePackage::folder() + "\n"),
              std::string::npos)
        << readFile(runnerLog);
    EXPECT_TRUE(toasts.toasts.empty());
}

TEST_F(UpdateDialogTest, AZipWithoutOneInstallerShowsAnError)
{
    const struct {
        const char *path;
        std::vector<lmtest::ZipEntry> entries;
        const char *error;
    } cases[] = {
        {"/none.zip", {{"readme.txt", "notes"}, {"sub/setup.exe", "MZ"}}, "更新包中没有安装程序"},
        {"/two.zip", {{"a.exe", "MZ"}, {"b.msi", "x"}}, "更新包中有多个安装程序"},
        // Only the installer is checked: nothing may lie beside it for it to load.
        {"/dll.zip", {{"setup.exe", program(true)}, {"version.dll", "MZ"}}, "更新包中除安装程序外还有其他文件"},
        {"/notes.zip", {{"setup.exe", program(true)}, {"docs/readme.txt", "notes"}}, "更新包中除安装程序外还有其他文件"},
    };
    for (const auto &c : cases) {
        portal.serveFile(c.path, lmtest::zipBytes(c.entries));
        lmtest::ToastRecorder toasts;
        {
            UpdateDialog dialog(offer(c.path));
            dialog.on_btnOk_clicked();
            ASSERT_TRUE(waitFor([&] { return !toasts.toasts.empty(); })) << c.path;
        }
        EXPECT_EQ(toasts.toasts[0].second, c.error) << c.path;
        EXPECT_EQ(exits, 0);
        EXPECT_FALSE(fs::exists(runnerLog)) << c.path;
    }
}

// The installer goes through wine, whose first start makes its prefix (half a minute): that runs on
// a worker, never on the GUI thread, and a runner that cannot start the installer is named in the
// error.
TEST_F(UpdateDialogTest, WinePreparesItsPrefixOffTheGuiThreadAndItsProblemsAreNamed)
{
    portal.serveFile("/files/update/Lumora-setup.exe", program(true));
    // Stand-in wines (with a wineserver beside them that has nothing to wait for): one whose
    // preparation of the prefix succeeds, one whose preparation fails.
    const std::string wine = "#!/bin/sh\n[ \"$1\" = reg ] && exit 0\necho \"$@ in $(pwd)\" >> '" +
                             runnerLog.string() + "'\n";
    for (const auto &[folder, script] : {std::pair<const char *, std::string>{"ok", wine},
                                         {"failing", "#!/bin/sh\n[ \"$1\" = reg ] && exit 3\n"}}) {
        fs::create_directories(work / folder);
        std::ofstream(work / folder / "wine") << script;
        std::ofstream(work / folder / "wineserver") << "#!/bin/sh\n";
        for (const char *name : {"wine", "wineserver"})
            fs::permissions(work / folder / name, fs::perms::owner_all);
    }
    // A PATH without wine, but with the signature checker.
    fs::create_directories(work / "nowine");
    // The signature checker is linked into the wine-less folder so the check still runs once PATH
    // points there.
    fs::create_symlink(corekit::platform::findOnPath("osslsigncode"), work / "nowine/osslsigncode");
    std::mutex mutex;
    std::vector<std::pair<bool, bool>> notices; // preparing, told on the GUI thread
    // Notices arrive from a worker thread, so they are recorded under a mutex together with
    // whether they came on the GUI thread.
    corekit::platform::setRunnerPrefixNotice([&](bool preparing, const std::string &) {
        std::lock_guard lock(mutex);
        notices.emplace_back(preparing, QThread::currentThread() == QCoreApplication::instance()->thread());
    });
    const std::string path = std::getenv("PATH");
    const struct {
        const char *what;
        const char *runner; // LM_WINDOWS_RUNNER; none: wine looked up on a PATH without it
        const char *error;  // none: the installer starts and the program ends
        bool prepared;
    } cases[] = {
        {"wine makes its prefix first", "ok/wine", nullptr, true},
        {"wine cannot make its prefix", "failing/wine",
         "无法启动更新程序（Windows 运行环境（wine）准备失败：exit code 3）", true},
        {"no wine", nullptr, "无法启动更新程序（运行 Windows 程序需要 wine，请安装后再试）", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh prefix folder and a forgotten preparation cache make every case prepare its
        // prefix again.
        corekit::platform::setRunnerPrefix((work / ("prefix" + std::to_string(++n))).string());
        corekit::platform::forgetPreparedRunnerPrefixes();
        if (c.runner) {
            setenv("LM_WINDOWS_RUNNER", (work / c.runner).c_str(), 1);
        } else {
            unsetenv("LM_WINDOWS_RUNNER");
            setenv("PATH", (work / "nowine").c_str(), 1);
        }
        notices.clear();
        exits = 0;
        fs::remove(runnerLog);
        lmtest::ToastRecorder toasts;
        {
            UpdateDialog dialog(offer("/files/update/Lumora-setup.exe"));
            dialog.on_btnOk_clicked();
            ASSERT_TRUE(waitFor([&] { return exits == 1 || !toasts.toasts.empty(); }));
        }
        // PATH is restored before the checks.
        setenv("PATH", path.c_str(), 1);
        if (c.error) {
            EXPECT_EQ(toasts.toasts, (std::vector<std::pair<int, QString>>{{3, QString(c.error)}}));
            EXPECT_EQ(exits, 0);
            EXPECT_FALSE(fs::exists(runnerLog));
        } else {
            EXPECT_TRUE(toasts.toasts.empty());
            ASSERT_TRUE(waitFor([&] { return !readFile(runnerLog).empty(); }));
            EXPECT_NE(readFile(runnerLog).find(UpdatePackage::folder() + "/Lumora-setup.exe"), std::string::npos);
        }
        using Notices = std::vector<std::pair<bool, bool>>;
        std::lock_guard lock(mutex);
        // A prepared case must give exactly two notices, preparing then done, neither on the GUI
        // thread; with no wine there are none.
        const Notices told = c.prepared ? Notices{{true, false}, {false, false}} : Notices{};
        EXPECT_EQ(notices, told);
    }
    // The global runner settings are reset so later tests see no prefix or notice hook.
    corekit::platform::setRunnerPrefixNotice({});
    corekit::platform::setRunnerPrefix({});
    corekit::platform::forgetPreparedRunnerPrefixes();
}

TEST_F(UpdateDialogTest, TwoPressesMakeOneTaskAndClosingRemovesIt)
{
    // 64 KiB sent in 1 KiB chunks, 200 ms apart, take about 13 seconds, so the download is still
    // running for the pause and resume clicks.
    lmtest::FileOptions slow;
    slow.chunkDelayMs = 200;
    slow.chunkSize = 1024;
    portal.serveFile("/files/update/Lumora-setup.exe", std::string(64 * 1024, 'x'), slow);
    int taskId = 0;
    {
        UpdateDialog dialog(offer("/files/update/Lumora-setup.exe"));
        dialog.show();
        QTest::mouseClick(dialog.form()->btnOk, Qt::LeftButton);
        taskId = dialog.taskId();
        ASSERT_GE(taskId, 1);
        ASSERT_TRUE(waitFor([&] { return dialog.form()->btnOk->state() == QProgressButton::Downloading; }));
        // A second press while downloading pauses the same task instead of adding one, so the task
        // id and count stay unchanged.
        QTest::mouseClick(dialog.form()->btnOk, Qt::LeftButton); // the button's own pause
        EXPECT_EQ(dialog.taskId(), taskId);
        std::vector<DownloadInfo> tasks;
        mgr.getTasks(tasks);
        EXPECT_EQ(tasks.size(), 1u);
        QTest::mouseClick(dialog.form()->btnOk, Qt::LeftButton); // and resume
    }
    // Closing the dialog removed the running download.
    ASSERT_TRUE(waitFor([&] {
        std::vector<DownloadInfo> tasks;
        mgr.getTasks(tasks);
        return tasks.empty() || tasks[0].status == REMOVED;
    }));
    EXPECT_EQ(exits, 0);
}

TEST_F(UpdateDialogTest, SkipVersionIsSavedTickedAndCleared)
{
    UpdateDialog dialog(offer("/files/update/Lumora-setup.exe"));
    dialog.show();
    QTest::mouseClick(dialog.form()->cbSkipVersion, Qt::LeftButton);
    // A fresh AppConfig read from configPath shows the skipped version reached the file; unticking
    // writes an empty version.
    EXPECT_EQ(AppConfig(configPath).SkipVersion, "1.2.0");
    QTest::mouseClick(dialog.form()->cbSkipVersion, Qt::LeftButton);
    EXPECT_EQ(AppConfig(configPath).SkipVersion, "");
}

TEST_F(UpdateDialogTest, AFinishedReportOfAnotherTaskIsIgnored)
{
    lmtest::ToastRecorder toasts;
    UpdateDialog dialog(offer("/files/update/missing.exe"));
    // The dialog takes its task id from this button property; 7 does not match the reported id 8.
    dialog.form()->btnOk->setProperty(UpdateDialog::kTaskIdProperty, 7);
    DownloadInfo other;
    other.id = 8;
    other.status = FINISHED;
    other.itemType = ITEM_UPDATE;
    // Had the report been taken, the missing file would have raised a toast or an exit.
    emit mgr.taskStatusChanged(other);
    QCoreApplication::processEvents();
    EXPECT_TRUE(toasts.toasts.empty());
    EXPECT_EQ(exits, 0);
    dialog.form()->btnOk->setProperty(UpdateDialog::kTaskIdProperty, QVariant());
}
