/*
 * Routes every dialog the program asks for through one process-wide table of replaceable
 * callbacks, so the real interface and tests can each install their own. Each AppDialogs function
 * copies its callback from the table and calls it. When none is set, it shows nothing and returns
 * a fixed neutral answer: an empty list or text, -1, no button, or false.
 */
#include "app/dialogseams.h"

DialogSeams &dialogSeams()
{
    // A function-local static is built on first use, so the table exists before any seam is read
    // or set, whatever the order of static initialisation.
    static DialogSeams seams;
    return seams;
}

namespace AppDialogs {

QStringList chooseFiles(const QString &caption, const QString &folder, const QString &filter)
{
    // The callback is copied before it is called, so replacing the seam during a call does not
    // change the one already running.
    const auto seam = dialogSeams().chooseFiles;
    return seam ? seam(caption, folder, filter) : QStringList();
}

QString chooseFile(const QString &caption, const QString &folder, const QString &filter)
{
    const auto seam = dialogSeams().chooseFile;
    return seam ? seam(caption, folder, filter) : QString();
}

QString chooseFolder(const QString &caption, const QString &folder)
{
    const auto seam = dialogSeams().chooseFolder;
    return seam ? seam(caption, folder) : QString();
}

int chooseItem(const QString &title, const QString &label, const QStringList &items, QSize size)
{
    const auto seam = dialogSeams().chooseItem;
    // -1 tells the caller that no item was chosen.
    return seam ? seam(title, label, items, size) : -1;
}

int message(const QString &title, const QString &text, MessageIcon icon, int buttons, int defaultButton)
{
    const auto seam = dialogSeams().message;
    // Without a seam, no button counts as pressed.
    return seam ? seam(title, text, icon, buttons, defaultButton) : MessageButton::NoButton;
}

QString getText(const QString &title, const QString &label, const QString &initialText)
{
    const auto seam = dialogSeams().getText;
    return seam ? seam(title, label, initialText) : QString();
}

bool tip(const QString &title, const QString &message)
{
    const auto seam = dialogSeams().tip;
    return seam ? seam(title, message) : false;
}

void openSettings()
{
    const auto seam = dialogSeams().openSettings;
    // The action seams return nothing, so an unset seam simply does nothing.
    if (seam)
        seam();
}

void openEmulatorSettings()
{
    const auto seam = dialogSeams().openEmulatorSettings;
    if (seam)
        seam();
}

void showGameInfo(std::int64_t gameId)
{
    const auto seam = dialogSeams().showGameInfo;
    if (seam)
        seam(gameId);
}

bool offerUpdate(const dadezo::UpdateInfo &info)
{
    const auto seam = dialogSeams().offerUpdate;
    // Without a seam the update counts as declined.
    return seam ? seam(info) : false;
}

bool confirmSource(const dadezo::DownloadUrl &urls, const db::Game &game)
{
    const auto seam = dialogSeams().confirmSource;
    // Without a seam the source counts as not confirmed.
    return seam ? seam(urls, game) : false;
}

} // namespace AppDialogs
