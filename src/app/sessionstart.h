#pragma once
// Starting the program with the user's session: the entry that the Startup setting stands for,
// written or removed by the settings dialog's save and by the page's "startup" switch, so both
// roads leave the same entry. Any thread; nothing is shown to the user.

namespace SessionStart {

// The entry's file name in the user's autostart folder.
inline constexpr const char *kEntryFile = "lumora.desktop";

// on: writes the entry starting this program (info log "set startup success", else the warning
// "set startup fail. {path}" with the reason); off: removes it, failures ignored.
void apply(bool on);

} // namespace SessionStart
