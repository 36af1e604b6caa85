#pragma once
// Start-up and shutdown of the program frame, as static functions called by main on the GUI
// thread in this order: anotherCopyRuns (before the application object), initPathAndLog,
// installCrashFilter, initEnv, then the event loop, unInitEnv and, for exit code 773, restart.

#include <QLocale>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corekit::platform {
class InstanceGuard;
}
namespace dadezo {
struct UpdateInfo;
}
class QWidget;

// The program's own thread pool, made by LmUtil::initEnv and never deleted.
extern QThreadPool *programThreadPool;

class LmUtil
{
public:
    // The exit code that asks main to start the program again.
    static constexpr int kRestartCode = 773;
    // The request a later copy sends to the running one: show its window.
    static constexpr quint32 kWakeMessage = 2024;

    // Takes the single-instance guard. When another copy holds it, that copy is sent the wake
    // request and the result is true: the caller ends with 0 without touching the data folder
    // or the log. When the guard cannot be had at all, start-up goes on without one.
    static bool anotherCopyRuns(corekit::platform::InstanceGuard &guard);

    // Fixes the data-folder paths, makes the settings object, starts the log, removes old log
    // files, makes the data folders, checks the game folder and routes Qt's messages to the log.
    static void initPathAndLog();

    // Installs the crash dump into dumpFilePath; the log gets "crashed!" after the dump.
    static void installCrashFilter();

    // Empties the temporary folder and, on a new build, the cache, both through emptyFolder (true
    // when the folder was emptied; the library may keep one whole), and sizes the thread pools.
    static void initEnv(const std::function<bool(const std::string &folder)> &emptyFolder);

    // After the event loop: waits a bounded time for the pools and logs the end of the run.
    static void unInitEnv();

    // Gives up the guard and starts the program again, detached, without arguments and in the
    // same working folder. False when the new copy could not be started.
    static bool restart(corekit::platform::InstanceGuard &guard);

    // Makes SIGTERM and SIGINT end the event loop with 0, so the session's end or Ctrl+C run the
    // normal shutdown. Needs the application object.
    static void quitOnTerminationSignals();

    // Runs the application's event loop and gives its exit code. A termination signal handled
    // before it began (in a dialog's loop while start-up asked something) ends the run at once
    // with 0: the application's loop would otherwise start afresh and forget the request.
    static int exec();
    // Whether a termination signal was handled: start-up then builds and shows nothing more.
    // GUI thread.
    static bool terminationHandled();

    // --- Theme and translations (GUI thread) -------------------------------------------------
    // Registers the theme resource file chosen by the Theme setting (0 follows the system: dark
    // when the palette's window colour is dark; 2 is "lm_dark.rcc", every other value
    // "lm_night.rcc") from themeFolder(), replacing the one registered before, and points the
    // application's style sheet at its ":/style.css". True when the file is registered (at once
    // when it already was); false, and no theme registered, when it cannot be.
    static bool applyTheme();

    // Loads and installs the two translation files of the language (1 simplified Chinese,
    // 2 English, 3 traditional Chinese: no file) from the registered theme resource, and below
    // them Qt's own translation of that language from Qt's translations folder (its absence is
    // logged); 0 takes the language from the system locale. Sets Lang (not saved here). True when
    // the first file loaded. Call once at start-up, after applyTheme.
    static bool loadTranslator(int langId);

    // Sets the picture cache up: its folder (emptied when older than 12 hours), the Referer header
    // of every picture request and a warning log line for each failed fetch. Once at start-up,
    // after the log and before the first window. Defined in lm_ui_widgets
    // (ui/widgets/glidesetup.cpp), beside the cache.
    static void initGlide();

    // Whether the system's colour scheme is dark (Qt 6.4 has no such query: a dark palette
    // window colour stands for it). False without a GUI application.
    static bool systemLooksDark();

    // The language id of a locale: 1 for Chinese (by language or a name starting with "zh"),
    // else 2.
    static int languageOfLocale(const QLocale &locale);

    // The program's "theme" folder with a final "/": beside the executable unless tests named
    // another one.
    static QString themeFolder();
    static void setThemeFolderForTesting(const QString &folder);

    // --- Small services (any thread) ---------------------------------------------------------
    // Creates the local-game folder of every platform below RomPath. False at the first folder
    // that cannot be created. Reads the platform table of the library, so it is defined in lm_db
    // (db/localgamedirs.cpp).
    static bool createLocalGameDirs();
    // The same below the given game folder (one not yet stored, such as a folder to be checked
    // before it is accepted).
    static bool createLocalGameDirs(const std::string &romPath);

    // "1.50 KB": two decimals and the unit (B up to YB, 1024 each).
    static std::string formatSize(std::uint64_t bytes);

    // Copies the last 256 KiB of the file into the temporary folder under the same file name and
    // returns the copy's path; "" when the file or the copy cannot be opened.
    static std::string cropFile(const std::string &path);

    // The part of the picture with the target's aspect ratio: the middle of a too-wide picture,
    // the top of a too-tall one; unchanged when the ratios differ by less than 0.01 or either
    // size is empty.
    static QPixmap cropPixmap(QSize target, const QPixmap &picture);

    // --- Required files (start-up) -----------------------------------------------------------
    // The files that must exist in the working folder before the main window is made (names
    // relative to it). Empty on this platform; tests set their own.
    static std::vector<std::string> &requiredFiles();
    // True when every required file exists; at the first missing one the message "缺少必要文件:%1"
    // is shown, the application is asked to exit with 1 and the answer is false. Shows its
    // message through the dialog seams, so it is defined in lm_app (app/startupchecks.cpp).
    static bool checkRequiredFiles();

    // Shows the game-information dialog of a portal game, modally over parent (the main window
    // when null): the record is fetched under a busy overlay (the request waits in a nested event
    // loop); a failure is logged and shown as an error toast with the portal client's message.
    // GUI thread. Defined in lm_ui_dialogs (ui/dialogs/showgameinfo.cpp), beside the dialog.
    static void showGameInfo(std::uint64_t gameId, QWidget *parent);

    // --- Update check ------------------------------------------------------------------------
    enum class VersionOrder { Invalid, Newer, NotNewer };
    // Whether remote is newer than local; both are "a.b.c" with decimal parts. The first
    // unequal position decides; later parts are never read.
    static VersionOrder compareVersions(const std::string &local, const std::string &remote);

    // Asks the portal for the newest version and offers a newer one. force false (the check
    // after start): silent except for the offer, and the version in SkipVersion is not offered;
    // force true (the user asked): every outcome is shown as a toast over parent. Rereads the
    // settings file first. True when the offer was taken. GUI thread; the request waits in a
    // nested event loop, so other events (also a second check) run meanwhile. Defined in
    // lm_portal (portal/updatecheck.cpp), beside the client it calls.
    static bool needUpdate(bool force, QObject *parent);

    // How a newer version is offered: to the page through the bridge while it exists, else in
    // the update dialog; true when the user took it. force is the check's: the user asked for
    // it, so the page shows the offer even when it showed that version before. Registered on the
    // GUI thread by the window layer; until then a newer version is only logged.
    using UpdateOffer = std::function<bool(const dadezo::UpdateInfo &info, bool force, QObject *parent)>;
    static void setUpdateOffer(UpdateOffer offer);
};
