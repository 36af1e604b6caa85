/*
 * Picks the installer out of the update folder and starts it only when it passes every check.
 * findInstaller accepts exactly one regular file with nothing beside it. verifyAndStart checks the
 * extension, the MZ header for .exe and then the code signature, and starts it through the
 * platform process layer. Each refusal logs a line and writes a translated reason into the
 * optional error pointer.
 */
#include "app/updatepackage.h"

#include "corekit/platform/codesign.h"
#include "corekit/platform/process.h"
#include "download/downloadtypes.h"
#include "emulator/emulatorutil.h"
#include "utils/apppaths.h"

#include <QCoreApplication>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <spdlog/spdlog.h>

namespace fs = std::filesystem;
namespace platform = corekit::platform;

namespace {

// A text of the context "UpdateDialog"; callers mark the literal with QT_TRANSLATE_NOOP.
QString text(const char *source)
{
    return QCoreApplication::translate("UpdateDialog", source);
}

std::string lowerExtension(const fs::path &file)
{
    // Lower-cases through unsigned char, so bytes above 127 never reach tolower as negative
    // values; "Setup.EXE" gives ".exe".
    std::string ext = file.extension().string();
    for (char &c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool isInstallerName(const fs::path &file)
{
    const std::string ext = lowerExtension(file);
    return ext == ".exe" || ext == ".msi";
}

bool startsWithMz(const fs::path &file)
{
    char head[2] = {};
    std::ifstream in(file, std::ios::binary);
    // A file that is shorter than two bytes, or cannot be opened, leaves gcount below 2 and
    // answers false.
    in.read(head, sizeof head);
    return in.gcount() == 2 && head[0] == 'M' && head[1] == 'Z';
}

} // namespace

namespace UpdatePackage {

std::string folder()
{
    return tmpFolderPath + "/update";
}

std::string fileNameFromUrl(const std::string &url)
{
    std::string path = url;
    // Query and fragment are cut first, so a slash inside them cannot pick the name:
    // "a/b.zip?x=/c" gives "b.zip".
    const size_t cut = path.find_first_of("?#");
    if (cut != std::string::npos)
        path.resize(cut);
    const size_t slash = path.find_last_of("/\\");
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // Decoding comes after the split, so the plain-name test sees the decoded name, including any
    // separator that came from %2F.
    const std::string name = QUrl::fromPercentEncoding(QByteArray::fromStdString(last)).toStdString();
    if (!isPlainName(name) || name.find("..") != std::string::npos)
        return {};
    return name;
}

std::string findInstaller(const std::string &dir, const std::string &fileName, bool extracted, QString *error)
{
    std::vector<fs::path> found, others;
    std::error_code ec;
    // Iteration stops at the first error; entries read before it still count.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // Symlinks and subfolders land in others, so a link pointing outside the folder is never
        // chosen and leads to a refusal.
        const bool file = it->is_regular_file(typeError) && !it->is_symlink(typeError);
        if (file && (extracted ? isInstallerName(it->path()) : it->path().filename() == fileName))
            found.push_back(it->path());
        else
            others.push_back(it->path());
    }
    // A plain download needs its one named file; an empty fileName, from an unusable URL, also
    // fails here.
    if (!extracted && (fileName.empty() || found.empty())) {
        if (error)
            *error = text(QT_TRANSLATE_NOOP("UpdateDialog", "更新包不存在"));
        return {};
    }
    // Without extraction, found holds at most one entry, since names in a folder are unique.
    if (found.size() != 1) {
        SPDLOG_WARN("update package holds {} installers at its top: {}", found.size(), dir);
        if (error)
            *error = found.empty() ? text(QT_TRANSLATE_NOOP("UpdateDialog", "更新包中没有安装程序"))
                                   : text(QT_TRANSLATE_NOOP("UpdateDialog", "更新包中有多个安装程序"));
        return {};
    }
    // Only the installer is checked: anything beside it (a DLL it would load first) runs unchecked.
    if (!others.empty()) {
        SPDLOG_ERROR("update package refused, it holds more than its installer: {} beside {}",
                     others.front().filename().string(), found.front().string());
        if (error)
            *error = text(QT_TRANSLATE_NOOP("UpdateDialog", "更新包中除安装程序外还有其他文件"));
        return {};
    }
    return found.front().string();
}

bool verifyAndStart(const std::string &path, QString *error)
{
    const fs::path file(path);
    const std::string ext = lowerExtension(file);
    // An .exe must also start with the MZ header; an .msi is accepted by its name and left to the
    // signature check.
    const bool program = ext == ".exe" && startsWithMz(file);
    if (!program && ext != ".msi") {
        SPDLOG_ERROR("update package refused, not a Windows installer: {}", path);
        if (error)
            *error = text(QT_TRANSLATE_NOOP("UpdateDialog", "更新包不是安装程序"));
        return false;
    }
    std::string reason;
    if (!platform::verifyCodeSignature(file, &reason)) {
        SPDLOG_ERROR("update package signature check failed: {} ({})", path, reason);
        if (error)
            *error = text(QT_TRANSLATE_NOOP("UpdateDialog", "更新包签名校验失败"));
        return false;
    }
    platform::StartInfo info;
    info.workingDir = file.parent_path(); // its folder holds nothing else (findInstaller)
    if (program) {
        info.program = file;
    } else {
        // An .msi goes through msiexec with /i, still working in the package folder.
        info.program = "msiexec.exe";
        info.arguments = {"/i", file.string()};
    }
    platform::StartFailure failure = platform::StartFailure::None;
    const auto process = platform::Process::start(info, &reason, &failure);
    if (!process) {
        SPDLOG_ERROR("update package not started: {} ({})", path, reason);
        // No runner, no prefix, no 32-bit part: the user learns what to mend.
        const QString runner = EmulatorUtil::runnerProblemClause(failure);
        // When the clause comes back empty, the message without the parenthesis is used.
        if (error)
            *error = runner.isEmpty() ? text(QT_TRANSLATE_NOOP("UpdateDialog", "无法启动更新程序"))
                                      //: %1 why the Windows-compatibility runner cannot start the installer
                                      : text(QT_TRANSLATE_NOOP("UpdateDialog", "无法启动更新程序（%1）")).arg(runner);
        return false;
    }
    SPDLOG_INFO("update package started: {} (pid {})", path, process->pid());
    return true;
}

} // namespace UpdatePackage
