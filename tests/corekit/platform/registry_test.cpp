/*
 * Tests the emulated Windows registry: key-path normalisation and views, parsing and formatting
 * .reg files in UTF-8 and UTF-16, the registry's size limits, and RegistryStore, which keeps keys
 * and values in one .reg file on disk. Each RegistryStore test gets a fresh temporary folder and a
 * store file inside it, through the RegistryTest fixture. The store is checked by writing through
 * one instance and reading through a new one on the same file, by comparing file bytes to show
 * that a refused change wrote nothing, and through export and import limited to an allowed key.
 * The last test covers the program-wide store chosen with setRegistryFile.
 */
#include "corekit/platform/registry.h"

#include "tempenv.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;
using namespace corekit::platform;

namespace {

std::string readFile(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path &file, const std::string &bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

struct RegistryTest : ::testing::Test {
    // The members are built in order, so the store's file lies inside the folder made just above.
    fs::path dir = lmtest::makeTempDir("reg");
    RegistryStore store{dir / "store.reg"};
};

} // namespace

TEST(RegFile, KeyPaths) {
    const struct {
        const char *in;
        RegView view;
        const char *out;
    } cases[] = {
        {"HKEY_CURRENT_USER\\Software\\Emu", RegView::Default, "HKEY_CURRENT_USER\\Software\\Emu"},
        {"hkcu/Software//Emu/", RegView::Default, "HKEY_CURRENT_USER\\Software\\Emu"},
        {"HKLM\\SOFTWARE\\Vendor", RegView::Bits32, "HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Vendor"},
        {"HKLM\\Software\\WOW6432Node\\Vendor", RegView::Bits32, "HKEY_LOCAL_MACHINE\\Software\\WOW6432Node\\Vendor"},
        {"HKLM\\SOFTWARE\\Vendor", RegView::Bits64, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor"},
        {"HKEY_CURRENT_USER\\Software", RegView::Bits32, "HKEY_CURRENT_USER\\Software"},
        {"HKEY_CLASSES_ROOT\\x", RegView::Default, ""},
        {"", RegView::Default, ""},
    };
    for (const auto &c : cases) EXPECT_EQ(normaliseKeyPath(c.in, c.view), c.out) << c.in;
    // keyAtOrBelow ignores case and needs a whole-component prefix, so "Emu2" is not below "Emu".
    EXPECT_TRUE(keyAtOrBelow("HKEY_CURRENT_USER\\Software\\Emu\\Pad", "hkey_current_user\\software\\emu"));
    EXPECT_TRUE(keyAtOrBelow("HKEY_CURRENT_USER\\Software\\Emu", "HKEY_CURRENT_USER\\Software\\Emu"));
    EXPECT_FALSE(keyAtOrBelow("HKEY_CURRENT_USER\\Software\\Emu2", "HKEY_CURRENT_USER\\Software\\Emu"));
}

TEST(RegFile, ParsesUtf16AndUtf8Files) {
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "; a comment\r\n"
        "[HKEY_CURRENT_USER\\Software\\Emu\\键位]\r\n"
        "@=\"default\"\r\n"
        "\"Path\"=\"C:\\\\Games\\\\\\\"x\\\"\"\r\n"
        "\"Count\"=dword:0000002a\r\n"
        "\"Blob\"=hex:01,02,\\\r\n"
        "  ff\r\n"
        "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
        "\"Gone\"=-\r\n"
        "[-HKEY_CURRENT_USER\\Software\\Old]\r\n";
    // The same text is parsed as UTF-8, as a UTF-16LE file, and as that file without its first two
    // bytes, so the parser must accept UTF-16 without a leading mark too.
    for (const std::string &bytes : {text, toUtf16LeFile(text), toUtf16LeFile(text).substr(2)}) {
        std::vector<RegFileKey> keys;
        std::string error;
        ASSERT_TRUE(parseRegFile(bytes, keys, &error)) << error;
        // The "[-...]" line yields a second key flagged for removal rather than a value.
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(keys[0].path, "HKEY_CURRENT_USER\\Software\\Emu\\键位");
        const auto &v = keys[0].values;
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(v[0].first, "");
        EXPECT_EQ(v[0].second->toString(), "default");
        EXPECT_EQ(v[1].second->toString(), "C:\\Games\\\"x\"");
        EXPECT_EQ(*v[2].second, RegValue::fromDword(42));
        // The hex line ending in "\" continues on the next line, so the blob is the three bytes 01
        // 02 ff.
        EXPECT_EQ(*v[3].second, (RegValue{kRegBinary, {1, 2, 0xff}}));
        EXPECT_EQ(v[4].second->type, kRegMultiSz);
        // The "=-" value has no RegValue, which marks it for deletion.
        EXPECT_FALSE(v[5].second);
        EXPECT_TRUE(keys[1].remove);
    }
}

TEST(RegFile, RejectsBadInput) {
    const char *head = "Windows Registry Editor Version 5.00\n";
    const std::string cases[] = {
        "",
        "not a registry file\n[HKEY_CURRENT_USER\\x]\n",
        std::string(head) + "\"v\"=\"outside a key\"\n",
        std::string(head) + "[HKEY_USERS\\x]\n",
        std::string(head) + "[HKEY_CURRENT_USER\\x\n",
        std::string(head) + "[HKEY_CURRENT_USER\\x]\n\"v\"=dword:123456789\n",
        std::string(head) + "[HKEY_CURRENT_USER\\x]\n\"v\"=hex:1,2,zz\n",
        std::string(head) + "[HKEY_CURRENT_USER\\x]\n\"v\"=\"unterminated\n",
        std::string(head) + "[HKEY_CURRENT_USER\\x]\n\"v\" \"no equals\"\n",
    };
    for (const std::string &c : cases) {
        // The output vector starts with one entry; every failing parse must leave it exactly as it
        // was.
        std::vector<RegFileKey> keys{{"keep", false, {}}};
        std::string error;
        EXPECT_FALSE(parseRegFile(c, keys, &error)) << c;
        EXPECT_FALSE(error.empty()) << c;
        EXPECT_EQ(keys.size(), 1u) << c;
    }
}

TEST(RegFile, KeepsTheRegistryLimits) {
    const std::string head = "Windows Registry Editor Version 5.00\r\n";
    const auto key = [](size_t depth, const std::string &name) {
        std::string k = "HKEY_CURRENT_USER";
        for (size_t i = 0; i < depth; ++i) k += "\\" + name;
        return "[" + k + "]\r\n";
    };
    const auto repeat = [](const std::string &part, size_t times) {
        std::string out;
        for (size_t i = 0; i < times; ++i) out += part;
        return out;
    };
    const struct {
        const char *what;
        std::string text;
        bool ok;
    } cases[] = {
        {"512 levels", head + key(512, "k"), true},
        {"513 levels", head + key(513, "k"), false},
        {"20,000 levels", head + key(20000, "k"), false},
        {"255-character key name", head + key(2, std::string(255, 'n')), true},
        {"256-character key name", head + key(2, std::string(256, 'n')), false},
        {"255 three-byte characters", head + key(1, repeat("键", 255)), true},
        {"a character beyond 16 bits counts twice", head + key(1, repeat("\xF0\x9F\x98\x80", 128)), false},
        {"16,383-character value name", head + key(1, "k") + "\"" + std::string(16383, 'v') + "\"=dword:1\r\n", true},
        {"16,384-character value name", head + key(1, "k") + "\"" + std::string(16384, 'v') + "\"=dword:1\r\n", false},
    };
    for (const auto &c : cases) {
        std::vector<RegFileKey> keys;
        std::string error;
        EXPECT_EQ(parseRegFile(c.text, keys, &error), c.ok) << c.what << ": " << error;
        if (!c.ok) {
            // Every limit error starts with "line " and says what was larger " than " the limit.
            EXPECT_EQ(error.substr(0, 5), "line ") << c.what;
            EXPECT_NE(error.find(" than "), std::string::npos) << c.what << ": " << error;
        }
    }
}

TEST(RegFile, FormatReadsBack) {
    std::vector<RegFileKey> keys{{"HKEY_CURRENT_USER\\Software\\Emu", false,
                                  {{"", RegValue::fromString("d")},
                                   {"Name \"q\"", RegValue::fromString("C:\\x 游戏")},
                                   {"N", RegValue::fromDword(0xdeadbeef)},
                                   {"Long", RegValue{kRegBinary, std::vector<std::uint8_t>(100, 0xab)}},
                                   {"Exp", RegValue::fromString("%PATH%", kRegExpandSz)},
                                   {"Odd", RegValue{kRegSz, {'a', 0, 'b'}}},
                                   {"Lines", RegValue::fromString("a\r\nb\n")}}}};
    std::vector<RegFileKey> back;
    std::string error;
    // The formatted text is converted to UTF-16 and parsed back, so quotes, backslashes, non-ASCII
    // text, a long binary, an embedded NUL and line breaks must all round-trip.
    ASSERT_TRUE(parseRegFile(toUtf16LeFile(formatRegFile(keys)), back, &error)) << error;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].path, keys[0].path);
    ASSERT_EQ(back[0].values.size(), keys[0].values.size());
    for (size_t i = 0; i < keys[0].values.size(); ++i) {
        EXPECT_EQ(back[0].values[i].first, keys[0].values[i].first);
        EXPECT_EQ(back[0].values[i].second, keys[0].values[i].second) << keys[0].values[i].first;
    }
}

