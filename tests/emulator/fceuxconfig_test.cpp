/*
 * Checks the FCEUX configuration codec and file handling through its public functions.
 * decodeFceuxConfigValue fills a fixed-width byte buffer from text, and encodeFceuxConfigValue
 * turns bytes back into text. readFceuxConfigLines parses name-value lines into a map. FceuxConfig
 * loads a file over its defaults and collects its settings into that map, which formatFceuxConfig
 * writes out. The round-trip fixture chains load, collect and format in that order, so each file
 * test sees exactly the text that would be saved; the pad test drives apply and setPadGuid on the
 * raw GamePadConfig bytes.
 */
#include "emulator/fceuxconfig.h"

#include "tempenv.h"
#include "testfiles.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One decode check: the buffer's bytes before the call, the expected return value and the bytes
// after it. The size of before fixes the value's width, and a failed decode may still leave bytes
// it had already written.
struct DecodeCase
{
    const char *text;
    Bytes before;
    bool ok;
    Bytes after;
};

// Worked numbers: "48000" in a 4-byte value is 0xBB80 stored low byte first, and "300" in one byte
// keeps its low byte, 300 - 256 = 44. Decimals past the 32-bit range clamp to 0x7FFFFFFF or
// 0x80000000. Leading blanks are skipped and trailing junk ignored, so "  -1xyz" gives all 0xFF,
// and a word with no digits gives 0 yet succeeds. An invalid base64 character returns false after
// the complete group before it was copied.
const DecodeCase kDecodeCases[] = {
    {"base64:YWJj", {0, 0, 0, 9}, true, {'a', 'b', 'c', 9}},
    {"base64:YWI", {7, 7, 7}, false, {7, 7, 7}},           // a group cut short copies nothing
    {"base64:YQ==", {7, 7}, true, {'a', 7}},               // one byte from a padded group
    {"base64:YWJjZA==", {0, 0}, true, {'a', 'b'}},         // stops when the value is full
    {"base64:YWJj*GVm", {0, 0, 0, 0, 0, 0}, false, {'a', 'b', 'c', 0, 0, 0}},
    {"base64:", {5}, true, {5}},
    {"0x0102", {9, 9, 9, 9}, true, {1, 2, 9, 9}},
    {"0XaBcD", {0, 0}, true, {0xAB, 0xCD}},
    {"0x010", {9, 9}, true, {1, 9}},                       // a lone last digit is not used
    {"0x01zz", {9, 9}, false, {1, 9}},                     // not a hexadecimal digit
    {"0x", {0}, true, {0}},                                // too short for the prefix: decimal 0
    {"48000", {0, 0, 0, 0}, true, {0x80, 0xBB, 0, 0}},
    {"  -1xyz", {0, 0, 0, 0}, true, {0xFF, 0xFF, 0xFF, 0xFF}},
    {"abc", {7}, true, {0}},
    {"99999999999", {0, 0, 0, 0}, true, {0xFF, 0xFF, 0xFF, 0x7F}},
    {"-99999999999", {0, 0, 0, 0}, true, {0, 0, 0, 0x80}},
    {"300", {0}, true, {44}},                              // cut to one byte
    {"1", {0, 0, 0, 0, 0, 0, 0, 0x40}, false, {0, 0, 0, 0, 0, 0, 0, 0x40}}, // decimal for 8 bytes
};

