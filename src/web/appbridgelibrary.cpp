// Library slots: the installed games (whole, or what changed since the page's copy), launching
// one, importing local game files, removing and renaming games, opening a game's folder. Every
// change of the list answers with a fresh myGamesLoaded, read on a worker (runWorker); a library
// that cannot be read answers failed instead.
#include "web/appbridge.h"

#include "app/dialogseams.h"
#include "app/gamefolder.h"
#include "app/gameremoval.h"
#include "app/launchroad.h"
#include "app/windowcontrol.h"
#include "corekit/fileutil.h"
#include "db/dbutil.h"
#include "db/gameutil.h"
#include "web/bridgejson.h"
#include "web/librarychanges.h"

#include <QDesktopServices>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <spdlog/spdlog.h>

namespace {

// Platforms whose games come as several files (discs, disc images with their tracks).
bool isMultiFilePlatform(int64_t emuType)
{
    static constexpr int64_t kMultiFile[] = {119, 129, 133, 138, 140, 142};
    return std::find(std::begin(kMultiFile), std::end(kMultiFile), emuType) != std::end(kMultiFile);
}

// The platforms offered by the import: the platform table without "all" (0) and PC games (138).
std::vector<PlatformFolder> importPlatforms()
{
    std::vector<PlatformFolder> out;
    for (const PlatformFolder &row : GameUtil::platformFolderTable())
        if (row.emuType != 0 && row.emuType != 138)
            out.push_back(row);
    return out;
}

} // namespace

namespace {

// The installed rows in the order of the database; none when the library could not be read (the
// database's log line says why).
std::optional<std::vector<db::Game>> installedRows()
{
    std::vector<db::Game> rows;
    if (DbUtil::findAll(rows) == DbRead::Failed)
        return std::nullopt;
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const db::Game &row) { return !row.installed; }),
               rows.end());
    return rows;
}

// A library that could not be read is answered as a failure, never as an empty library: the page
// keeps the list it shows.
AppBridge::Answer libraryUnreadable()
{
    const QString text = AppBridge::localizedText("读取游戏库失败", "Failed to read the game library");
    return [text](AppBridge &bridge) { emit bridge.failed(text); };
}

} // namespace

void AppBridge::loadMyGames()
{
    runWorker([]() -> Answer {
        const std::optional<std::vector<db::Game>> rows = installedRows();
        if (!rows)
            return libraryUnreadable();
        return [json = BridgeJson::text(BridgeJson::myGames(*rows))](AppBridge &bridge) {
            emit bridge.myGamesLoaded(json);
        };
    });
}

void AppBridge::loadMyGameChanges(int revision)
{
    if (!m_libraryChanges)
        m_libraryChanges = std::make_shared<LibraryChanges>();
    runWorker([changes = m_libraryChanges, revision]() -> Answer {
        const auto read = []() -> std::optional<LibraryChanges::Rows> {
            // The rows and the revision they are of, under one hold of the database lock.
            std::lock_guard lock(DbUtil::getMutex());
            const uint64_t libraryRevision = DbUtil::gamesRevision();
            std::optional<std::vector<db::Game>> rows = installedRows();
            if (!rows)
                return std::nullopt;
            return LibraryChanges::Rows{libraryRevision, std::move(*rows)};
        };
        const std::optional<std::string> text = changes->answer(revision, DbUtil::gamesRevision(), read);
        if (!text)
            return libraryUnreadable();
        return [json = QString::fromStdString(*text)](AppBridge &bridge) { emit bridge.myGameChanges(json); };
    });
}

void AppBridge::launchGame(int gameId)
{
    db::Game row;
    if (!DbUtil::getById(static_cast<int64_t>(gameId), row) || !windowControl())
        return;
    // Every check, dialog, emulator download and notice of launching is the road's.
    LaunchRoad::onLaunchGame(row);
}

void AppBridge::importGames()
{
    if (const QString reason = GameFolder::problem("import", GameFolder::Access::Write); !reason.isEmpty()) {
        emit failed(reason);
        return;
    }
    const std::vector<PlatformFolder> platforms = importPlatforms();
    QStringList names;
    for (const PlatformFolder &row : platforms)
        names << QString::fromUtf8(row.name);
    const int chosen = AppDialogs::chooseItem(localizedText("提示", "Notice"),
                                              localizedText("请选择模拟器类型", "Select emulator type"), names,
                                              QSize(285, 620));
    if (chosen < 0 || chosen >= static_cast<int>(platforms.size()))
        return;
    const int emuType = static_cast<int>(platforms[chosen].emuType);

    QStringList chosenFiles;
    if (isMultiFilePlatform(emuType))
        chosenFiles = AppDialogs::chooseFiles(localizedText("选择游戏文件", "Select game files"), QString(), QString());
    else
        chosenFiles << AppDialogs::chooseFile(localizedText("选择游戏文件", "Select game file"), QString(), QString());
    std::vector<std::string> paths;
    for (const QString &file : chosenFiles)
        if (!file.isEmpty())
            paths.push_back(file.toStdString());
    if (paths.empty())
        return;
    // The import shows its own error notices.
    if (GameUtil::importGame(paths, emuType, 0))
        loadMyGames();
}

void AppBridge::removeMyGame(int gameId)
{
    db::Game row;
    if (!DbUtil::getById(static_cast<int64_t>(gameId), row))
        return;
    GameRemoval::removeGame(row);
    loadMyGames();
}

void AppBridge::removeMyGames(QVariantList gameIds)
{
    for (const QVariant &value : gameIds) {
        bool ok = false;
        const qlonglong id = value.toLongLong(&ok);
        if (!ok || id <= 0)
            continue;
        db::Game row;
        if (DbUtil::getById(static_cast<int64_t>(id), row))
            GameRemoval::removeGame(row);
    }
    loadMyGames();
}

void AppBridge::renameMyGame(int gameId, QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        emit failed(localizedText("游戏名称不能为空", "Game name cannot be empty"));
        return;
    }
    db::Game row;
    if (!DbUtil::getById(static_cast<int64_t>(gameId), row)) {
        emit failed(localizedText("数据库中不存在该游戏", "Game not found in database"));
        return;
    }
    row.name = trimmed.toStdString();
    DbUtil::replace(row);
    loadMyGames();
}

void AppBridge::openGameFolder(int gameId)
{
    db::Game row;
    if (!DbUtil::getById(static_cast<int64_t>(gameId), row)) {
        emit failed(localizedText("游戏不存在", "Game not found"));
        return;
    }
    const std::vector<std::string> files = GameUtil::getGameFiles(row);
    const std::string folder = files.empty() ? row.save_menu : corekit::getParentPath(files.front());
    if (!folder.empty() && corekit::isDirectory(folder)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
        return;
    }
    SPDLOG_ERROR("open game folder failed. game id {}", gameId);
    emit failed(localizedText("获取游戏路径失败", "Failed to get game path"));
}
