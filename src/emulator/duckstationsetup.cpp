/*
 * Keeps a working copy of the bundled DuckStation core inside the install folder and patches its
 * settings.ini text in place by byte offsets. installBundledEmulator sets the order: the whole
 * core tree is copied only when the executable is missing or its SHA-256 digest differs. The
 * runtime libraries, the portable marker with settings, and the BIOS files follow on every call.
 * ensureGpuAndPadSettings is a separate pass over the same settings file, and the object holds
 * only the program and install folders.
 */
#include "duckstationsetup.h"

#include "filebytes.h"

#include "corekit/fileutil.h"
#include "corekit/stringutil.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <fstream>
#include <optional>
#include <spdlog/spdlog.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The template lives in this static library: its resource must be registered by hand.
static void registerEmulatorResources()
{
    // A function-local static is initialized once, even with concurrent callers, so the resource
    // is registered a single time however many setups open the template.
    static const bool once = [] {
        Q_INIT_RESOURCE(emulator);
        return true;
    }();
    (void)once;
}

namespace {

constexpr const char *kSettingsName = "settings.ini";
// Each name is looked for in the core folder first, then the program folder; a name found in
// neither is skipped.
constexpr const char *kRuntimeDlls[] = {
    "MSVCP140.dll",          "MSVCP140_1.dll",     "MSVCP140_2.dll",
    "MSVCP140_ATOMIC_WAIT.dll", "MSVCP140_codecvt_ids.dll", "VCRUNTIME140.dll",
    "VCRUNTIME140_1.dll",    "CONCRT140.dll",      "VCRUNTIME140_threads.dll",
};

// A file that cannot be read digests as empty, so it never equals a readable one by accident
// unless both are empty.
QByteArray sha256Of(const fs::path &path)
{
    const std::string bytes = filebytes::read(path).value_or(std::string());
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256);
}

// copy_file without options fails when the target exists, so the old file is removed first; a
// failed remove shows only as a failed copy.
bool replaceFile(const fs::path &source, const fs::path &target)
{
    std::error_code ec;
    fs::remove(target, ec);
    return fs::copy_file(source, target, ec);
}

bool isHidden(const fs::path &path)
{
    const std::string name = path.filename().string();
    return !name.empty() && name[0] == '.';
}

// The view runs from at up to, but not including, the next LF, or to the end of the text;
// ensureGpuAndPadSettings splices after it, so that LF is kept.
std::string_view lineFrom(std::string_view text, size_t at)
{
    const size_t lf = text.find('\n', at);
    return text.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at);
}

} // namespace

DuckStationSetup::DuckStationSetup(fs::path programDir, fs::path installDir)
    : m_programDir(std::move(programDir)), m_installDir(std::move(installDir))
{
}

fs::path DuckStationSetup::coreDir() const
{
    return m_programDir / "cores" / "ps" / "duckstation";
}

fs::path DuckStationSetup::duckStationDir() const
{
    return m_installDir / "DuckStation";
}

fs::path DuckStationSetup::executable() const
{
    return duckStationDir() / kExecutableName;
}

const char *DuckStationSetup::secondPadBlock()
{
    return "[Pad2]\n"
           "Type = AnalogController\n"
           "Up = SDL-1/DPadUp\n"
           "Right = SDL-1/DPadRight\n"
           "Down = SDL-1/DPadDown\n"
           "Left = SDL-1/DPadLeft\n"
           "Triangle = SDL-1/Y\n"
           "Circle = SDL-1/B\n"
           "Cross = SDL-1/A\n"
           "Square = SDL-1/X\n"
           "Select = SDL-1/Back\n"
           "Start = SDL-1/Start\n"
           "L1 = SDL-1/LeftShoulder\n"
           "L2 = SDL-1/+LeftTrigger\n"
           "R1 = SDL-1/RightShoulder\n"
           "R2 = SDL-1/+RightTrigger\n"
           "L3 = SDL-1/LeftStick\n"
           "R3 = SDL-1/RightStick\n"
           "LUp = SDL-1/-LeftY\n"
           "LRight = SDL-1/+LeftX\n"
           "LDown = SDL-1/+LeftY\n"
           "LLeft = SDL-1/-LeftX\n"
           "RUp = SDL-1/-RightY\n"
           "RRight = SDL-1/+RightX\n"
           "RDown = SDL-1/+RightY\n"
           "RLeft = SDL-1/-RightX\n"
           "Analog = SDL-1/Guide\n"
           "LargeMotor = SDL-1/LargeMotor\n"
           "SmallMotor = SDL-1/SmallMotor\n";
}