TEST(FceuxCodec, Decode)
{
    for (const DecodeCase &c : kDecodeCases) {
        // Each case decodes into its own copy, so the bytes the decoder must leave alone can be
        // compared.
        Bytes value = c.before;
        EXPECT_EQ(decodeFceuxConfigValue(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.after) << c.text;
    }
}

// Widths of 1 and 2 bytes encode as unsigned decimal and 4 bytes as signed decimal, so all-0xFF
// gives 255, 65535 and -1; 44100 is 0xAC44, low byte first. Any other width goes to base64 with
// '=' padding for a short last group.
TEST(FceuxCodec, Encode)
{
    const struct
    {
        Bytes value;
        const char *text;
    } cases[] = {
        {{0xFF}, "255"},
        {{0xFF, 0xFF}, "65535"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "-1"},
        {{0x44, 0xAC, 0, 0}, "44100"},
        {{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, "base64:AAAAAAAA8D8="},
        {{'a', 'b', 'c'}, "base64:YWJj"},
        {{'a', 'b', 'c', 'd', 'e'}, "base64:YWJjZGU="},
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g'}, "base64:YWJjZGVmZw=="},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(encodeFceuxConfigValue(c.value), c.text);
        // Decoding the text into a buffer of the same width must give the bytes back, tying both
        // directions together.
        Bytes back(c.value.size());
        EXPECT_TRUE(decodeFceuxConfigValue(c.text, back));
        EXPECT_EQ(back, c.value) << c.text;
    }
}

// Each line splits at its first run of blanks or tabs. The value after that run keeps its inner
// and trailing blanks, and a name alone maps to an empty value. A line whose first non-blank is
// '#' is a comment, CR LF also ends a line, and a repeated name keeps its last value.
TEST(FceuxLines, Reader)
{
    const struct
    {
        const char *title;
        std::string bytes;
        FceuxConfigMap expected;
    } cases[] = {
        {"empty", "", {}},
        {"comments only", "# a\n  # b c\r\n#", {}},
        {"blanks around the value; trailing blanks kept", "soundrate   48000  \n", {{"soundrate", "48000  "}}},
        {"last pair without a line end", "a 1\r\nb 2", {{"a", "1"}, {"b", "2"}}},
        {"name only, name and gap", "alone\nbare \t\n", {{"alone", ""}, {"bare", ""}}},
        {"later line wins", "x 1\nx 2\n", {{"x", "2"}}},
        {"value with inner blanks and a hash", "foo bar baz #\n", {{"foo", "bar baz #"}}},
    };
    for (const auto &c : cases) {
        FceuxConfigMap map;
        readFceuxConfigLines(map, c.bytes);
        EXPECT_EQ(map, c.expected) << c.title;
    }
}

class FceuxFile : public ::testing::Test
{
protected:
    // Loads the file's text, collects the table and gives the text that would be written back.
    std::string roundTrip(const std::string &text, FceuxConfig &config)
    {
        // Each call rewrites the same file, so a second round trip in one test sees only its own
        // text.
        testfiles::write(m_path, text);
        FceuxConfigMap map;
        EXPECT_TRUE(config.load(map, m_path));
        config.collect(map);
        return formatFceuxConfig(map);
    }

    // Each test gets a new temporary folder, so a file from one test never reaches another.
    fs::path m_path = fs::path(lmtest::makeTempDir()) / "fceux.cfg";
};

// Two settings in, the whole table out: the written text has one line more than the config has
// settings, and the golden file fixes every byte of it.
TEST_F(FceuxFile, GoldenFromTwoSettings)
{
    FceuxConfig config;
    const std::string written = roundTrip("soundrate 48000\ngoptions 1\n", config);
    EXPECT_EQ(written, testfiles::read(fs::path(LM_TEST_DATA_DIR) / "fceux-golden.cfg"));
    EXPECT_EQ(config.settings().size(), 302u);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 303);
}

// A quoted name is a different name from sound, so both lines survive. A known setting's value is
// rewritten without its padding, while a line with an unknown name goes back byte for byte,
// trailing blank included.
TEST_F(FceuxFile, NamesMatchByteForByteAndUnknownLinesStay)
{
    FceuxConfig config;
    const std::string written =
        roundTrip("sound 0\n\"sound\" 7\nsoundrate   48000  \nfoo bar baz \nwinsizemulx 1\n", config);
    EXPECT_NE(written.find("\nsound 0\n"), std::string::npos);
    EXPECT_NE(written.find("\n\"sound\" 7\n"), std::string::npos);
    EXPECT_NE(written.find("\nsoundrate 48000\n"), std::string::npos);
    EXPECT_NE(written.find("\nfoo bar baz \n"), std::string::npos);
    // A decimal for an 8-byte setting fails; the old value is written back.
    EXPECT_NE(written.find("\nwinsizemulx base64:AAAAAAAA8D8=\n"), std::string::npos);
}

// The test expects 44100 as soundrate's value whenever the loaded file does not name it, whether
// the object is new or reused.
TEST_F(FceuxFile, EachConfigStartsFromDefaults)
{
    FceuxConfig first;
    roundTrip("soundrate 48000\n", first);
    FceuxConfig second;
    EXPECT_NE(roundTrip("goptions 0\n", second).find("\nsoundrate 44100\n"), std::string::npos);
    // The same object loading another file starts from the defaults as well.
    EXPECT_NE(roundTrip("goptions 0\n", first).find("\nsoundrate 44100\n"), std::string::npos);
}

// A failed load still clears the stale entry and leaves only the version entry in the map.
TEST_F(FceuxFile, MissingFileKeepsDefaultsAndVersion)
{
    FceuxConfig config;
    FceuxConfigMap map{{"stale", "x"}};
    EXPECT_FALSE(config.load(map, m_path));
    EXPECT_EQ(map, (FceuxConfigMap{{"!version", "1"}}));
}

// '/' is the base64 digit with all six bits set, so 4480 of them decode to 3360 bytes of 0xFF. The
// loop reads these as 84-byte records: only offsets 20 to 35 of the first 20 records change,
// records 0 to 9 taking pad 0's GUID and 10 to 19 pad 1's. For example byte 860 is record 10,
// offset 20, so it must equal two[0], 0x80.
TEST(FceuxPadGuid, FillsOnlyTheGuidBytesOfTheGivenPads)
{
    FceuxConfig config;
    FceuxConfigMap map;
    // Start from every byte set, so untouched bytes show.
    map["GamePadConfig"] = "base64:" + std::string(3360 / 3 * 4, '/');
    // apply puts the map's GamePadConfig bytes into the setting that setPadGuid then changes and
    // find reads back.
    config.apply(map);
    FceuxGuid one{};
    FceuxGuid two{};
    for (int i = 0; i < 16; ++i) {
        one[i] = static_cast<std::uint8_t>(i + 1);
        two[i] = static_cast<std::uint8_t>(0x80 + i);
    }
    config.setPadGuid(0, one);
    config.setPadGuid(1, two);
    const Bytes &bytes = config.find("GamePadConfig")->bytes;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const std::size_t record = at / 84;
        const std::size_t offset = at % 84;
        std::uint8_t expected = 0xFF;
        if (record < 20 && offset >= 20 && offset < 36)
            expected = record < 10 ? one[offset - 20] : two[offset - 20];
        ASSERT_EQ(bytes[at], expected) << "byte " << at;
    }
}

} // namespace
