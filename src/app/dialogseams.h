#pragma once
// The modal dialogs and choosers that code below the window layer opens (the bridge, the launch
// and download roads, start-up): each is a replaceable function object. The window layer
// registers the real ones once at start-up (registerDialogSeams, ui/mainwindow), before the
// first of them can be needed; tests put their own in place, so no test ever waits on a dialog.
//
// Every dialog is modal over the main window (or without parent while there is none) and runs a
// nested event loop, so callers must tolerate other events meanwhile. A seam left empty behaves
// as a dialog the user cancelled. GUI thread only.

#include "app/messagebuttons.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace dadezo {
struct UpdateInfo;
struct DownloadUrl;
} // namespace dadezo
namespace db {
struct Game;
}

struct DialogSeams {
    // Existing files, several (an empty list: cancelled) or one (an empty text: cancelled).
    std::function<QStringList(const QString &caption, const QString &folder, const QString &filter)> chooseFiles;
    std::function<QString(const QString &caption, const QString &folder, const QString &filter)> chooseFile;
    // An existing folder; an empty text: cancelled.
    std::function<QString(const QString &caption, const QString &folder)> chooseFolder;
    // One entry of a list (the platform chooser, the disc chooser): the chosen row, row 0
    // preselected; -1 when cancelled. An empty size leaves the dialog at its natural size.
    std::function<int(const QString &title, const QString &label, const QStringList &items, QSize size)> chooseItem;
    // The program's message box: the pressed button (MessageButton values; NoButton when closed).
    std::function<int(const QString &title, const QString &text, MessageIcon icon, int buttons, int defaultButton)>
        message;
    // One line of text (the input dialog): the text typed, an empty text when cancelled.
    std::function<QString(const QString &title, const QString &label, const QString &initialText)> getText;
    // A hint with "不再提示": true when that box was ticked as the hint closed.
    std::function<bool(const QString &title, const QString &message)> tip;
    // The settings dialog, modal (Ctrl+Alt+S, the user menu, a missing game folder).
    std::function<void()> openSettings;
    // The settings dialog opened on its emulator page (after saving its settings), modal: the
    // page's emulator settings. May throw; the caller logs what escapes.
    std::function<void()> openEmulatorSettings;
    // The game-information display of a portal game id.
    std::function<void(std::int64_t gameId)> showGameInfo;
    // The native new-version dialog (used while no bridge exists): true when the offer was taken.
    std::function<bool(const dadezo::UpdateInfo &info)> offerUpdate;
    // The download source dialog of a game whose addresses arrived: true when the user chose
    // "下载".
    std::function<bool(const dadezo::DownloadUrl &urls, const db::Game &game)> confirmSource;
};

// The registered seams (one program-wide set).
DialogSeams &dialogSeams();

// Calls through the seams, each answering "cancelled" while its seam is empty.
namespace AppDialogs {
QStringList chooseFiles(const QString &caption, const QString &folder, const QString &filter);
QString chooseFile(const QString &caption, const QString &folder, const QString &filter);
QString chooseFolder(const QString &caption, const QString &folder);
int chooseItem(const QString &title, const QString &label, const QStringList &items, QSize size = {});
int message(const QString &title, const QString &text, MessageIcon icon, int buttons,
            int defaultButton = MessageButton::NoButton);
QString getText(const QString &title, const QString &label, const QString &initialText = {});
bool tip(const QString &title, const QString &message);
void openSettings();
void openEmulatorSettings();
void showGameInfo(std::int64_t gameId);
bool offerUpdate(const dadezo::UpdateInfo &info);
bool confirmSource(const dadezo::DownloadUrl &urls, const db::Game &game);
} // namespace AppDialogs
