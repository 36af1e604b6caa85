#pragma once
// What the bridge and the roads may do with the main window without knowing its class. The main
// window implements it and registers itself while it exists (setWindowControl in its constructor,
// cleared in its destructor). GUI thread only.

#include <QString>
#include <memory>

class QObject;

class WindowControl
{
public:
    virtual ~WindowControl() = default;
    virtual void minimizeWindow() = 0;
    // Maximised (true) or shown normal (false); the window manager applies it later.
    virtual void setWindowMaximized(bool maximized) = 0;
    // Closes through the window's own close handling (tray rules, running downloads).
    virtual void closeWindow() = 0;
    // A system move of the window, as by a press on a title bar.
    virtual void startWindowDrag() = 0;
    virtual bool isWindowMaximized() const = 0;
    // Shows the window normal, raised and active (a second start, the tray, a game that ended).
    virtual void wakeWindow() = 0;
    // The window as the parent of toasts and checks (a QWidget).
    virtual QObject *windowObject() = 0;
    // Brings the window to the front as it is (a game that ended): out of the minimised state
    // (keeping maximised), raised and activated; a window hidden in the tray stays hidden. The
    // window manager may refuse the focus.
    virtual void activateMainWindow() {}
    // Lays the busy overlay over the window, with the text when not empty, until the returned
    // holder is dropped; null when there is nothing to cover.
    virtual std::shared_ptr<void> showBusyOverlay(const QString &text = {})
    {
        (void)text;
        return nullptr;
    }
};

// The main window; null while there is none.
WindowControl *windowControl();
void setWindowControl(WindowControl *control);
