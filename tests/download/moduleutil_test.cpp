#include "corekit/platform/codesign.h"
#include "corekit/platform/process.h"
#include "corekit/platform/runnerprefix.h"
#include "corekit/platform/wineregistry.h"
#include "downloadenv.h"
#include "logcapture.h"
#include "testcert.h"
#include "windowsprogram.h"
#include "zipbuilder.h"

#include <gtest/gtest.h>
#include <map>

#include <QProcess>

namespace fs = std::filesystem;
namespace platform = corekit::platform;
using lmtest::readFile;
using lmtest::module;
using lmtest::writeFile;

namespace {

const fs::path kSigned = fs::path(LM_TEST_DATA_DIR).parent_path().parent_path() / "corekit/platform/data/codesign";

// A data folder, database, runner prefix, Windows folder and component list of the test's own.
class ModuleUtilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = lmtest::makeDownloadEnv();
        ASSERT_FALSE(root.empty());
        platform::setRunnerPrefix((root / "prefix").string());
        platform::setExecutableRoot(root / "data");
        platform::setTrustedCaFile(kSigned / "test-ca.pem");
        fs::create_directories(root / "windows/system32");
        fs::create_directories(root / "windows/syswow64");
        moduleList = {module(5, "DirectX9", "DirectX9c x86"), module(7, "VS2015 x64"), module(9, "OpenAL", "OpenAL.*"),
                      module(11, "PhysX", "NVIDIA PhysX.*")};
        ModuleUtil::loadInstalled();
    }
    void TearDown() override { platform::setRunnerPrefix({}); }
    // An uninstall entry in the prefix's system.reg, written as the runner writes it: the 32-bit
    // view under Wow6432Node. An empty name removes the entry.
    void uninstallEntry(const std::string &key, const std::string &displayName, bool view64 = false)
    {
        entries[{view64, key}] = displayName;
        std::string text = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n";
        for (const auto &[where, name] : entries)
            if (!name.empty())
                text += std::string("\n[Software\\\\") + (where.first ? "" : "Wow6432Node\\\\") +
                        "Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\" + where.second +
                        "] 1700000000\n#time=1d9\n\"DisplayName\"=\"" + name + "\"\n";
        writeFile(root / "prefix/system.reg", text);
    }
    void windowsFile(const std::string &relative) { writeFile(root / "windows" / relative, "dll"); }
    void directX9(bool complete)
    {
        for (int n = 24; n <= (complete ? 43 : 42); ++n)
            windowsFile("syswow64/d3dx9_" + std::to_string(n) + ".dll");
    }
    void emulatorNeeds(std::vector<std::string> dependencies)
    {
        db::Emulator e;
        e.id = 300;
        e.emu_type = 129;
        e.name = "PPSSPP";
        e.dependencies = std::move(dependencies);
        DbUtil::replace(e);
    }

    fs::path root;
    std::map<std::pair<bool, std::string>, std::string> entries;
};

std::vector<int64_t> ids(const std::vector<dadezo::ModuleInfo> &modules)
{
    std::vector<int64_t> out;
    for (const auto &m : modules)
        out.push_back(m.id);
    return out;
}

} // namespace

TEST_F(ModuleUtilTest, InstalledFileKeepsIdsAndIsWrittenOnlyForNewOnes)
{
    writeFile(ModuleUtil::installedModulesPath(), "42\n\nabc\n 7 \n-3x\n");
    ModuleUtil::loadInstalled();
    EXPECT_TRUE(ModuleUtil::isMarkedInstalled(42));
    EXPECT_TRUE(ModuleUtil::isMarkedInstalled(7));
    EXPECT_FALSE(ModuleUtil::isMarkedInstalled(3));

    ModuleUtil::markInstalled(9);
    EXPECT_TRUE(ModuleUtil::isMarkedInstalled(9));
    fs::remove(ModuleUtil::installedModulesPath());
    ModuleUtil::markInstalled(9); // already known: the file is not written again
    ModuleUtil::markInstalled(0);
    EXPECT_FALSE(fs::exists(ModuleUtil::installedModulesPath()));
    ModuleUtil::markInstalled(10);
    ModuleUtil::loadInstalled();
    for (int64_t id : {42, 7, 9, 10})
        EXPECT_TRUE(ModuleUtil::isMarkedInstalled(id)) << id;
}

