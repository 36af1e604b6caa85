/*
 * Parses the leading decimal integer of a text with the shared scan. scan skips blanks, takes one
 * sign and builds a 64-bit magnitude with an overflow flag. readInt32 and readUInt64 then apply
 * their own range and sign rules to that result.
 */
#include "db/numbertext.h"

#include <limits>
#include <stdexcept>

namespace db {

namespace {

bool isBlank(char c)
{
    // These six are the characters isspace accepts in the C locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct Digits {
    bool negative = false;
    bool any = false;      // at least one digit
    bool overflow = false; // the magnitude does not fit 64 bits
    uint64_t magnitude = 0;
};

Digits scan(std::string_view text)
{
    Digits d;
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        d.negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        d.any = true;
        const auto digit = static_cast<uint64_t>(text[i] - '0');
        // Checked before multiplying, since m*10+d fits exactly when m <= (max-d)/10. After an
        // overflow the digits are still consumed but the magnitude stops growing.
        if (d.magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            d.overflow = true;
        else
            d.magnitude = d.magnitude * 10 + digit;
    }
    return d;
}

} // namespace

int32_t readInt32(std::string_view text)
{
    const Digits d = scan(text);
    if (!d.any)
        throw std::invalid_argument("invalid stoi argument");
    // -2147483648 is the one magnitude that fits only with a minus sign.
    const uint64_t limit = d.negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
    if (d.overflow || d.magnitude > limit)
        throw std::out_of_range("stoi argument out of range");
    // Negating in 64 bits avoids overflowing int32 on 2^31 before the cast.
    return d.negative ? static_cast<int32_t>(-static_cast<int64_t>(d.magnitude)) : static_cast<int32_t>(d.magnitude);
}

uint64_t readUInt64(std::string_view text)
{
    const Digits d = scan(text);
    if (!d.any)
        throw std::invalid_argument("invalid stoull argument");
    if (d.overflow)
        throw std::out_of_range("stoull argument out of range");
    // "-1" wraps to 2^64-1, and "-0" gives 0.
    return d.negative ? uint64_t{0} - d.magnitude : d.magnitude;
}

} // namespace db
