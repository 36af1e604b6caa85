/*
 * Builds the demo portal's content in memory: a catalogue of games, emulators, categories and
 * languages, plus a table of served files keyed by URL path, each with its bytes and MIME type.
 * makeDemoContent walks kGames, packing each game's files with makeZip (libarchive writing into a
 * std::string through appendToString), hashing the archive and drawing its icon and cover with
 * makePicture; then it walks kEmulators, packaging the given emulator binary under each executable
 * name. signInstaller can only follow makeDemoContent, since it signs the installer bytes already
 * stored at kInstallerPath and swaps them in place.
 */
#include "democontent.h"

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QFileInfo>
#include <QProcess>
#include <QImage>
#include <QPainter>
#include <archive.h>
#include <archive_entry.h>
#include <fstream>
#include <sstream>

#include "corekit/md5.h"

namespace demo {

namespace {

// libarchive write callback: the client data given to archive_write_open is the output
// std::string, so every block is appended and its whole length reported as written.
ssize_t appendToString(struct archive *, void *target, const void *data, size_t length)
{
    static_cast<std::string *>(target)->append(static_cast<const char *>(data), length);
    return static_cast<ssize_t>(length);
}

// A cover picture: a colour field with a few shapes, different for every seed, and the title
// when fonts are at hand (a GUI application object exists).
std::string makePicture(int seed, int width, int height, const std::string &title = {})
{
    QImage image(width, height, QImage::Format_RGB32);
    // The base hue is seed*47 mod 360, so seed 100001 gives 4700047 mod 360 = 247; the four shapes
    // step 90 degrees round from it.
    image.fill(QColor::fromHsv((seed * 47) % 360, 140, 200));
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(QColor::fromHsv((seed * 47 + 90 * i) % 360, 200, 120 + 30 * i));
        const int size = height / (2 + i);
        // The x and y offsets are taken mod (width - size) and (height - size), so every shape
        // stays inside the image; this needs each size to be smaller than the side, e.g. 128x128
        // with i=0 gives size 64 and a range of 64.
        painter.drawEllipse((seed * 37 + i * width / 4) % (width - size), (i * height / 5) % (height - size), size,
                            size);
    }
    // Text needs fonts, so the title is drawn only when the application object is a
    // QGuiApplication; under a plain QCoreApplication, or with none, the picture has only shapes.
    if (!title.empty() && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QFont font = painter.font();
        font.setPixelSize(height / 8);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, height * 2 / 3, width, height / 3), Qt::AlignCenter, QString::fromStdString(title));
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toStdString();
}

// A small ROM image: a header naming the game, then a pattern.
std::string makeRom(const std::string &header, const std::string &name, size_t size)
{
    // The header and name come first; if they are already longer than size, no pattern is added.
    // Each pattern byte is (i*31 + name length) & 0xFF, e.g. "Demo Quest" (10) at i=14 gives 444 &
    // 0xFF = 188.
    std::string rom = header + name;
    rom.reserve(size);
    for (size_t i = rom.size(); i < size; ++i)
        rom.push_back(static_cast<char>((i * 31 + name.size()) & 0xFF));
    return rom;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that cannot be opened yields an empty string, which callers treat as missing.
    return in ? bytes.str() : std::string();
}

// platform is the numeric code that selects the archive layout in gameFiles and is shared with
// EmulatorSpec.platform; category and language are string ids matched against the content's
// category and language lists.
struct GameSpec {
    std::int64_t id;
    const char *name;
    int platform;
    const char *platformName;
    const char *category;
    const char *language;
    const char *description;
};

const GameSpec kGames[] = {
    {100001, "Demo Quest", 125, "FC", "1", "2", "一个小小的冒险：穿过三座城堡，找到失落的钥匙。"},
    {100002, "Pixel Racer", 121, "SFC", "3", "2", "在像素赛道上与时间赛跑。"},
    {100003, "Star Drifter", 120, "GBA", "2", "1", "驾驶飞船穿越星云，击退来袭的敌舰。"},
    {100004, "Lumora Raceway", 122, "MD", "3", "1", "经典的横版赛车，八条赛道。"},
    {100005, "Castle Jumper", 130, "N64", "1", "3", "三维城堡中的跳跃冒险。"},
    {100006, "Pocket Garden", 127, "NDS", "5", "1", "在双屏上照料你的小花园。"},
    {100007, "Moon Runner", 129, "PSP", "1", "2", "在月球表面奔跑、收集能量。"},
    {100008, "Crystal Tale", 119, "PS", "4", "1", "水晶王国的角色扮演故事（光盘映像与 cue 文件）。"},
    {100009, "Neon Brawler", 126, "ARCADE", "6", "2", "霓虹街头的街机格斗。"},
    {100010, "Desk Explorer", 138, "PC", "5", "1", "在桌面上探索的小游戏（PC 版）。"},
    {100011, "Sea Breeze", 133, "DC", "2", "3", "海风中的射击之旅。"},
    {100012, "Tiny Knight", 124, "GBC", "1", "1", "小骑士的掌机冒险。"},
};