TEST_F(ModuleUtilTest, InstallChecks)
{
    EXPECT_FALSE(ModuleUtil::isModuleInstalled(*ModuleUtil::findModule(5)));
    directX9(false); // d3dx9_43.dll missing
    EXPECT_FALSE(ModuleUtil::isDirectX9Installed());
    directX9(true);
    EXPECT_TRUE(ModuleUtil::isModuleInstalled(*ModuleUtil::findModule(5)));

    EXPECT_FALSE(ModuleUtil::isVcRuntimeInstalled("VS2015 x64"));
    // The runner's own builtin stand-ins, which it puts into every new prefix, do not count.
    std::string builtin(0x60, '\0');
    builtin.replace(0, 2, "MZ");
    builtin.replace(0x40, 16, "Wine builtin DLL");
    writeFile(root / "windows/system32/vcruntime140.dll", builtin);
    writeFile(root / "windows/system32/msvcp140.dll", builtin);
    EXPECT_FALSE(ModuleUtil::isVcRuntimeInstalled("VS2015 x64"));
    fs::remove(root / "windows/system32/vcruntime140.dll");
    windowsFile("system32/VCRUNTIME140.dll"); // letter case as the package wrote it
    windowsFile("system32/msvcp140.dll");
    EXPECT_TRUE(ModuleUtil::isModuleInstalled(*ModuleUtil::findModule(7))); // DLLs, no registry
    EXPECT_FALSE(ModuleUtil::isVcRuntimeInstalled("Visual C++ 2019 x86"));
    uninstallEntry("{X86}", "Microsoft Visual C++ 2019 X86 Additional Runtime");
    EXPECT_FALSE(ModuleUtil::isVcRuntimeInstalled("Visual C++ 2019 x86"));
    uninstallEntry("{X86R}", "Microsoft Visual C++ 2015-2022 Redistributable (x86) - 14.38");
    EXPECT_TRUE(ModuleUtil::isVcRuntimeInstalled("Visual C++ 2019 x86"));

    EXPECT_FALSE(ModuleUtil::matchInstallCheck("OpenAL.*"));
    uninstallEntry("OpenAL", "OpenAL", true); // the 64-bit view counts on a 64-bit machine
    EXPECT_TRUE(ModuleUtil::matchInstallCheck("OpenAL.*"));
    EXPECT_FALSE(ModuleUtil::matchInstallCheck("Open")); // the whole name must match
    EXPECT_FALSE(ModuleUtil::matchInstallCheck("(unclosed"));
    EXPECT_FALSE(ModuleUtil::matchInstallCheck(""));
}

// Patterns from the portal that once overflowed the stack or never ended: each answers false (or,
// within the limits, its honest answer) at once.
TEST_F(ModuleUtilTest, HostileInstallPatterns)
{
    uninstallEntry("OpenAL", "OpenAL 2.1.0.0 Redistributable Package Installer");
    const std::string nested = std::string(50000, '(') + "OpenAL.*" + std::string(50000, ')');
    const std::string within = std::string(124, '(') + "OpenAL.*" + std::string(124, ')');
    const struct {
        const char *what;
        std::string pattern;
        bool installed, logged;
    } cases[] = {
        {"50,000 nested groups", nested, false, true},
        {"257 characters", "OpenAL.*" + std::string(249, '.'), false, true},
        {"256 characters, nested", within, true, false},
        {"exponential for a backtracking matcher", "(.*)*(.*)*(.*)*(.*)*x", false, false},
        {"the same, matching", "(.*)*(.*)*(.*)*(.*)*Installer", true, false},
        {"back-reference", "(O)penAL.*\\1", false, true},
        // Numbers the compiler reads into an int: overflowing, or wrapping to x{0}, which matches.
        {"19-digit back-reference", "OpenAL.*\\9999999999999999999", false, true},
        {"20-digit repeat", "OpenAL.*x{99999999999999999999}", false, true},
        {"repeat that wraps to 0", "OpenAL.*x{4294967296}", false, true},
    };
    for (const auto &c : cases) {
        LogCapture log;
        EXPECT_EQ(ModuleUtil::matchInstallCheck(c.pattern), c.installed) << c.what;
        const auto lines = log.matching("isInstall regex fail.");
        EXPECT_EQ(lines.size(), c.logged ? 1u : 0u) << c.what;
        for (const auto &line : lines)
            EXPECT_LE(line.size(), 8192u) << c.what;
    }
    dadezo::ModuleInfo hostile = module(13, "Hostile", nested);
    EXPECT_FALSE(ModuleUtil::isModuleInstalled(hostile));
}

