#pragma once
// The looks of a card's state, shared by the emulator and the component cards: the style sheet of
// the state label (set as it stands) and the state of the card's progress button. The texts are
// translated by each card in its own context.

#include "ui/widgets/qprogressbutton.h"

namespace cardstatus {

inline constexpr const char *kNotInstalledStyle = "color: rgb(105, 105, 120);";
inline constexpr const char *kInstalledStyle = " color: rgba(44, 247, 64, 0.9);";
inline constexpr const char *kDownloadingStyle = " color: yellow;";

inline constexpr QProgressButton::State kNotInstalledButton = QProgressButton::Get;
inline constexpr QProgressButton::State kInstalledButton = QProgressButton::Launch;
inline constexpr QProgressButton::State kDownloadingButton = QProgressButton::Downloading;

} // namespace cardstatus