TEST_F(RegistryTest, ValuesKeysAndViews) {
    const std::string key = "HKEY_CURRENT_USER\\Software\\Emu";
    ASSERT_EQ(store.setValue(key + "\\Pad", "Button", RegValue::fromString("A")), kRegSuccess);
    ASSERT_EQ(store.setValue(key, "Speed", RegValue::fromDword(3)), kRegSuccess);
    RegValue v;
    // Lookups accept the HKCU abbreviation and ignore case in both the key path and the value
    // name.
    EXPECT_EQ(store.getValue("hkcu\\software\\EMU\\pad", "BUTTON", v), kRegSuccess);
    EXPECT_EQ(v.toString(), "A");
    EXPECT_EQ(store.getValue(key, "Missing", v), kRegNotFound);
    EXPECT_EQ(store.getValue(key + "\\Nope", "Speed", v), kRegNotFound);
    // A hive the store does not support gives kRegBadKey rather than kRegNotFound.
    EXPECT_EQ(store.getValue("HKEY_USERS\\x", "Speed", v), kRegBadKey);

    std::vector<std::string> names;
    EXPECT_EQ(store.subKeys("HKEY_CURRENT_USER\\Software", names), kRegSuccess);
    EXPECT_EQ(names, std::vector<std::string>{"Emu"});

    // The 32-bit view of HKLM\SOFTWARE is its WOW6432Node branch.
    ASSERT_EQ(store.setValue("HKLM\\SOFTWARE\\Vendor", "V", RegValue::fromString("32"), RegView::Bits32), 0);
    EXPECT_EQ(store.getValue("HKLM\\SOFTWARE\\WOW6432Node\\Vendor", "V", v, RegView::Bits64), kRegSuccess);
    EXPECT_EQ(store.getValue("HKLM\\SOFTWARE\\Vendor", "V", v, RegView::Bits64), kRegNotFound);

    // Everything survives a new store on the same file.
    RegistryStore again(store.file());
    EXPECT_EQ(again.getValue(key, "Speed", v), kRegSuccess);
    EXPECT_EQ(v, RegValue::fromDword(3));
    EXPECT_EQ(again.deleteValue(key, "speed"), kRegSuccess);
    EXPECT_EQ(again.deleteValue(key, "speed"), kRegNotFound);
    // deleteKey removes the key and its subkeys but leaves the parent.
    EXPECT_EQ(again.deleteKey(key), kRegSuccess);
    EXPECT_FALSE(again.keyExists(key + "\\Pad"));
    EXPECT_TRUE(again.keyExists("HKEY_CURRENT_USER\\Software"));
}

