#pragma once
// AppBridge: the one object the web page sees, published on the page's web channel as "bridge".
// The page calls its slots and listens to its signals; structured answers are compact JSON text
// (UTF-8, keys in ascending order). Its signals, slots and properties, in this order, are the
// page's whole contract (tools/bridge-table prints them as the channel publishes them): keep
// helpers out of the public slots, and give no slot an overload (the channel publishes only the
// first of a name).
//
// Threads: slots, signals, properties and every field run on the GUI thread. Slots that need the
// portal or the whole library use runWorker: the work runs on the program's thread pool with
// copies only, and its answer is emitted on the GUI thread only while the bridge still exists.
//
// Lifetime: made once by the main window, without parent, after the download manager; the page
// host then owns it. appBridge points at it while it exists.
//
// The slot families live in files of their own: appbridgecatalogue.cpp, appbridgelibrary.cpp,
// appbridgesettings.cpp, appbridgedownloads.cpp, appbridgewindow.cpp.

#include "db/rows.h"
#include "portal/records.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

class LibraryChanges;
class QTimer;

class AppBridge : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString imageBaseUrl READ imageBaseUrl CONSTANT)
    Q_PROPERTY(QString theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(int lang READ lang CONSTANT)

public:
    explicit AppBridge(QObject *parent = nullptr);
    ~AppBridge() override;

    // --- Properties ----------------------------------------------------------------------------
    // The image host's base address (no trailing "/"); the page puts it before picture paths.
    QString imageBaseUrl() const;
    // "light" or "dark" (effectiveTheme).
    QString theme() const;
    // The Lang setting; 1 without settings.
    int lang() const;

    // "dark" without settings; Theme 1 "light"; 0 follows the system's colour scheme; any other
    // value "dark".
    static QString effectiveTheme();

    // --- For the slot families and the window layer (not published) -----------------------------
    // The answer of a work item: called with the bridge on the GUI thread.
    using Answer = std::function<void(AppBridge &bridge)>;
    // Runs work on the program's thread pool (priority 0). work must use only its own copies (no
    // field of the bridge); the Answer it returns (may be empty) is emitted on the GUI thread only
    // while this bridge exists, else dropped.
    void runWorker(std::function<Answer()> work);

    // A pair of fixed answer texts: the English one when the Lang setting is 2, else the Chinese.
    static QString localizedText(const char *chinese, const char *english);

    // A newer version for the page: stored in lastUpdateInfo, then updateAvailable. forced: the
    // user asked for the check (the page shows a version it showed before only then).
    void offerUpdate(const dadezo::UpdateInfo &info, bool forced);
    // How the update check offers a newer version: through the bridge while one exists (true),
    // else through the native update dialog's seam (whether the offer was taken).
    static bool offerNewVersion(const dadezo::UpdateInfo &info, bool forced);
    // Makes the update check (LmUtil::needUpdate) use offerNewVersion. GUI thread, once.
    static void registerUpdateOffer();
    // The JSON text of a version-check answer (updateAvailable), with "forced": whether the user
    // asked for the check.
    static QString updateInfoJson(const dadezo::UpdateInfo &info, bool forced);

    // One gamepadState: the pads that answer, the chosen one or the first, and its state. The
    // polling timer calls it every 50 ms.
    void emitGamepadState();

    // --- State (GUI thread) --------------------------------------------------------------------
    bool emulatorSettingsOpen = false;  // the settings dialog of openEmulatorSettings is up
    QTimer *gamepadTimer = nullptr;     // made by the first startGamepadPolling
    int selectedPad = -1;               // pad slot chosen by the page, -1 automatic
    db::Game pendingGame;               // game of the last downloadSourceReady; id 0: none
    dadezo::DownloadUrl pendingDownloadUrl; // its download addresses
    dadezo::UpdateInfo lastUpdateInfo;  // the last offered version

signals:
    void navigate(QString route);
    void featuredLoaded(QString featuredJson, QString carouselJson);
    void failed(QString message);
    void classifyFiltersLoaded(QString categories, QString languages, QString emulators);
    void classifyLoaded(QString gamesJson, int total);
    void gameInfoLoaded(QString gameJson);
    void myGamesLoaded(QString gamesJson);
    void myGameChanges(QString changesJson);
    void settingsLoaded(QString json);
    void emulatorsLoaded(QString json);
    void modulesLoaded(QString json);
    void downloadsLoaded(QString json);
    void downloadsChanged();
    void gamepadState(QString json);
    void contactUsLoaded(QString json);
    void feedbackResult(bool ok, QString message);
    void downloadSourceReady(QString json);
    void downloadStarted(int gameId);
    void updateAvailable(QString json);
    void maximizedChanged(bool maximized);
    void themeChanged(QString theme);

public slots:
    void loadFeatured();
    void showGameInfo(int gameId);
    void openUrl(QString url);
    void log(QString msg);
    void copyText(QString text);
    void loadContactUs();
    void submitFeedback(QString desc, QString contact);
    void minimizeWindow();
    void toggleMaximizeWindow();
    void closeWindow();
    void startWindowDrag();
    bool isMaximized();
    void loadClassifyFilters();
    void classifySearch(int page, int pageSize, QString categoryId, QString emulatorId, int orderBy,
                        QString language, QString keyword);
    void loadGameInfo(int gameId);
    void loadMyGames();
    // What changed in the library since the page's copy at `revision` (LibraryChanges), read on
    // the program's thread pool: myGameChanges.
    void loadMyGameChanges(int revision);
    void launchGame(int gameId);
    void importGames();
    void removeMyGame(int gameId);
    void removeMyGames(QVariantList gameIds);
    void renameMyGame(int gameId, QString name);
    void openGameFolder(int gameId);
    void loadSettings();
    void setSettingBool(QString key, bool value);
    void setSettingInt(QString key, int value);
    void setTheme(QString theme);
    void chooseRomPath();
    void loadEmulators();
    void loadModules();
    void downloadEmulator(int emuType);
    void openEmulatorSettings();
    void installModule(int moduleId);
    void loadDownloads();
    void pauseDownload(int taskId);
    void resumeDownload(int taskId);
    void removeDownload(int taskId);
    void pauseAllDownloads();
    void resumeAllDownloads();
    void startGamepadPolling();
    void stopGamepadPolling();
    void setGamepadIndex(int index);
    void requestDownload(int gameId);
    void confirmDownload();
    void cancelDownload();
    void checkForUpdate(bool force);
    void skipUpdateVersion(bool skip);

private:
    // One downloadsChanged per relayed download-manager signal.
    void relayDownloadsChanged();
    // One downloadsChanged for the removals of one pass of the event loop (a batch removal
    // removes many games at once).
    void relayRemoval();

    bool removalRelayPending = false;

    // What the page was last sent of the library; shared with the work items of
    // loadMyGameChanges (it has its own lock).
    std::shared_ptr<LibraryChanges> m_libraryChanges;
};

// The bridge while it exists; null otherwise. GUI thread.
extern AppBridge *appBridge;