bool DuckStationSetup::installBundledEmulator() const
{
    const fs::path coreExe = coreDir() / kExecutableName;
    if (!corekit::pathExists(coreExe)) {
        SPDLOG_ERROR("bundled DuckStation core not found. path: {}", coreExe.string());
        return false;
    }
    const fs::path target = duckStationDir();
    // A missing or differing executable marks the whole copy as stale; an equal digest skips only
    // the tree copy, not the later steps.
    const bool differs = !corekit::pathExists(executable()) || sha256Of(coreExe) != sha256Of(executable());
    if (differs && !copyDirectory(coreDir(), target))
        return false;
    // Runs on every call, so a library removed from the copy comes back even when the core is
    // unchanged.
    ensureVcRuntimeDlls(coreDir(), target);
    // Short-circuits: BIOS files are not copied when the marker or settings could not be set up.
    if (!ensurePortableConfig(target) || !copyBiosFiles(target))
        return false;
    if (differs)
        SPDLOG_INFO("updated DuckStation PS core. path: {}", target.string());
    return true;
}

bool DuckStationSetup::copyDirectory(const fs::path &source, const fs::path &target)
{
    std::error_code ec;
    fs::create_directories(target, ec);
    if (!fs::is_directory(target, ec)) {
        SPDLOG_ERROR("create DuckStation directory failed. path: {}", target.string());
        return false;
    }
    // Sorted, so a failure always stops at the same file.
    std::vector<fs::path> files;
    // Symlinked folders are followed; if the source cannot be opened, ec is already set, so the
    // loop collects nothing and the copy returns true.
    fs::recursive_directory_iterator it(source, fs::directory_options::follow_directory_symlink, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        // disable_recursion_pending keeps the iterator out of a hidden folder, so nothing below it
        // is copied.
        if (isHidden(it->path())) {
            if (it->is_directory(typeEc))
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(typeEc))
            files.push_back(it->path().lexically_relative(source));
    }
    std::sort(files.begin(), files.end());
    // The match is on the lower-cased file name at any depth, and the skip also needs
    // filebytes::find to locate that relative path in the target.
    for (const fs::path &rel : files) {
        // The user's settings survive every update of the core.
        if (corekit::toLowerW(rel.filename().string()) == kSettingsName &&
            filebytes::find(target, rel.string()))
            continue;
        const fs::path to = target / rel;
        fs::create_directories(to.parent_path(), ec);
        if (!fs::is_directory(to.parent_path(), ec)) {
            SPDLOG_ERROR("create DuckStation subdirectory failed. path: {}", to.parent_path().string());
            return false;
        }
        // Stops at the first failure; files already replaced stay in place.
        if (!replaceFile(source / rel, to)) {
            SPDLOG_ERROR("copy DuckStation file failed. {} ==> {}", (source / rel).string(), to.string());
            return false;
        }
    }
    return true;
}

void DuckStationSetup::ensureVcRuntimeDlls(const fs::path &source, const fs::path &target) const
{
    std::error_code ec;
    fs::create_directories(target, ec);
    if (!fs::is_directory(target, ec))
        return;
    for (const char *name : kRuntimeDlls) {
        const fs::path to = target / name;
        fs::path from = source / name;
        if (!corekit::pathExists(from))
            from = m_programDir / name;
        if (!corekit::pathExists(from))
            continue;
        std::error_code sizeEc;
        // A target of equal size counts as present; contents are not compared.
        if (corekit::pathExists(to) && fs::file_size(to, sizeEc) == fs::file_size(from, sizeEc) && !sizeEc)
            continue;
        if (replaceFile(from, to))
            SPDLOG_INFO("ensured VC runtime {}", to.string());
        else
            SPDLOG_WARN("copy VC runtime failed. {} ==> {}", from.string(), to.string());
    }
}