TEST_F(ModuleUtilTest, MissingComponentsOfAnEmulator)
{
    struct Case {
        std::vector<std::string> dependencies;
        std::vector<int64_t> missing;
    } cases[] = {
        {{"5|7"}, {7}},             // neither installed: the last alternative
        {{"5|8"}, {}},              // 8 is unknown: nothing could be installed
        {{"9", "11", "9"}, {9, 11, 9}},
        {{"", "x|11", "11|x"}, {11}}, // empty: met; a non-decimal alternative is unknown
        {{"42abc"}, {}},
    };
    for (const auto &c : cases) {
        emulatorNeeds(c.dependencies);
        std::vector<dadezo::ModuleInfo> missing;
        EXPECT_EQ(ModuleUtil::getMissingModules(129, missing), !c.missing.empty());
        EXPECT_EQ(ids(missing), c.missing) << c.dependencies.front();
        EXPECT_EQ(ModuleUtil::hasMissingModules(129), !c.missing.empty());
    }
    ModuleUtil::markInstalled(5);
    emulatorNeeds({"5|7"});
    EXPECT_FALSE(ModuleUtil::hasMissingModules(129)); // 5 installed: met
    std::vector<dadezo::ModuleInfo> none;
    EXPECT_FALSE(ModuleUtil::getMissingModules(121, none)); // no emulator of that platform
}

// The bytes of plain signed with cert (written to out).
std::string signedCopy(const fs::path &plain, const fs::path &out, const lmtest::TestCertificate &cert)
{
    fs::remove(out);
    QProcess tool;
    tool.start("osslsigncode", {"sign", "-certs", QString::fromStdString(cert.certFile.string()), "-key",
                                QString::fromStdString(cert.keyFile.string()), "-in",
                                QString::fromStdString(plain.string()), "-out", QString::fromStdString(out.string())});
    EXPECT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return readFile(out);
}

// A component installer made for the test: a script that notes its working folder, what its own
// folder holds and, last, its arguments under `notes` (outside "tmp"), sleeps the seconds in
// notes/sleep, then ends with the code in notes/exit (0 when missing). Signed with cert when given.
std::string testInstaller(const fs::path &notes, const lmtest::TestCertificate *cert)
{
    const std::string n = "'" + notes.string() + "'";
    const fs::path plain = notes / "plain.ps1", out = notes / "signed.ps1";
    fs::create_directories(notes);
    writeFile(plain, "#!/bin/sh\n"
                     "pwd > " + n + "/cwd\n"
                     "ls -A \"$(dirname \"$0\")\" > " + n + "/beside\n"
                     "echo \"$@\" >> " + n + "/runs\n"
                     "[ -f " + n + "/sleep ] && exec sleep \"$(cat " + n + "/sleep)\"\n"
                     "exit \"$(cat " + n + "/exit 2>/dev/null || echo 0)\"\n");
    return cert ? signedCopy(plain, out, *cert) : readFile(plain);
}