TEST_F(RegistryTest, DeleteKeyKeepsSiblingsWithCommonPrefix) {
    // These siblings share the prefix "A" but differ at the component boundary; only A and its
    // child A\B may go.
    for (const char *k : {"HKCU\\A", "HKCU\\A\\B", "HKCU\\A B", "HKCU\\A-B", "HKCU\\AB"})
        ASSERT_EQ(store.setValue(k, "v", RegValue::fromDword(1)), kRegSuccess);
    ASSERT_EQ(store.deleteKey("HKCU\\A"), kRegSuccess);
    for (const char *k : {"HKCU\\A B", "HKCU\\A-B", "HKCU\\AB"}) EXPECT_TRUE(store.keyExists(k)) << k;
    EXPECT_FALSE(store.keyExists("HKCU\\A\\B"));
}

TEST_F(RegistryTest, ExportDeleteImportRestores) {
    const std::string key = "HKEY_CURRENT_USER\\Software\\Emu";
    store.setValue(key, "Name", RegValue::fromString("游戏 \"1\""));
    store.setValue(key + "\\Pad", "Map", RegValue{kRegBinary, {0, 1, 2, 3}});
    store.setValue("HKEY_CURRENT_USER\\Software\\Other", "Keep", RegValue::fromDword(7));
    const fs::path file = dir / "pad.reg";
    std::string error;
    ASSERT_TRUE(store.exportKey(key, file, &error)) << error;
    // The export is UTF-16LE and begins with the byte-order mark.
    EXPECT_EQ(readFile(file).substr(0, 4), std::string("\xFF\xFEW\0", 4));

    ASSERT_EQ(store.deleteKey(key), kRegSuccess);
    // Import is limited to the given key and everything below it.
    ASSERT_TRUE(store.importFile(file, key, &error)) << error;
    RegValue v;
    EXPECT_EQ(store.getValue(key, "Name", v), kRegSuccess);
    EXPECT_EQ(v.toString(), "游戏 \"1\"");
    EXPECT_EQ(store.getValue(key + "\\Pad", "Map", v), kRegSuccess);
    EXPECT_EQ(v, (RegValue{kRegBinary, {0, 1, 2, 3}}));

    EXPECT_FALSE(store.exportKey(key + "\\Missing", dir / "none.reg", &error));
    // A failed export must not leave an empty or partial file behind.
    EXPECT_FALSE(fs::exists(dir / "none.reg"));
}

