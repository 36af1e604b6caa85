// The update dialog over a local portal, the real download engine and a recording stand-in for
// the Windows-compatibility runner.
#include "app/updatepackage.h"
#include "corekit/platform/codesign.h"
#include "dialogtest.h"
#include "enginefixture.h"
#include "logcapture.h"
#include "ui/dialogs/updatedialog.h"
#include "ui_updatedialog.h"
#include "zipbuilder.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;
using lmtest::readFile;

namespace {

// The smallest PE32+ program that a code-signing tool accepts: headers and one section.
std::string minimalProgram()
{
    std::string image(0x400, '\0');
    auto put16 = [&](size_t at, uint16_t v) { image[at] = char(v & 0xff), image[at + 1] = char(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            image[at + i] = char((v >> (8 * i)) & 0xff);
    };
    auto put64 = [&](size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i)
            image[at + i] = char((v >> (8 * i)) & 0xff);
    };
    image[0] = 'M', image[1] = 'Z';
    put32(0x3c, 0x40);
    image.replace(0x40, 4, std::string("PE\0\0", 4));
    put16(0x44, 0x8664); // machine
    put16(0x46, 1);      // sections
    put16(0x54, 240);    // optional header size
    put16(0x56, 0x22);   // executable, large-address aware
    const size_t opt = 0x58;
    put16(opt, 0x20b); // PE32+
    put32(opt + 4, 0x200);
    put32(opt + 16, 0x1000);
    put32(opt + 20, 0x1000);
    put64(opt + 24, 0x140000000);
    put32(opt + 32, 0x1000);
    put32(opt + 36, 0x200);
    put16(opt + 40, 6);
    put16(opt + 48, 6);
    put32(opt + 56, 0x2000);
    put32(opt + 60, 0x200);
    put16(opt + 68, 3);
    put64(opt + 72, 0x100000);
    put64(opt + 80, 0x1000);
    put64(opt + 88, 0x100000);
    put64(opt + 96, 0x1000);
    put32(opt + 108, 16);
    const size_t section = opt + 240;
    image.replace(section, 5, ".text");
    put32(section + 8, 0x200);
    put32(section + 12, 0x1000);
    put32(section + 16, 0x200);
    put32(section + 20, 0x200);
    put32(section + 36, 0x60000020);
    image[0x200] = char(0xc3);
    return image;
}

class UpdateDialogTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        corekit::platform::setTrustedCaFile(secure.caFile());
        work = lmtest::makeTempDir("update");
        // The runner stand-in records the program it was asked to start, and where it started.
        runnerLog = work / "runner.log";
        const fs::path runner = work / "runner.sh";
        std::ofstream(runner) << "#!/bin/sh\necho \"$@ in $(pwd)\" >> '" << runnerLog.string() << "'\n";
        fs::permissions(runner, fs::perms::owner_all);
        setenv("LM_WINDOWS_RUNNER", runner.c_str(), 1);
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
        const fs::path plain = work / "plain.exe";
        std::ofstream(plain, std::ios::binary) << minimalProgram();
        if (!sign)
            return readFile(plain);
        const fs::path out = work / "signed.exe";
        fs::remove(out);
        QProcess tool;
        tool.start("osslsigncode", {"sign", "-certs", QString::fromStdString(secure.caFile()), "-key",
                                    QString::fromStdString(secure.keyFile()), "-in", QString::fromStdString(plain.string()),
                                    "-out", QString::fromStdString(out.string())});
        EXPECT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return readFile(out);
    }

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
    EXPECT_EQ(dialog.form()->edtContent->toPlainText(), "<b>1.2.0</b>: faster"); // shown as written
    dialog.show();
    QTest::mouseClick(dialog.form()->btnOk, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return exits == 1; }));
    ASSERT_TRUE(waitFor([&] { return !readFile(runnerLog).empty(); }));
    const std::string started = readFile(runnerLog);
    EXPECT_NE(started.find(UpdatePackage::folder() + "/Lumora-setup.exe"), std::string::npos) << started;
    EXPECT_TRUE(toasts.toasts.empty());
}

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
        std::lock_guard lock(mgr.taskMutex);
        ASSERT_EQ(mgr.tasks.size(), 1u);
        const auto &item = mgr.tasks[0]->items[0];
        EXPECT_TRUE(item->extract); // the extension compared in lower case
        EXPECT_EQ(item->type, ITEM_UPDATE);
        EXPECT_EQ(item->fileName, "SETUP.ZIP");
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

TEST_F(UpdateDialogTest, TwoPressesMakeOneTaskAndClosingRemovesIt)
{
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
    EXPECT_EQ(AppConfig(configPath).SkipVersion, "1.2.0");
    QTest::mouseClick(dialog.form()->cbSkipVersion, Qt::LeftButton);
    EXPECT_EQ(AppConfig(configPath).SkipVersion, "");
}

TEST_F(UpdateDialogTest, AFinishedReportOfAnotherTaskIsIgnored)
{
    lmtest::ToastRecorder toasts;
    UpdateDialog dialog(offer("/files/update/missing.exe"));
    dialog.form()->btnOk->setProperty(UpdateDialog::kTaskIdProperty, 7);
    DownloadInfo other;
    other.id = 8;
    other.status = FINISHED;
    other.itemType = ITEM_UPDATE;
    emit mgr.taskStatusChanged(other);
    QCoreApplication::processEvents();
    EXPECT_TRUE(toasts.toasts.empty());
    EXPECT_EQ(exits, 0);
    dialog.form()->btnOk->setProperty(UpdateDialog::kTaskIdProperty, QVariant());
}
