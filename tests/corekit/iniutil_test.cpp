#include "corekit/iniutil.h"

#include "tempenv.h"
#include "testfiles.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace fs = std::filesystem;
using namespace corekit;

TEST(IniFile, Read)
{
    const IniFile ini("; comment\r\n"
                      "Top=pre\r\n"
                      "[Set]\r\n"
                      "  RomPath = \"D:\\Games\" \r\n"
                      "Quoted='x'\r\n"
                      "Half=\"x\r\n"
                      "Empty=\r\n"
                      "Dup=first\r\n"
                      "dup=second\r\n"
                      "[set]\r\n"
                      "Later=hidden\r\n"
                      " [ User ] \r\n"
                      "Uid=42");
    const struct {
        const char *section, *key;
        std::optional<std::string> value;
    } cases[] = {
        {"", "top", "pre"},          {"SET", "rompath", "D:\\Games"}, {"Set", "Quoted", "x"},
        {"Set", "Half", "\"x"},      {"Set", "Empty", ""},            {"Set", "Dup", "first"},
        {"Set", "Later", {}},        {"user", "UID", "42"},           {"User", "Missing", {}},
        {"Nope", "Uid", {}},         {"Set", "Top", {}},              {"", "Uid", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.value(c.section, c.key), c.value) << "[" << c.section << "] " << c.key;
}

// Values that reading would change (outer blanks, one pair of enclosing quotes) are stored in
// quotes and come back as they were; every other value is stored as it stands.
TEST(IniFile, StoredTextReadsBackUnchanged)
{
    const struct {
        const char *value;
        const char *stored;
    } cases[] = {
        {"mario", "mario"},      {"\"mario\"", "\"\"mario\"\""}, {"'x'", "\"'x'\""},
        {"1.2 ", "\"1.2 \""},     {" \t", "\" \t\""},              {"\"", "\""},
        {"\"a'", "\"a'"},        {"", ""},                         {"a \"b\" c", "a \"b\" c"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(iniValueText(c.value), c.stored) << c.value;
        IniFile ini;
        ASSERT_TRUE(ini.setValue("Set", "Key", iniValueText(c.value)));
        EXPECT_EQ(ini.value("Set", "Key"), c.value);
    }
}

TEST(IniFile, WriteKeepsEveryOtherByte)
{
    const struct {
        const char *before, *section, *key, *value, *after;
    } cases[] = {
        // In place: CR LF, the spacing and a byte that is not UTF-8 stay.
        {"a=\xB5\r\n[Set]\r\nK = old\r\nZ=1\r\n", "set", "k", "new", "a=\xB5\r\n[Set]\r\nK = new\r\nZ=1\r\n"},
        {"[A]\nx=1\n\n[B]\ny=2\n", "A", "z", "3", "[A]\nx=1\nz=3\n\n[B]\ny=2\n"},
        {"[A]\r\n[B]\r\n", "A", "k", "v", "[A]\r\nk=v\r\n[B]\r\n"},
        {"[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
        {"[A]\nx=1", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
        {"[A]\nx=1\n", "", "top", "1", "top=1\n[A]\nx=1\n"},
        {"; c\nt=0\n\n[A]\n", "", "u", "1", "; c\nt=0\nu=1\n\n[A]\n"},
        {"", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"\xEF\xBB\xBF[A]\nx=1\n", "a", "X", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
        {"[A]\nx=1\n[a]\ny=1\n", "A", "y", "2", "[A]\nx=1\ny=2\n[a]\ny=1\n"},
    };
    for (const auto &c : cases) {
        IniFile ini(c.before);
        EXPECT_TRUE(ini.setValue(c.section, c.key, c.value));
        EXPECT_EQ(ini.bytes(), c.after) << "[" << c.section << "] " << c.key;
        EXPECT_EQ(ini.value(c.section, c.key), c.value);
    }
}

TEST(IniFile, RefusesWhatWouldBreakTheFile)
{
    const struct {
        const char *section, *key, *value;
    } cases[] = {
        {"A", "k", "a\nb"}, {"A", "k", "a\rb"}, {"A", "", "v"},
        {"A", " ", "v"},    {"A", "k=x", "v"},  {"A]", "k", "v"},
        {"A\n", "k", "v"},  {"A", "k\n", "v"},
    };
    for (const auto &c : cases) {
        IniFile ini("[A]\nk=1\n");
        EXPECT_FALSE(ini.setValue(c.section, c.key, c.value)) << c.section << "/" << c.key << "/" << c.value;
        EXPECT_EQ(ini.bytes(), "[A]\nk=1\n");
    }
}

TEST(IniFile, FileEdits)
{
    const fs::path dir = lmtest::makeTempDir();
    const fs::path file = dir / "settings.ini";

    EXPECT_EQ(readIniValue(file, "Set", "W", "1440"), "1440");
    EXPECT_TRUE(writeIniValue(file, "Set", "W", "800"));
    EXPECT_EQ(lmtest::getBytes(file), "[Set]\r\nW=800\r\n");
    EXPECT_EQ(readIniValue(file, "set", "w", "1440"), "800");

    // An unchanged value does not rewrite the file.
    const auto stamp = fs::last_write_time(file) - std::chrono::hours(1);
    fs::last_write_time(file, stamp);
    EXPECT_TRUE(writeIniValue(file, "SET", "W", "800"));
    EXPECT_EQ(fs::last_write_time(file), stamp);

    // A refused value changes nothing on disk.
    EXPECT_FALSE(writeIniValue(file, "Set", "W", "1\n[Evil]"));
    EXPECT_EQ(lmtest::getBytes(file), "[Set]\r\nW=800\r\n");
    EXPECT_EQ(fs::last_write_time(file), stamp);

    // The access rights stay and a link keeps pointing at the edited file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(file, dir / "link.ini");
    EXPECT_TRUE(writeIniValue(dir / "link.ini", "Set", "H", "600"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(lmtest::getBytes(file), "[Set]\r\nW=800\r\nH=600\r\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Unusable places: a missing folder, a folder as the file, a path below a file.
    EXPECT_FALSE(writeIniValue(dir / "missing/x.ini", "A", "k", "v"));
    EXPECT_FALSE(writeIniValue(dir, "A", "k", "v"));
    EXPECT_FALSE(writeIniValue(file / "x.ini", "A", "k", "v"));
    EXPECT_EQ(lmtest::getBytes(file), "[Set]\r\nW=800\r\nH=600\r\n");
}

namespace {
// A UTF-16 little-endian file image with its mark (the test machine is little-endian).
std::string utf16File(std::u16string_view text)
{
    return "\xFF\xFE" + std::string(reinterpret_cast<const char *>(text.data()), text.size() * 2);
}
} // namespace

TEST(IniFile, Utf16FilesStayUtf16)
{
    const fs::path file = lmtest::makeTempDir() / "pad.ini";
    lmtest::putBytes(file, utf16File(u"[Set]\r\nName=旧\r\nKeep=😀\r\n"));

    EXPECT_EQ(readIniValue(file, "set", "name"), "旧");
    EXPECT_TRUE(writeIniValue(file, "Set", "Name", "新游戏"));
    EXPECT_TRUE(writeIniValue(file, "Pad", "Id", "😀"));
    EXPECT_EQ(lmtest::getBytes(file), utf16File(u"[Set]\r\nName=新游戏\r\nKeep=😀\r\n[Pad]\r\nId=😀\r\n"));

    // A value that is not UTF-8 cannot go into a UTF-16 file; a file with a lone surrogate is not
    // edited at all.
    EXPECT_FALSE(writeIniValue(file, "Set", "Name", "\xB5"));
    EXPECT_EQ(lmtest::getBytes(file), utf16File(u"[Set]\r\nName=新游戏\r\nKeep=😀\r\n[Pad]\r\nId=😀\r\n"));
    const std::string broken = utf16File(u"[Set]\r\nA=") + std::string("\x00\xD8", 2) + utf16File(u"\r\n").substr(2);
    lmtest::putBytes(file, broken);
    EXPECT_FALSE(writeIniValue(file, "Set", "A", "1"));
    EXPECT_EQ(lmtest::getBytes(file), broken);
}