TEST_F(RegistryTest, ImportOutsideAllowedKeyChangesNothing) {
    const fs::path file = dir / "evil.reg";
    writeFile(file, "Windows Registry Editor Version 5.00\r\n\r\n"
                    "[HKEY_CURRENT_USER\\Software\\Emu]\r\n\"A\"=\"1\"\r\n"
                    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                    "\"x\"=\"evil\"\r\n");
    std::string error;
    // The allowed key in the file is not applied either: the whole file is refused when any part
    // falls outside.
    EXPECT_FALSE(store.importFile(file, "HKEY_CURRENT_USER\\Software\\Emu", &error));
    EXPECT_NE(error.find("outside"), std::string::npos) << error;
    EXPECT_FALSE(store.keyExists("HKEY_CURRENT_USER\\Software\\Emu"));
    // "Em" is not a whole key above "Emu", so the same file is still refused.
    EXPECT_FALSE(store.importFile(file, "HKEY_CURRENT_USER\\Software\\Em", &error));

    writeFile(file, "Windows Registry Editor Version 5.00\r\n[-HKEY_CURRENT_USER\\Software]\r\n");
    store.setValue("HKEY_CURRENT_USER\\Software\\Keep", "v", RegValue::fromDword(1));
    // Deleting a key above the allowed one is refused, and the sibling Keep survives.
    EXPECT_FALSE(store.importFile(file, "HKEY_CURRENT_USER\\Software\\Emu", &error));
    EXPECT_TRUE(store.keyExists("HKEY_CURRENT_USER\\Software\\Keep"));
}

