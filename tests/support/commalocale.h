#pragma once

// A numeric locale whose decimal separator is a comma, in effect for the C library while the
// object lives (as on a German or French desktop once Qt has applied the user's locale). Built
// with localedef into the test's own folder, so no system locale needs to be installed.

#include "tempenv.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace lmtest {

class CommaDecimalLocale {
public:
    CommaDecimalLocale()
    {
        const std::filesystem::path dir = makeTempDir("locale");
        std::ofstream(dir / "comma.src") << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
                                            "grouping 3;3\nEND LC_NUMERIC\n";
        // -c: the source defines only the numeric category, which localedef warns about.
        const std::string command = "localedef -c -i '" + (dir / "comma.src").string() +
                                    "' -f ANSI_X3.4-1968 '" + (dir / "lm_comma").string() + "' >/dev/null 2>&1";
        [[maybe_unused]] const int rc = std::system(command.c_str());
        setenv("LOCPATH", dir.c_str(), 1);
        active_ = std::setlocale(LC_NUMERIC, "lm_comma") != nullptr;
    }
    ~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, "C"); }
    CommaDecimalLocale(const CommaDecimalLocale &) = delete;
    CommaDecimalLocale &operator=(const CommaDecimalLocale &) = delete;

    // The C library now writes 1.5 as "1,50" (the test's precondition).
    bool active() const
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", 1.5);
        return active_ && std::string(text) == "1,50";
    }

private:
    bool active_ = false;
};

} // namespace lmtest
