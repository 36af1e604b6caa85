#pragma once
// The pair of tool buttons that the classify and my-games pages share for their card size:
// mode 0 shows small cards, mode 1 big ones. The mode is the setting ShowMode, one for every page;
// a press announces it through the signal hub, and each page applies what it hears. GUI thread.

class QAbstractButton;

namespace ShowModeButtons {

// Gives the buttons their icons and checks the one of the stored mode.
void init(QAbstractButton *small, QAbstractButton *big);
// A press on one of the two announces its mode to every page; any other button does nothing.
void announce(const QAbstractButton *pressed, const QAbstractButton *small, const QAbstractButton *big);
// An announced mode: stored, and its button checked.
void apply(int mode, QAbstractButton *small, QAbstractButton *big);
// Whether the stored mode asks for big cards (so it does without settings).
bool bigCards();

} // namespace ShowModeButtons