// Files inside a game's archive.
std::vector<std::pair<std::string, std::string>> gameFiles(const GameSpec &g)
{
    const std::string stem = g.name;
    // Each case lists archive entries as (path inside the archive, bytes). The cue sheet names the
    // .bin beside it, whose size 2352*40 is forty whole sectors; the arcade game nests a zip
    // inside the archive; code 124 falls to the default .gbc case.
    switch (g.platform) {
    case 125: return {{stem + ".nes", makeRom("NES\x1a", stem, 24 * 1024)}};
    case 121: return {{stem + ".sfc", makeRom("", stem, 64 * 1024)}};
    case 120: return {{stem + ".gba", makeRom("", stem, 64 * 1024)}};
    case 122: return {{stem + ".md", makeRom("SEGA MEGA DRIVE ", stem, 64 * 1024)}};
    case 130: return {{stem + ".z64", makeRom("\x80\x37\x12\x40", stem, 64 * 1024)}};
    case 127: return {{stem + ".nds", makeRom("", stem, 64 * 1024)}};
    case 129: return {{stem + ".iso", makeRom("CD001", stem, 96 * 1024)}};
    case 119:
        return {{stem + ".cue", "FILE \"" + stem + ".bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n    INDEX 01 00:00:00\r\n"},
                {stem + ".bin", makeRom("", stem, 2352 * 40)}};
    case 126: return {{"neonbrawl.zip", makeZip({{"neonbrawl.p1", makeRom("", stem, 16 * 1024)},
                                                  {"neonbrawl.gfx", makeRom("", stem + "gfx", 16 * 1024)}})}};
    case 138:
        return {{"Desk Explorer/Game.exe", "#!/bin/sh\necho \"Desk Explorer is running\"\nsleep 1\n"},
                {"Desk Explorer/readme.txt", "A tiny PC game of the demo portal.\n"}};
    case 133: return {{stem + ".cdi", makeRom("", stem, 96 * 1024)}};
    default: return {{stem + ".gbc", makeRom("", stem, 32 * 1024)}};
    }
}

struct EmulatorSpec {
    int platform;
    const char *name;
    const char *executable;
    // Only the PPSSPP entry sets it; the others keep nullptr and get no dependencies.
    const char *dependency = nullptr; // the id of a runtime component it needs
};

const EmulatorSpec kEmulators[] = {
    {125, "FCEUX", "fceux.exe"},        {121, "Snes9x", "snes9x-x64.exe"},   {120, "mGBA", "mGBA.exe"},
    {122, "Fusion", "Fusion.exe"},       {130, "Project64", "Project64.exe"}, {127, "DeSmuME", "DeSmuME.exe"},
    {129, "PPSSPP", "PPSSPPWindows64.exe", "1"}, {119, "DuckStation", "duckstation.exe"},
    {126, "FBAlpha", "fba64.exe"},       {133, "nullDC", "nullDC_Win32_Release-NoTrace.exe"},
    {124, "Gambatte", "gambatte_qt.exe"},
};

} // namespace

bool signInstaller(DemoContent &content, const std::string &certFile, const std::string &keyFile)
{
    // The temporary input and output are written next to the certificate file and both removed
    // afterwards, whatever the result.
    const QString folder = QFileInfo(QString::fromStdString(certFile)).absolutePath();
    const QString in = folder + "/installer.ps1", out = folder + "/installer-signed.ps1";
    {
        std::ofstream file(in.toStdString(), std::ios::binary);
        file << content.files[kInstallerPath].bytes;
    }
    QProcess sign; // its report is not ours to print
    sign.start("osslsigncode", {"sign", "-certs", QString::fromStdString(certFile), "-key",
                                QString::fromStdString(keyFile), "-in", in, "-out", out});
    // Gives up after 30 seconds; an unfinished or crashed run counts as code -1, so the stored
    // installer is left unchanged, as it is for a non-zero exit or empty output.
    const bool finished = sign.waitForFinished(30000);
    const int code = finished && sign.exitStatus() == QProcess::NormalExit ? sign.exitCode() : -1;
    const std::string signedBytes = readFile(out.toStdString());
    QFile::remove(in);
    QFile::remove(out);
    if (code != 0 || signedBytes.empty())
        return false;
    content.files[kInstallerPath].bytes = signedBytes;
    return true;
}

