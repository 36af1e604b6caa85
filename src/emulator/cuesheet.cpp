#include "cuesheet.h"

#include "filebytes.h"

#include "corekit/fileutil.h"
#include "corekit/stringutil.h"

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <optional>
#include <spdlog/spdlog.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The sheet's bytes are matched as Latin-1 text: one character per byte, so every position and
// every captured name maps back to the exact bytes. White space is the ASCII set only, so bytes
// of a name in a multi-byte encoding never split it.
const QRegularExpression &entryPattern()
{
    static const QRegularExpression re(
        QStringLiteral("(FILE[\\t\\n\\v\\f\\r ]+)(?:\"([^\"]+)\"|([^\\t\\n\\v\\f\\r ]+))([\\t\\n\\v\\f\\r ]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &firstEntryPattern()
{
    static const QRegularExpression re(
        QStringLiteral("FILE[\\t\\n\\v\\f\\r ]+(?:\"([^\"]+)\"|([^\\t\\n\\v\\f\\r ]+))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString latin1(const std::string &bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string bytesOf(const QString &text)
{
    return text.toLatin1().toStdString();
}

// The name of a FILE entry: group 2 when quoted, else group 3 (2 and 3 for the first-entry form).
std::string entryName(const QRegularExpressionMatch &m, int quoted)
{
    const QString name = m.capturedLength(quoted) > 0 ? m.captured(quoted) : m.captured(quoted + 1);
    return bytesOf(name);
}

// Sheets are written on Windows: "\" separates folders there.
std::string slashed(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

bool entryExists(const fs::path &folder, const std::string &name)
{
    const fs::path rel(slashed(name));
    std::error_code ec;
    return fs::exists(rel.is_absolute() ? rel : folder / rel, ec);
}

// The names of the folder's files (hidden ones left out), sorted for a stable choice.
std::vector<std::string> listFileNames(const fs::path &folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '.' && it->is_regular_file(fileEc))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool isImageName(const std::string &name)
{
    const std::string ext = filebytes::lowerExtension(name);
    return ext == "bin" || ext == "img" || ext == "iso";
}

// A name that can stand between double quotes on one line of a sheet.
bool quotable(const std::string &name)
{
    return name.find_first_of("\"\r\n") == std::string::npos;
}

std::optional<std::string> findReplacement(const fs::path &folder, const std::vector<std::string> &files,
                                           const std::string &cueName, const std::string &missing)
{
    // The same name in another letter case first, then the candidates by the sheet's own name,
    // then any image of the folder.
    std::vector<std::string> candidates = {missing};
    const std::string base = corekit::getBaseName(cueName);
    const std::string suffix = corekit::getExtension(slashed(missing));
    if (!suffix.empty())
        candidates.push_back(base + "." + suffix);
    for (const char *ext : {".bin", ".img", ".iso"})
        candidates.push_back(base + ext);
    for (const std::string &name : files) {
        if (isImageName(name))
            candidates.push_back(name);
    }
    for (const std::string &candidate : candidates) {
        const std::optional<fs::path> found = filebytes::find(folder, candidate);
        if (!found || corekit::isDirectory(*found))
            continue;
        const std::string name = found->lexically_relative(folder).generic_string();
        if (quotable(name))
            return name;
    }
    return std::nullopt;
}

void repairSheet(const fs::path &folder, const std::vector<std::string> &files,
                 const std::string &cueName)
{
    const fs::path cuePath = folder / cueName;
    const std::optional<std::string> bytes = filebytes::read(cuePath);
    if (!bytes || bytes->empty())
        return;
    const QString text = latin1(*bytes);
    std::string out;
    out.reserve(bytes->size() + 64);
    qsizetype last = 0;
    bool changed = false;
    for (auto it = entryPattern().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.append(*bytes, static_cast<size_t>(last), static_cast<size_t>(m.capturedStart(0) - last));
        last = m.capturedEnd(0);
        const std::string name = entryName(m, 2);
        if (entryExists(folder, name)) {
            out += bytesOf(m.captured(0));
            continue;
        }
        const std::optional<std::string> winner = findReplacement(folder, files, cueName, name);
        if (!winner) {
            out += bytesOf(m.captured(0));
            SPDLOG_WARN("cue FILE missing and no replacement. cue={} file={}", cueName, name);
            continue;
        }
        out += bytesOf(m.captured(1)) + '"' + *winner + '"' + bytesOf(m.captured(4));
        changed = true;
        SPDLOG_INFO("fixed cue FILE. {} : {} => {}", cueName, name, *winner);
    }
    out.append(*bytes, static_cast<size_t>(last));
    if (!changed)
        return;

    // Several entries may receive the same winner, which loses their own names for good: the
    // sheet as it first was is kept once beside it.
    fs::path backup = cuePath;
    backup += ".bak";
    std::error_code ec;
    const bool backedUp = fs::exists(backup, ec) || filebytes::save(backup, *bytes);
    if (!backedUp || !filebytes::save(cuePath, out))
        SPDLOG_WARN("write fixed cue failed. {}", fs::absolute(cuePath, ec).string());
}

} // namespace

void CueSheet::repairFolder(const std::string &folder)
{
    if (folder.empty())
        return;
    const fs::path dir(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return;
    const std::vector<std::string> files = listFileNames(dir);
    for (const std::string &name : files) {
        if (filebytes::lowerExtension(name) == "cue")
            repairSheet(dir, files, name);
    }
}

std::string CueSheet::preferredPath(const std::string &romPath)
{
    if (romPath.empty())
        return romPath;
    const fs::path rom(romPath);
    if (!isImageName(rom.filename().string()))
        return romPath;
    const fs::path folder = rom.parent_path();
    const std::optional<fs::path> found = filebytes::find(folder, corekit::getBaseName(rom.filename().string()) + ".cue");
    if (!found)
        return romPath;
    const fs::path cuePath = folder / found->filename();
    const std::optional<std::string> bytes = filebytes::read(cuePath);
    if (!bytes)
        return romPath;
    const QRegularExpressionMatch m = firstEntryPattern().match(latin1(*bytes));
    if (!m.hasMatch() || !entryExists(folder, entryName(m, 1)))
        return romPath;
    SPDLOG_INFO("launch via cue {}", cuePath.string());
    return cuePath.string();
}
