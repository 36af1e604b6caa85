/*
 * Checks buildLaunchParams, which fills a ROM path into an emulator's argument template and gives
 * both the command-line text and the split argument list. The table covers the placeholders: ~
 * becomes the quoted stem and @ the quoted full path. Only the first ~ is replaced, and @ stays
 * when a ~ is present. A trailing '=' or blank appends the path, and quoted template words stay
 * one argument. A path holding a quote or a control character is refused.
 */
#include "emulator/launchparams.h"

#include "logcapture.h"

#include <gtest/gtest.h>

namespace {

// The blank and CJK letters make this path need quotes; kPlain needs none, so after a trailing
// blank it stays bare.
const std::string kRom = "/roms/my games/超级 sf2.zip"; // a space and CJK
const std::string kStem = "超级 sf2";
const std::string kPlain = "/roms/sf2.zip";

struct ParamCase {
    const char *title;
    std::string paramTemplate;
    std::string rom;
    std::string text;
    std::vector<std::string> args;
};

const ParamCase kCases[] = {
    {"tilde is the quoted base name", "-rom ~", kRom, "-rom \"" + kStem + "\"", {"-rom", kStem}},
    {"at sign is the quoted full path", "@ -fullscreen", kRom, "\"" + kRom + "\" -fullscreen", {kRom, "-fullscreen"}},
    {"trailing equals joins the quoted path", "-cart=", kRom, "-cart=\"" + kRom + "\"", {"-cart=" + kRom}},
    {"trailing equals quotes a plain path too", "-cart=", kPlain, "-cart=\"" + kPlain + "\"", {"-cart=" + kPlain}},
    {"trailing space makes the path its own argument", "-f ", kRom, "-f \"" + kRom + "\"", {"-f", kRom}},
    {"trailing space, plain path stays bare", "-f ", kPlain, "-f " + kPlain, {"-f", kPlain}},
    {"no placeholder and no space joins the path to the last word", "-f", kPlain, "-f" + kPlain, {"-f" + kPlain}},
    {"empty template gives the path unquoted as one argument", "", kRom, kRom, {kRom}},
    {"empty template and empty ROM give nothing", "", "", "", {}},
    {"empty ROM with a tilde gives an empty argument", "-rom ~", "", "-rom \"\"", {"-rom", ""}},
    {"only the tilde is replaced when both marks are present", "-x ~ @", kRom, "-x \"" + kStem + "\" @",
     {"-x", kStem, "@"}},
    {"quoted words of the template stay one argument", "-c \"my cfg.ini\" -rom ~", kRom,
     "-c \"my cfg.ini\" -rom \"" + kStem + "\"", {"-c", "my cfg.ini", "-rom", kStem}},
    {"a mark inside quotes stays inside its word", "--x=\"~\"", kRom, "--x=\"\"" + kStem + "\"\"", {"--x=" + kStem}},
    {"only the first tilde is replaced", "~ ~", kPlain, "\"sf2\" ~", {"sf2", "~"}},
};

// gtest prints a parameter through this, so a failure names its case by title.
void PrintTo(const ParamCase &c, std::ostream *os) { *os << c.title; }

class LaunchParamsTable : public testing::TestWithParam<ParamCase> {};

TEST_P(LaunchParamsTable, TextAndArguments)
{
    const ParamCase &c = GetParam();
    const LaunchParams p = buildLaunchParams(c.paramTemplate, c.rom);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.text, c.text);
    EXPECT_EQ(p.args, c.args);
}

INSTANTIATE_TEST_SUITE_P(Templates, LaunchParamsTable, testing::ValuesIn(kCases));

TEST(LaunchParams, RomPathWithQuoteOrControlCharacterIsRefused)
{
    // 0x7F counts as a control character alongside newline and tab; each refusal leaves no
    // arguments and one log line.
    for (const char *rom : {"/roms/a\"b.zip", "/roms/a\nb.zip", "/roms/a\tb.zip", "/roms/a\x7f.zip"}) {
        LogCapture log;
        const LaunchParams p = buildLaunchParams("-rom @", rom);
        EXPECT_FALSE(p.ok) << rom;
        EXPECT_TRUE(p.args.empty());
        EXPECT_EQ(log.matching("launch params refused").size(), 1u) << rom;
    }
}

} // namespace