TEST_F(RegistryTest, FoldersInPlaceOfFilesAreErrorsNotExceptions) {
    // A store pointed at a folder treats reads as finding nothing instead of throwing.
    RegistryStore folderStore{dir};
    RegValue value;
    EXPECT_EQ(folderStore.getValue("HKCU\\Software\\Emu", "x", value), kRegNotFound);
    std::string error;
    EXPECT_FALSE(store.importFile(dir, "HKCU\\Software\\Emu", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(RegistryTest, UnreadableStoreFileIsKeptAside) {
    writeFile(store.file(), "garbage that is not a registry file");
    RegValue v;
    // An unparseable store file reads as empty.
    EXPECT_EQ(store.getValue("HKCU\\Software", "x", v), kRegNotFound);
    ASSERT_EQ(store.setValue("HKCU\\Software", "x", RegValue::fromDword(1)), kRegSuccess);
    EXPECT_EQ(readFile(store.file().string() + ".bad"), "garbage that is not a registry file");
    RegistryStore again(store.file());
    EXPECT_EQ(again.getValue("HKCU\\Software", "x", v), kRegSuccess);
}

TEST_F(RegistryTest, FailedWriteKeepsOldState) {
    // A store whose folder is a file cannot be written (ENOTDIR).
    writeFile(dir / "notafolder", "x");
    // The store's folder is a file, so the write fails with kRegWriteFailed and nothing is left in
    // memory.
    RegistryStore broken(dir / "notafolder" / "store.reg");
    EXPECT_EQ(broken.setValue("HKCU\\Software", "x", RegValue::fromDword(1)), kRegWriteFailed);
    EXPECT_FALSE(broken.keyExists("HKCU\\Software"));
}

// .reg items come with emulator packages and are imported before every launch.
TEST_F(RegistryTest, HostileRegFilesChangeNothingOrCostAboutTheirOwnSize) {
    const std::string head = "Windows Registry Editor Version 5.00\r\n";
    const std::string allowed = "HKEY_CURRENT_USER\\Software\\Emu";
    ASSERT_EQ(store.setValue(allowed, "keep", RegValue::fromDword(1)), kRegSuccess);
    const std::string stored = readFile(store.file());
    const fs::path file = dir / "item.reg";
    std::string error;

    // 20,000 levels (a 40 KB file) once took gigabytes; now the file is refused whole.
    std::string tooDeep = allowed;
    // 20,000 extra levels of "\a" are far beyond 512, so the whole file is refused, including the
    // allowed key's "new" value before it.
    for (int i = 0; i < 20000; ++i) tooDeep += "\\a";
    writeFile(file, head + "[" + allowed + "]\r\n\"new\"=dword:2\r\n[" + tooDeep + "]\r\n");
    EXPECT_FALSE(store.importFile(file, allowed, &error));
    EXPECT_NE(error.find("deeper than 512 levels"), std::string::npos) << error;
    EXPECT_EQ(readFile(store.file()), stored);
    RegValue v;
    EXPECT_EQ(store.getValue(allowed, "new", v), kRegNotFound);
    // Direct setValue calls keep the same depth and value-name limits, and also write nothing.
    EXPECT_EQ(store.setValue(tooDeep, "x", RegValue::fromDword(1)), kRegBadName);
    EXPECT_EQ(store.setValue(allowed, std::string(16384, 'v'), RegValue::fromDword(1)), kRegBadName);
    EXPECT_EQ(readFile(store.file()), stored);

    // As deep and as long as the limits let it be: the key is kept once, not once per ancestor.
    const std::string name(255, 'n');
    std::string deepest = allowed;
    // Emu and Software plus 510 names of 255 characters give exactly 512 levels, the deepest
    // allowed key.
    for (int i = 2; i < 512; ++i) deepest += "\\" + name;
    writeFile(file, head + "[" + deepest + "]\r\n\"v\"=\"x\"\r\n");
    ASSERT_TRUE(store.importFile(file, allowed, &error)) << error;
    // A store below twice the import's size shows that each key is written once by its full path,
    // not repeated for every ancestor.
    EXPECT_LT(fs::file_size(store.file()), 2 * fs::file_size(file));
    const std::string ancestor = allowed + "\\" + name + "\\" + name;
    EXPECT_TRUE(store.keyExists(ancestor));
    std::vector<std::string> names;
    ASSERT_EQ(store.subKeys(ancestor, names), kRegSuccess);
    EXPECT_EQ(names, std::vector<std::string>{name});
    ASSERT_EQ(store.deleteKey(deepest), kRegSuccess);
    // Deleting the deepest key keeps its parent.
    EXPECT_TRUE(store.keyExists(deepest.substr(0, deepest.rfind('\\'))));  // the parent stays
    EXPECT_FALSE(store.keyExists(deepest));

    // 20,000 values in one key: all kept, in file order.
    std::string many = head + "[" + allowed + "]\r\n";
    for (int i = 0; i < 20000; ++i) many += "\"v" + std::to_string(i) + "\"=dword:" + std::to_string(i % 10) + "\r\n";
    writeFile(file, many);
    ASSERT_TRUE(store.importFile(file, allowed, &error)) << error;
    // The uppercase "V19999" finds "v19999", since value names ignore case.
    EXPECT_EQ(store.getValue(allowed, "V19999", v), kRegSuccess);
    EXPECT_EQ(v, RegValue::fromDword(9));
    ASSERT_TRUE(store.exportKey(allowed, dir / "out.reg", &error)) << error;
    std::vector<RegFileKey> keys;
    std::string exported = readFile(dir / "out.reg");
    ASSERT_TRUE(parseRegFile(exported, keys, &error)) << error;
    ASSERT_FALSE(keys.empty());
    // 20,000 imported values plus the earlier "keep", which stays first; the imported ones follow
    // in file order.
    ASSERT_EQ(keys[0].values.size(), 20001u);
    EXPECT_EQ(keys[0].values[0].first, "keep");
    EXPECT_EQ(keys[0].values[20000].first, "v19999");
}

TEST_F(RegistryTest, ValuesKeepTheirPlaceAndFirstSpelling) {
    const std::string key = "HKCU\\Software\\Emu";
    for (const char *name : {"A", "B", "C"}) ASSERT_EQ(store.setValue(key, name, RegValue::fromDword(1)), kRegSuccess);
    // Setting "a" updates A in place and keeps the spelling "A". "b" added after deleting B is
    // new, so it goes last with its new spelling, giving A, C, b.
    ASSERT_EQ(store.setValue(key, "a", RegValue::fromDword(2)), kRegSuccess);
    ASSERT_EQ(store.deleteValue(key, "b"), kRegSuccess);
    ASSERT_EQ(store.setValue(key, "b", RegValue::fromDword(3)), kRegSuccess);
    std::vector<RegFileKey> keys;
    ASSERT_TRUE(parseRegFile(readFile(store.file()), keys));
    ASSERT_EQ(keys.size(), 1u);
    std::vector<std::string> names;
    for (const auto &[name, value] : keys[0].values) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "C", "b"}));
    EXPECT_EQ(*keys[0].values[0].second, RegValue::fromDword(2));
}

TEST_F(RegistryTest, ProgramStoreFollowsItsFileAfterFirstUse) {
    const fs::path first = dir / "first.reg", second = dir / "second.reg";
    // setRegistryFile chooses the file behind the program-wide registry() store.
    setRegistryFile(first);
    ASSERT_EQ(registry().setValue("HKCU\\Software\\A", "v", RegValue::fromString("one")), kRegSuccess);
    setRegistryFile(second);  // the store exists already: it must still move to the new file
    EXPECT_FALSE(registry().keyExists("HKCU\\Software\\A"));
    ASSERT_EQ(registry().setValue("HKCU\\Software\\B", "v", RegValue::fromString("two")), kRegSuccess);
    EXPECT_EQ(registry().file(), second);
    EXPECT_EQ(readFile(first).find("Software\\B"), std::string::npos);
    setRegistryFile(first);
    EXPECT_TRUE(registry().keyExists("HKCU\\Software\\A"));
    EXPECT_FALSE(registry().keyExists("HKCU\\Software\\B"));
    // An empty path returns the store to its default file under XDG_DATA_HOME.
    setRegistryFile({});
    EXPECT_EQ(registry().file(), fs::path(getenv("XDG_DATA_HOME")) / "Lumora" / "registry.reg");
}
