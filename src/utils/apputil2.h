#pragma once
// Toasts from any thread, and small picture helpers for cards and dialogs.
//
// Threads: info/success/warning/error may be called from any thread; they return at once off
// the GUI thread and the toast shows later, in posting order; on the GUI thread it shows before
// the call returns. This library has no widgets: the UI layer registers the presenter that makes
// the actual toast (registerToastPresenter in ui/widgets/qttoast.h) once at start-up.

#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class AppUtil2
{
public:
    // Shows one toast on the GUI thread. target is the widget given by the caller, or null when
    // none was given or it was destroyed before the toast could show; theme is the Theme setting.
    using ToastPresenter = std::function<void(int type, QObject *target, const QString &text, int theme)>;

    // Registers the presenter; called on the GUI thread before the first toast.
    static void setToastPresenter(ToastPresenter presenter);

    // A toast of type 0 info, 1 success, 2 warning, 3 error over widget (a QWidget, may be null:
    // the main window then). Warnings and errors are logged first, the text as it stands.
    static void info(const QString &text, QObject *widget = nullptr);
    static void success(const QString &text, QObject *widget = nullptr);
    static void warning(const QString &text, QObject *widget = nullptr);
    static void error(const QString &text, QObject *widget = nullptr);
    static void toast(int type, const QString &text, QObject *widget);

    // A copy of picture scaled into twice size, with corners of twice radius cut transparent
    // (the result is twice the requested size, for high-density screens). Null stays null.
    static QPixmap roundedPixmap(const QPixmap &picture, QSize size, int radius);

    // The first state of a game card's button: 5 (launch) for id 0, an installed game or an
    // imported one, else 1 (get). Reads the library, so it is defined in lm_db
    // (db/gamebuttonstate.cpp); any thread.
    static int gameButtonState(std::uint64_t id);

    // The device identity, computed with the disk serial and processor id the settings cache;
    // an empty cached value is queried and saved, so later runs give the cached parts. Empty
    // when the identity cannot be had. Any thread, once the settings object exists.
    static std::string getDeviceId();

    // Makes sure the settings hold the anonymous user of this installation (Uid and Ticket):
    // when either is empty, registers a new user with the portal and saves both. 1 when both are
    // set; the portal client's result code when the request failed (settings untouched, failure
    // text in msg); 0 when the answer lacked one of them. Blocks for the request: call on a
    // worker of programThreadPool. The ticket is never logged. Defined in lm_portal
    // (portal/userregistration.cpp), beside the client it calls.
    static int registerUserIfNeed(const std::shared_ptr<std::string> &msg);
};