// Errors from the libarchive calls are not checked; whatever was appended before a failure is
// returned.
std::string makeZip(const std::vector<std::pair<std::string, std::string>> &entries)
{
    std::string out;
    struct archive *zip = archive_write_new();
    archive_write_set_format_zip(zip);
    archive_write_open(zip, &out, nullptr, appendToString, nullptr);
    for (const auto &[name, bytes] : entries) {
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, name.c_str());
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(entry, AE_IFREG);
        // Names longer than four characters that end in ".exe" get 0755, so the shell-script
        // executables can be run once unpacked; all others get 0644.
        archive_entry_set_perm(entry, name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0 ? 0755 : 0644);
        // A fixed modification time keeps the archive bytes, and so archiveMd5, the same from run
        // to run for the same entries.
        archive_entry_set_mtime(entry, 1767225600, 0);
        archive_write_header(zip, entry);
        archive_write_data(zip, bytes.data(), bytes.size());
        archive_entry_free(entry);
    }
    archive_write_close(zip);
    archive_write_free(zip);
    return out;
}

DemoContent makeDemoContent(const std::string &emulatorBinary)
{
    DemoContent content;
    content.categories = {{"1", "动作"}, {"2", "射击"}, {"3", "赛车"}, {"4", "角色扮演"}, {"5", "益智"}, {"6", "格斗"}};
    content.languages = {{"1", "中文"}, {"2", "英文"}, {"3", "日文"}};
    int hot = 0;
    for (const auto &spec : kGames) {
        DemoGame g;
        g.id = spec.id;
        g.name = spec.name;
        g.platform = spec.platform;
        g.platformName = spec.platformName;
        g.categoryId = spec.category;
        // If no category id matches, categoryName stays empty.
        for (const auto &[id, name] : content.categories)
            if (id == spec.category)
                g.categoryName = name;
        g.languageId = spec.language;
        g.description = spec.description;
        // Only the PC game (code 138) gets a playurl, the path of its executable inside the
        // archive; the rest are played through an emulator.
        g.playurl = spec.platform == 138 ? "Desk Explorer/Game.exe" : "";
        g.archiveName = std::to_string(spec.id) + ".zip";
        g.archive = makeZip(gameFiles(spec));
        g.archiveMd5 = corekit::Md5(g.archive).hexDigest();
        // With n = 0..11, (n*7) % 12 gives 0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5: since 7 and 12
        // share no factor, each of the twelve games gets a distinct hot value.
        g.hot = (hot++ * 7) % 12;
        content.files["/files/games/" + g.archiveName] = {g.archive, "application/zip"};
        // The icon uses the game id as seed and the cover id + 5, so the two pictures differ.
        content.files["/images/icon/" + std::to_string(g.id) + ".png"] = {makePicture(static_cast<int>(g.id), 128, 128, g.name),
                                                                           "image/png"};
        content.files["/images/cover/" + std::to_string(g.id) + ".png"] = {
            makePicture(static_cast<int>(g.id) + 5, 640, 360, g.name), "image/png"};
        content.games.push_back(std::move(g));
    }
    std::string binary = readFile(emulatorBinary);
    // An unreadable or empty emulator binary is replaced by a small shell script that echoes its
    // arguments.
    if (binary.empty())
        binary = "#!/bin/sh\necho \"demo emulator: $*\"\n";
    for (const auto &spec : kEmulators) {
        DemoEmulator e;
        e.platform = spec.platform;
        // The id is platform*10000 + 1, e.g. FCEUX on 125 gets 1250001.
        e.id = static_cast<std::int64_t>(spec.platform) * 10000 + 1;
        e.name = spec.name;
        e.executable = spec.executable;
        if (spec.dependency)
            e.dependencies = {spec.dependency};
        // Every package holds the same binary, renamed to that emulator's executable, and a readme
        // naming it.
        e.package = makeZip({{spec.executable, binary}, {"readme.txt", std::string(spec.name) + " (demo)\n"}});
        content.files["/files/emulators/" + e.name + ".zip"] = {e.package, "application/zip"};
        content.emulators.push_back(std::move(e));
    }
    // A script that runs as it is here and carries an Authenticode signature block in comments.
    content.files[kInstallerPath] = {"#!/bin/sh\necho \"demo runtime installed\"\nexit 0\n",
                                     "application/octet-stream"};
    // Banners use seeds 901 to 903 and carry no title.
    for (int i = 1; i <= 3; ++i)
        content.files["/images/banner/" + std::to_string(i) + ".png"] = {makePicture(900 + i, 960, 360), "image/png"};
    // The gamepad shop's QR picture and the help site's pages.
    content.files["/images/qr/gamepad.png"] = {makePicture(950, 300, 300, "QR"), "image/png"};
    content.files["/category/7.html"] = {"<!doctype html><meta charset=utf-8><title>FAQ</title><h1>FAQ</h1>\n",
                                         "text/html"};
    content.files["/content/7_1066_zh.html"] = {
        "<!doctype html><meta charset=utf-8><title>Gamepad</title><h1>Connecting a gamepad</h1>\n", "text/html"};
    return content;
}

} // namespace demo
