#pragma once
// Icons and buttons of the program's message box for code without widgets. The values are those
// of QMessageBox::Icon and QMessageBox::StandardButton, so the window layer passes them on as
// they are.

enum class MessageIcon { NoIcon = 0, Information = 1, Warning = 2, Critical = 3, Question = 4 };

namespace MessageButton {
constexpr int NoButton = 0x00000000;
constexpr int Ok = 0x00000400;
constexpr int Yes = 0x00004000;
constexpr int No = 0x00010000;
constexpr int Retry = 0x00080000;
constexpr int Cancel = 0x00400000;
} // namespace MessageButton
