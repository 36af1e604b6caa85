#pragma once
// A Windows program made for tests, for code that tells Windows programs apart, checks their
// signature (osslsigncode signs it) or hands them to the Windows-compatibility runner.

#include <cstdint>
#include <string>

namespace lmtest {

// The smallest PE32+ program that a code-signing tool accepts: headers and one section.
inline std::string minimalWindowsProgram()
{
    std::string image(0x400, '\0');
    auto put16 = [&](size_t at, uint16_t v) { image[at] = char(v & 0xff), image[at + 1] = char(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            image[at + i] = char((v >> (8 * i)) & 0xff);
    };
    auto put64 = [&](size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i)
            image[at + i] = char((v >> (8 * i)) & 0xff);
    };
    image[0] = 'M', image[1] = 'Z';
    put32(0x3c, 0x40);
    image.replace(0x40, 4, std::string("PE\0\0", 4));
    put16(0x44, 0x8664); // machine
    put16(0x46, 1);      // sections
    put16(0x54, 240);    // optional header size
    put16(0x56, 0x22);   // executable, large-address aware
    const size_t opt = 0x58;
    put16(opt, 0x20b); // PE32+
    put32(opt + 4, 0x200);
    put32(opt + 16, 0x1000);
    put32(opt + 20, 0x1000);
    put64(opt + 24, 0x140000000);
    put32(opt + 32, 0x1000);
    put32(opt + 36, 0x200);
    put16(opt + 40, 6);
    put16(opt + 48, 6);
    put32(opt + 56, 0x2000);
    put32(opt + 60, 0x200);
    put16(opt + 68, 3);
    put64(opt + 72, 0x100000);
    put64(opt + 80, 0x1000);
    put64(opt + 88, 0x100000);
    put64(opt + 96, 0x1000);
    put32(opt + 108, 16);
    const size_t section = opt + 240;
    image.replace(section, 5, ".text");
    put32(section + 8, 0x200);
    put32(section + 12, 0x1000);
    put32(section + 16, 0x200);
    put32(section + 20, 0x200);
    put32(section + 36, 0x60000020);
    image[0x200] = char(0xc3);
    return image;
}

} // namespace lmtest
