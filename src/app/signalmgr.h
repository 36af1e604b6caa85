#pragma once
// The signal hub: notifications between parts of the interface that do not know each other.
// Whoever changes the state emits; interested widgets connect when they are built.
//
// One instance, made by the main window as its child before its form is built, published in
// signalMgr until it is destroyed. GUI thread only: emitters run there, so receivers run inside
// the emitting call, in the order of connection.

#include <QObject>

class SignalMgr : public QObject
{
    Q_OBJECT
public:
    explicit SignalMgr(QObject *parent = nullptr);
    ~SignalMgr() override;

signals:
    // A game left the library (its row is gone).
    void gameRemoved(quint64 gameId);
    // An emulator was uninstalled.
    void emulatorRemoved(quint64 emulatorId);
    // The game lists switched to small (0) or big (1) cards.
    void showModeChanged(int mode);
};

// The program's hub; null before the main window made it and after it is gone.
extern SignalMgr *signalMgr;