TEST_F(ModuleUtilTest, InstallerRunsOnlyWhenSignedAndCountsByExitCode)
{
    const fs::path notes = root / "notes";
    const lmtest::TestCertificate cert = lmtest::makeTestCertificate(lmtest::makeTempDir("cert"));
    ASSERT_FALSE(cert.certFile.empty());
    platform::setTrustedCaFile(cert.certFile);
    const std::string trusted = testInstaller(notes, &cert), unsigned_ = testInstaller(notes, nullptr);
    const std::string otherPublisher = readFile(kSigned / "other-ca.ps1");
    struct Case {
        const char *what;
        const std::string &installer;
        std::string exeName;
        std::string exitCode;
        bool registered; // the component's uninstall entry exists after the run
        bool slow;
        bool installed, ran;
    } cases[] = {
        {"exit 0", trusted, "setup.ps1", "0", false, false, true, true},
        {"exit 1638", trusted, "setup.ps1", "102", false, false, true, true},
        {"exit 3010", trusted, "setup.ps1", "194", false, false, true, true},
        {"exit 1, not found", trusted, "setup.ps1", "1", false, false, false, true},
        {"exit 1, found", trusted, "setup.ps1", "1", true, false, true, true},
        {"time-out", trusted, "setup.ps1", "0", false, true, false, true},
        {"unsigned", unsigned_, "setup.ps1", "0", false, false, false, false},
        {"other publisher", otherPublisher, "setup.ps1", "0", false, false, false, false},
        {"name leaves tmp", trusted, "../setup.ps1", "0", false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path tmp = tmpFolderPath;
        fs::remove_all(tmp);
        fs::create_directories(tmp);
        uninstallEntry("PhysX", "");
        for (const char *note : {"runs", "cwd", "beside", "sleep"})
            fs::remove(notes / note);
        ModuleUtil::loadInstalled();
        fs::remove(ModuleUtil::installedModulesPath());
        ModuleUtil::loadInstalled();

        writeFile(tmp / "setup.ps1", c.installer);
        // Other downloads lie in "tmp", a failed one among them: none may be beside the installer.
        writeFile(tmp / "version.dll", "MZ");
        writeFile(tmp / "game.zip.cache", "half");
        writeFile(notes / "exit", c.exitCode);
        if (c.slow)
            writeFile(notes / "sleep", "30");
        if (c.registered)
            uninstallEntry("PhysX", "NVIDIA PhysX System Software");
        // Long enough for the installer to take its notes on a loaded machine, not to end.
        ModuleUtil::setInstallerTimeout(c.slow ? 3000 : 30000);
        auto m = module(11, "PhysX", "NVIDIA PhysX.*", c.exeName);
        m.params = std::vector<std::string>{"/quiet", "a b"};

        InstallerProblem problem;
        EXPECT_EQ(ModuleUtil::installModule(m, &problem), c.installed);
        EXPECT_EQ(problem.untrusted, !c.ran); // not run means not trusted here
        EXPECT_EQ(problem.runner, platform::StartFailure::None);
        EXPECT_EQ(ModuleUtil::isMarkedInstalled(11), c.installed);
        EXPECT_EQ(fs::exists(notes / "runs"), c.ran);
        if (c.ran) {
            EXPECT_EQ(readFile(notes / "runs"), "/quiet a b\n");
            // It ran from a folder of its own, its working folder, which holds only itself.
            const std::string cwd = readFile(notes / "cwd");
            EXPECT_NE(cwd, fs::canonical(tmp).string() + "\n");
            EXPECT_EQ(readFile(notes / "beside"), "setup.ps1\n");
            EXPECT_FALSE(fs::exists(cwd.substr(0, cwd.size() - 1))); // and that folder is gone
        }
        // The other downloads stay where they were.
        EXPECT_TRUE(fs::exists(tmp / "version.dll"));
        EXPECT_TRUE(fs::exists(tmp / "game.zip.cache"));
    }
}

// A signed Windows installer that the runner cannot start is not run, and says why: no runner on
// PATH, or a runner that cannot make its prefix. Both once read as an installer that ran and
// failed, and every launch fetched it again.
TEST_F(ModuleUtilTest, AnInstallerTheRunnerCannotStartNamesTheRunnersProblem)
{
    const lmtest::TestCertificate cert = lmtest::makeTestCertificate(lmtest::makeTempDir("cert"));
    ASSERT_FALSE(cert.certFile.empty());
    platform::setTrustedCaFile(cert.certFile);
    writeFile(root / "plain.exe", lmtest::minimalWindowsProgram());
    const std::string installer = signedCopy(root / "plain.exe", root / "signed.exe", cert);
    // A stand-in wine whose preparation of the prefix fails with its reason; it notes anything it
    // is asked to start.
    const fs::path ran = root / "ran";
    writeFile(root / "failing/wine", "#!/bin/sh\n[ \"$1\" = reg ] && { echo 'wine: cannot use directory /x/p : Not "
                                     "a directory' >&2; exit 3; }\necho \"$@\" >> '" +
                                         ran.string() + "'\n");
    fs::permissions(root / "failing/wine", fs::perms::owner_all);
    // PATH holds the signature checker, and no wine or the stand-in.
    fs::create_directories(root / "tools");
    fs::create_symlink(platform::findOnPath("osslsigncode"), root / "tools/osslsigncode");
    const std::string path = std::getenv("PATH");
    unsetenv("LM_WINDOWS_RUNNER");
    const struct {
        const char *what;
        const char *pathFolder;
        platform::StartFailure runner;
        const char *missing;
    } cases[] = {
        {"no runner on PATH", "tools", platform::StartFailure::NoRunner,
         "缺少组件 PhysX（运行 Windows 程序需要 wine，请安装后再试）"},
        {"the runner cannot make its prefix", "failing", platform::StartFailure::RunnerPrefix,
         "缺少组件 PhysX（Windows 运行环境（wine）准备失败：wine: cannot use directory /x/p : Not a directory）"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        setenv("PATH", ((root / c.pathFolder).string() + ":" + (root / "tools").string()).c_str(), 1);
        platform::forgetPreparedRunnerPrefixes();
        writeFile(fs::path(tmpFolderPath) / "setup.exe", installer);
        const auto m = module(11, "PhysX", "NVIDIA PhysX.*", std::string("setup.exe"));
        InstallerProblem problem;
        EXPECT_FALSE(ModuleUtil::installModule(m, &problem));
        EXPECT_EQ(problem.runner, c.runner);
        EXPECT_FALSE(problem.untrusted);
        EXPECT_TRUE(problem.refused());
        EXPECT_FALSE(ModuleUtil::isMarkedInstalled(11));
        EXPECT_EQ(ModuleUtil::missingText(m, problem), c.missing);
    }
    setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(fs::exists(ran)); // nothing was started
}

// An installer that never started, because no folder of its own could be made for it (a data
// folder so deep that the folder's path would pass the system's limit), says so instead of
// "its installer failed"; the download stays where it was.
TEST_F(ModuleUtilTest, AnInstallerThatNeverStartedSaysSo)
{
    // "tmp" at 4082 bytes: the installer's path there fits the limit of 4095, the path of its own
    // folder (16 more) does not.
    std::string deep = root.string();
    for (size_t left = 4082 - deep.size(); left > 0;) {
        const size_t name = left > 202 ? 200 : left - 1;
        deep += "/" + std::string(name, 'd');
        left -= name + 1;
    }
    ASSERT_EQ(deep.size(), 4082u);
    fs::create_directories(deep);
    const std::string tmp = tmpFolderPath;
    tmpFolderPath = deep;
    writeFile(deep + "/setup.exe", "MZ");
    const auto m = module(11, "PhysX", "NVIDIA PhysX.*", std::string("setup.exe"));
    InstallerProblem problem;
    LogCapture log;
    EXPECT_FALSE(ModuleUtil::installModule(m, &problem));
    tmpFolderPath = tmp;
    EXPECT_TRUE(problem.notStarted);
    EXPECT_FALSE(problem.refused()); // a later download tries again
    EXPECT_EQ(ModuleUtil::missingText(m, problem), "缺少组件 PhysX（安装程序未能启动）");
    EXPECT_EQ(ModuleUtil::failedText(problem), "安装组件失败（安装程序未能启动）");
    EXPECT_EQ(log.matching("no folder of its own").size(), 1u);
    EXPECT_EQ(log.matching("File name too long").size(), 1u);
    EXPECT_TRUE(fs::exists(deep + "/setup.exe"));
}

// A registry file past the read limit is not read (the checks run on the GUI thread): what it
// holds counts as not installed, and the log says why once, not at every check.
TEST_F(ModuleUtilTest, ARegistryFileTooLargeToReadHoldsNoComponent)
{
    uninstallEntry("PhysX", "NVIDIA PhysX System Software");
    EXPECT_TRUE(ModuleUtil::matchInstallCheck("NVIDIA PhysX.*"));
    // The same file grown past the limit (the growth a hole, taking no room on the disk).
    fs::resize_file(root / "prefix/system.reg", platform::kWineRegistryReadLimit + 1);
    LogCapture log;
    EXPECT_FALSE(ModuleUtil::matchInstallCheck("NVIDIA PhysX.*"));
    EXPECT_FALSE(ModuleUtil::isModuleInstalled(*ModuleUtil::findModule(11)));
    const auto said = log.matching("runner registry not read");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("system.reg holds " + std::to_string(platform::kWineRegistryReadLimit + 1) + " bytes"),
              std::string::npos)
        << said[0];
}