bool DuckStationSetup::ensurePortableConfig(const fs::path &dir)
{
    const fs::path marker = dir / "portable.txt";
    // An ofstream that fails to open converts to false; one that opens creates an empty file,
    // closed at the end of the expression.
    if (!corekit::pathExists(marker) && !std::ofstream(marker, std::ios::binary)) {
        SPDLOG_ERROR("create DuckStation portable marker failed. path: {}", marker.string());
        return false;
    }
    const fs::path settings = dir / kSettingsName;
    // The template is written only when no settings.ini exists, so user edits are not reset here.
    if (!corekit::pathExists(settings)) {
        registerEmulatorResources();
        QFile resource(QStringLiteral(":/emulator/duckstation-settings.ini"));
        if (!resource.open(QIODevice::ReadOnly)) {
            SPDLOG_ERROR("open bundled DuckStation settings failed");
            return false;
        }
        const QByteArray bytes = resource.readAll();
        if (!filebytes::save(settings, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) {
            SPDLOG_ERROR("write DuckStation settings failed. path: {}", settings.string());
            return false;
        }
    }
    enableSecondPadIfNeeded(settings);
    return true;
}

bool DuckStationSetup::copyBiosFiles(const fs::path &dir) const
{
    const fs::path biosDir = dir / "bios";
    std::error_code ec;
    fs::create_directories(biosDir, ec);
    if (!fs::is_directory(biosDir, ec)) {
        SPDLOG_ERROR("create DuckStation BIOS directory failed. path: {}", biosDir.string());
        return false;
    }
    const std::optional<fs::path> source = filebytes::find(m_installDir, "bios");
    // A missing BIOS source is only a warning, and the call still returns true.
    if (!source || !fs::is_directory(*source, ec)) {
        SPDLOG_WARN("PS BIOS directory not found. path: {}", (m_installDir / "bios").string());
        return true;
    }
    std::vector<fs::path> files;
    for (fs::directory_iterator it(*source, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string ext = filebytes::lowerExtension(it->path());
        std::error_code typeEc;
        if ((ext == "bin" || ext == "rom") && !isHidden(it->path()) && !it->is_directory(typeEc))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        // A BIOS file already in the copy is never overwritten, even when the source has changed.
        if (filebytes::find(biosDir, file.filename().string()))
            continue;
        const fs::path to = biosDir / file.filename();
        if (!fs::copy_file(file, to, ec)) {
            SPDLOG_ERROR("copy PS BIOS failed. {} ==> {}", file.string(), to.string());
            return false;
        }
    }
    return true;
}

void DuckStationSetup::enableSecondPadIfNeeded(const fs::path &settingsPath)
{
    const std::optional<std::string> bytes = filebytes::read(settingsPath);
    if (!bytes)
        return;
    const std::string &text = *bytes;
    const size_t pad = text.find("[Pad2]");
    if (pad == std::string::npos)
        return;
    // Only the first [Pad2] header is examined, and its Type key must start within 80 bytes of it;
    // otherwise the file is left alone.
    const size_t type = text.find("Type", pad);
    if (type == std::string::npos || type > pad + 80)
        return;
    const size_t lf = text.find('\n', type);
    // Without a LF the view asks for 40 bytes, and substr clamps that to the end of the text.
    const std::string_view typeText =
        std::string_view(text).substr(type, lf == std::string::npos ? 40 : lf - type);
    // Only a Type line containing None is replaced, so a port the user has already mapped keeps
    // its mapping.
    if (typeText.find("None") == std::string_view::npos)
        return;
    // The section ends at the next line that starts with a bracket, and end points at that
    // bracket, so the block's final LF stands in for the dropped one. For example, a [Pad2]
    // header, then a Type None line, then [Hotkeys] becomes the block followed directly by
    // [Hotkeys]. When no later section exists, everything after [Pad2] is replaced.
    const size_t next = text.find("\n[", pad + 1);
    const size_t end = next == std::string::npos ? text.size() : next + 1;
    const std::string updated = text.substr(0, pad) + secondPadBlock() + text.substr(end);
    if (filebytes::save(settingsPath, updated))
        SPDLOG_INFO("enabled DuckStation Pad2 (SDL-1) in {}", settingsPath.string());
    else
        SPDLOG_WARN("enable DuckStation Pad2 failed. path: {}", settingsPath.string());
}

void DuckStationSetup::ensureGpuAndPadSettings() const
{
    const fs::path settings = duckStationDir() / kSettingsName;
    if (!corekit::pathExists(settings))
        return;
    enableSecondPadIfNeeded(settings);
    // The file is read again after the Pad2 pass, so the renderer edit starts from the saved text
    // and does not write back the old [Pad2] section.
    const std::optional<std::string> bytes = filebytes::read(settings);
    if (!bytes)
        return;
    const std::string &text = *bytes;
    const size_t gpu = text.find("[GPU]");
    if (gpu == std::string::npos)
        return;
    // Renderer must start within 120 bytes of the first [GPU] header.
    const size_t renderer = text.find("Renderer", gpu);
    if (renderer == std::string::npos || renderer > gpu + 120)
        return;
    const std::string_view line = lineFrom(text, renderer);
    if (line.find("D3D11") != std::string_view::npos)
        return;
    // For example, "Renderer = Software" becomes "Renderer = D3D11", and the text from that line's
    // LF onward is kept unchanged.
    const std::string updated =
        text.substr(0, renderer) + "Renderer = D3D11" + text.substr(renderer + line.size());
    if (filebytes::save(settings, updated))
        SPDLOG_INFO("DuckStation Renderer forced to D3D11 (was {})", std::string(filebytes::trimmed(line)));
    else
        SPDLOG_WARN("force DuckStation D3D11 failed. path: {}", settings.string());
}
