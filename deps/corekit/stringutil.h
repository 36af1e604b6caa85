#pragma once

// Small text helpers. All text is UTF-8 in std::string; the "wide" forms of the helpers work on the
// same UTF-8 text (a UTF-8 delimiter never matches inside another character, so splitting bytes is
// safe). Case changes touch ASCII letters only; every other byte is left alone.
// Pure functions: any thread may call them at any time.

#include <string>
#include <string_view>
#include <vector>

namespace corekit {

// Cuts the text at every occurrence of the whole delimiter (exact, case-sensitive match, left to
// right, no overlap). The result always has one part more than there are occurrences, empty parts
// included, so joining the parts with the delimiter gives the text back. An empty delimiter gives
// the text as its only part.
std::vector<std::string> split(std::string_view text, std::string_view delimiter);

// The same as split; kept for callers that split what used to be wide text.
inline std::vector<std::string> splitWide(std::string_view text, std::string_view delimiter)
{
    return split(text, delimiter);
}

// a-z become A-Z; every other byte is unchanged.
std::string toUpper(std::string text);

// A-Z become a-z; every other byte is unchanged.
std::string toLowerW(std::string text);

// Replaces every non-overlapping occurrence of the pattern, left to right. An empty pattern gives
// the text unchanged.
std::string replaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);

// The value 0-15 of a hexadecimal digit (either case), or -1 for any other character.
int hexDigitValue(char c);

// ASCII-only case-insensitive comparison of two texts.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// The number in fixed notation with that many decimals ("1.50"), rounded as printf rounds. The
// decimal separator is always a point, whatever locale the C library was switched to.
std::string formatFixed(double value, int decimals);

// The text made safe for one log line: every control character becomes a visible escape, so text
// from outside can never start a line of its own or steer a terminal. LF, CR and TAB become "\n",
// "\r" and "\t", any other C0 character and DEL "\xNN"; C1 characters and the Unicode line and
// paragraph separators "\uNNNN" (lower-case hexadecimal); a backslash is doubled, so every escape
// reads back to one text. Other bytes (invalid UTF-8 included) stay as they are.
std::string escapeControlCharacters(std::string_view text);

} // namespace corekit
