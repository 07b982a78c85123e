// The hive file: its text format, names, the HKEY_CLASSES_ROOT mapping, saving under the lock,
// damaged files and the fault seam.
#include "platform/win32/hive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using win32::hive::Access;
using win32::hive::Hive;
using win32::hive::Key;
using win32::hive::Parse;
using win32::hive::Serialize;
using win32::hive::Tree;
using win32::hive::Value;

// Creating this path also creates Software and KAVRUM above it.
const std::string kSettings = "HKEY_CURRENT_USER\\Software\\KAVRUM\\Settings";

// Makes a new empty folder and returns its path, which the caller has to remove. create_directory
// returns false when the name is already taken, and the loop then draws another one.
fs::path MakeTempDir()
{
    std::random_device rd;
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("kvhive-" + std::to_string(rd()) + std::to_string(rd()));
        if (fs::create_directory(p))
            return p;
    }
}

// Binary mode keeps the bytes as they are, so results can be compared exactly. A file that cannot
// be opened gives an empty string.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the old content. The stream is a temporary and closes at the end of the statement, so
// the text is in the file before the next step reads it.
void WriteFile(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

// The value `name` of `key` in `tree`, or nullopt.
std::optional<Value> Get(const Tree& tree, const std::string& key, const std::string& name)
{
    // A missing key and a missing value both end as nullopt. The value is returned as a copy, so
    // it can outlive the tree it came from.
    const Key* k = tree.Find(key);
    if (k == nullptr)
        return std::nullopt;
    const Value* v = k->GetValue(name);
    return v ? std::optional<Value>(*v) : std::nullopt;
}

// --- the text format ---

TEST(HiveFormat, WritesTheRegeditExportLayout)
{
    Tree tree;
    Key* settings = tree.Create(kSettings);
    ASSERT_NE(settings, nullptr);
    settings->SetValue("Last Add Folder", Value::String("c:\\"));
    settings->SetValue("Temp Folder", Value::Dword(10));
    settings->SetValue("Quote", Value::String("say \"hi\""));
    settings->SetValue("", Value::String("default"));
    tree.Create("HKEY_CURRENT_USER\\Software\\Empty");

    // The parent keys get sections of their own, each followed by a blank line, while the root has
    // no values and gets none. The default value is written first as "@" although it was set last,
    // and the others keep the order in which they were set. Dword 10 becomes eight hex digits,
    // 0000000a.
    EXPECT_EQ(Serialize(tree), "Windows Registry Editor Version 5.00\n"
                               "\n"
                               "[HKEY_CURRENT_USER\\Software]\n"
                               "\n"
                               "[HKEY_CURRENT_USER\\Software\\KAVRUM]\n"
                               "\n"
                               "[HKEY_CURRENT_USER\\Software\\KAVRUM\\Settings]\n"
                               "@=\"default\"\n"
                               "\"Last Add Folder\"=\"c:\\\\\"\n"
                               "\"Temp Folder\"=dword:0000000a\n"
                               "\"Quote\"=\"say \\\"hi\\\"\"\n"
                               "\n"
                               "[HKEY_CURRENT_USER\\Software\\Empty]\n"
                               "\n");
}

TEST(HiveFormat, AnEmptyTreeIsJustTheHeader)
{
    // A new tree already has its roots, but a root without values leaves no trace in the text.
    EXPECT_EQ(Serialize(Tree()), "Windows Registry Editor Version 5.00\n\n");
}

// One value to write and read back. The label names the case in failure messages.
struct RoundTripCase {
    const char* label;
    std::string name;
    Value value;
};

TEST(HiveFormat, ValuesRoundTripAnyEightBitText)
{
    // Strings holding a NUL are built with an explicit length, because the constructor from a
    // plain literal would stop at the first NUL. The "looks like syntax" case carries a whole key
    // line inside its data, and "short dword kept raw" has two bytes where a dword has four, so it
    // cannot be written as a number.
    const std::vector<RoundTripCase> cases = {
        {"plain", "Recent1", Value::String("Z:\\home\\ann\\backup.j")},
        {"empty string", "Last Open Archive", Value::String("")},
        {"quotes and backslashes", "q\"u\\o", Value::String("\"\\\\server\\\"share\\\"")},
        {"trailing backslash", "Temp Directory", Value::String("c:\\windows\\temp\\")},
        {"newlines", "multi\nline", Value::String("one\ntwo\r\nthree\n")},
        {"NUL and control bytes", std::string("n\0ul", 4),
         Value::String(std::string("a\0b\x01\x1f\x7f\t", 7))},
        {"UTF-8", "Ordner für Größe", Value::String("Z:\\home\\jürgen\\日本語.j")},
        {"high bytes not UTF-8", "\xff\xfe", Value::String("\x80\x81\xfe\xff")},
        {"looks like syntax", "x\"=dword:1", Value::String("]\n[HKEY_CURRENT_USER\\Evil]\n\"a\"=\"b")},
        {"default value", "", Value::String("Kavrum")},
        {"dword zero", "Temp Folder", Value::Dword(0)},
        {"dword max", "Big", Value::Dword(0xFFFFFFFFu)},
        {"dword minus one", "Start-up Folder", Value::Dword(static_cast<DWORD>(-1))},
        {"binary", "Placement", Value{REG_BINARY, std::string("\x00\x01\xff", 3)}},
        {"empty binary", "Nothing", Value{REG_BINARY, ""}},
        {"other type", "Multi", Value{7, std::string("a\0b\0\0", 5)}},
        {"short dword kept raw", "Odd", Value{REG_DWORD, "\x01\x02"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Tree tree;
        tree.Create(kSettings)->SetValue(c.name, c.value);
        const std::string text = Serialize(tree);
        std::string error;
        const auto parsed = Parse(text, &error);
        ASSERT_TRUE(parsed) << error << "\n" << text;
        // Comparing whole trees also catches extra keys or values that a lookup of one name would
        // miss.
        EXPECT_EQ(*parsed, tree);
        const auto value = Get(*parsed, kSettings, c.name);
        ASSERT_TRUE(value);
        // The type is checked as well as the bytes, so a value that had to be written in another
        // notation must still return as its own type.
        EXPECT_EQ(value->type, c.value.type);
        EXPECT_EQ(value->data, c.value.data);
        // Nothing of a value may leak onto a line of its own.
        EXPECT_EQ(parsed->Find("HKEY_CURRENT_USER\\Evil"), nullptr);
    }
}

TEST(HiveFormat, KeysRoundTripWithTheirCaseAndOrder)
{
    Tree tree;
    tree.Create("HKEY_CURRENT_USER\\Software\\KAVRUM\\Settings");
    tree.Create("HKEY_CURRENT_USER\\Software\\Classes\\.j\\ShellNew")
        ->SetValue("NullFile", Value::String(""));
    tree.Create("HKEY_CURRENT_USER\\Software\\Classes\\Kavrum\\Shell\\open\\command")
        ->SetValue("", Value::String("\"Z:\\opt\\my apps\\kavrum\" \"%1\""));
    // The name holds a "]" of its own, so the reader must not take the first one as the end of the
    // key line.
    tree.Create("HKEY_CURRENT_USER\\Software\\Ünïcode ]key[");
    tree.Create("HKEY_LOCAL_MACHINE\\Software\\Thing")->SetValue("x", Value::Dword(3));
    // A root that has a value does need a section, unlike the bare root in the layout test.
    tree.Create("HKEY_CURRENT_USER")->SetValue("AtRoot", Value::String("r"));
    const auto parsed = Parse(Serialize(tree));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, tree);
    // Writing the parsed tree again must give the same text, which would differ if the order or
    // the case of a name had changed.
    EXPECT_EQ(Serialize(*parsed), Serialize(tree));
}

// The text to parse, the key and value name to look up in the result, and the value expected
// there.
struct ParseCase {
    const char* label;
    std::string text;
    std::string key;
    std::string name;
    Value expected;
};

TEST(HiveFormat, ReadsTheVariantsOfTheFormat)
{
    // No blank line follows the header here, so most cases also show that the one Serialize writes
    // is not required.
    const std::string h = "Windows Registry Editor Version 5.00\n";
    // In the repeated section case the looked-up value "1" was set before the key was opened
    // again, so a second section must not clear the first. In the repeated value case "v" and "V"
    // are the same name. The continued hex line joins to the four bytes 01 02 03 ff, and hex(2)
    // gives a value of type 2.
    const std::vector<ParseCase> cases = {
        {"CRLF lines",
         "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"v\"=\"x\"\r\n",
         "HKEY_CURRENT_USER\\A", "v", Value::String("x")},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF" + h + "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1\n",
         "HKEY_CURRENT_USER\\A", "v", Value::Dword(1)},
        {"comments and blank lines", h + "; a comment\n\n[HKEY_CURRENT_USER\\A]\n; another\n\n\"v\"=\"y\"\n",
         "HKEY_CURRENT_USER\\A", "v", Value::String("y")},
        {"upper-case hex", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:0000ABCD\n", "HKEY_CURRENT_USER\\A", "v",
         Value::Dword(0xABCD)},
        {"blanks around =", h + "[HKEY_CURRENT_USER\\A]\n\"v\" = \"z\"  \n", "HKEY_CURRENT_USER\\A", "v",
         Value::String("z")},
        {"hex continued on the next line", h + "[HKEY_CURRENT_USER\\A]\n\"b\"=hex:01,02,\\\n  03,ff\n",
         "HKEY_CURRENT_USER\\A", "b", Value{REG_BINARY, "\x01\x02\x03\xff"}},
        {"typed hex", h + "[HKEY_CURRENT_USER\\A]\n\"e\"=hex(2):41,00\n", "HKEY_CURRENT_USER\\A", "e",
         Value{2, std::string("A\0", 2)}},
        {"root names in any case", h + "[hkey_current_user\\A]\n@=\"d\"\n", "HKEY_CURRENT_USER\\A", "",
         Value::String("d")},
        {"HKEY_CLASSES_ROOT goes to the user's classes", h + "[HKEY_CLASSES_ROOT\\.j]\n@=\"Kavrum\"\n",
         "HKEY_CURRENT_USER\\Software\\Classes\\.j", "", Value::String("Kavrum")},
        {"a repeated section adds to the key",
         h + "[HKEY_CURRENT_USER\\A]\n\"1\"=\"a\"\n[HKEY_CURRENT_USER\\B]\n"
             "[HKEY_CURRENT_USER\\A]\n\"2\"=\"b\"\n",
         "HKEY_CURRENT_USER\\A", "1", Value::String("a")},
        {"a repeated value: the last wins", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"a\"\n\"V\"=\"b\"\n",
         "HKEY_CURRENT_USER\\A", "v", Value::String("b")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        const auto tree = Parse(c.text, &error);
        // The error text is shown on failure, and the test stops here because the lookup below
        // needs a tree.
        ASSERT_TRUE(tree) << error;
        const auto value = Get(*tree, c.key, c.name);
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, c.expected);
    }
}

TEST(HiveFormat, BlankTextIsAnEmptyHive)
{
    // Text with nothing but blanks is accepted without a header. Any other text must start with
    // one, as the next test shows.
    for (const std::string text : {"", "\n\n", "  \r\n"}) {
        const auto tree = Parse(text);
        ASSERT_TRUE(tree);
        EXPECT_EQ(*tree, Tree());
    }
}

TEST(HiveFormat, RejectsWhatIsNoHive)
{
    const std::string h = "Windows Registry Editor Version 5.00\n";
    // Each text has one fault. Deletion entries, which regedit itself understands, are refused
    // here instead of being skipped. "c:\temp" with a single backslash is an error and is not read
    // as a tab, and a dword may have no more than eight hex digits.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"no header", "[HKEY_CURRENT_USER\\A]\n\"v\"=\"x\"\n"},
        {"another header", "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n"},
        {"binary garbage", std::string("\x00\x01\x02garbage", 10)},
        {"value before any key", h + "\"v\"=\"x\"\n"},
        {"unknown root", h + "[HKEY_NOWHERE\\A]\n"},
        {"unclosed key line", h + "[HKEY_CURRENT_USER\\A\n"},
        {"empty key name", h + "[HKEY_CURRENT_USER\\A\\\\B]\n"},
        {"deletion entries", h + "[-HKEY_CURRENT_USER\\A]\n"},
        {"unclosed string", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"x\n"},
        {"unknown escape", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"c:\\temp\"\n"},
        {"text after the string", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=\"x\" y\n"},
        {"missing =", h + "[HKEY_CURRENT_USER\\A]\n\"v\" \"x\"\n"},
        {"dword too long", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:123456789\n"},
        {"dword not hex", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:12g4\n"},
        {"empty dword", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:\n"},
        {"bad hex byte", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,2\n"},
        {"hex continued past the end", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=hex:01,\\\n"},
        {"value deletion", h + "[HKEY_CURRENT_USER\\A]\n\"v\"=-\n"},
        {"stray line", h + "[HKEY_CURRENT_USER\\A]\nhello\n"},
    };
    for (const auto& [label, text] : cases) {
        SCOPED_TRACE(label);
        std::string error;
        EXPECT_FALSE(Parse(text, &error));
        // Each kind of fault has to say where it is, including those found in the header.
        EXPECT_TRUE(error.starts_with("line ")) << error;
    }
}

TEST(HiveFormat, TellsTheLineOfTheFault)
{
    std::string error;
    EXPECT_FALSE(Parse("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\nbad\n", &error));
    // Lines are counted from 1 and blank ones count: header, blank, key, then the bad line is 4.
    EXPECT_EQ(error, "line 4: unexpected line");
}

// --- names, keys and the tree ---

TEST(HiveNames, MatchCaseInsensitivelyAndKeepTheirCase)
{
    Tree tree;
    Key* key = tree.Create("HKEY_CURRENT_USER\\Software\\KAVRUM\\Settings");
    // The pointers are compared, so the lookup must reach the same key object and not an equal
    // copy.
    EXPECT_EQ(tree.Find("hkey_current_user\\software\\kavrum\\SETTINGS"), key);
    // Create on an existing path returns the key that is there. The name keeps the spelling of the
    // first call, as the next check shows.
    EXPECT_EQ(tree.Create("HKEY_CURRENT_USER\\SOFTWARE\\Kavrum\\settings"), key);
    EXPECT_EQ(key->Name(), "Settings");
    // One subkey shows that the differently spelled Create made no second key.
    EXPECT_EQ(tree.Find("HKEY_CURRENT_USER\\Software")->Subkeys().size(), 1u);

    key->SetValue("Last ExtractFolder", Value::String("a"));
    // Replaces the data of the existing value, while the name stays as it was first written.
    key->SetValue("LAST EXTRACTFOLDER", Value::String("b"));
    ASSERT_EQ(key->Values().size(), 1u);
    EXPECT_EQ(key->Values()[0].first, "Last ExtractFolder");
    EXPECT_EQ(key->GetValue("last extractfolder")->data, "b");
    // Only ASCII letters fold; other bytes must match exactly.
    key->SetValue("Größe", Value::String("1"));
    // G, R and E fold to small letters, and the bytes of "ö" and "ß" are the same in both names.
    EXPECT_EQ(key->GetValue("GRößE")->data, "1");
    // "Ö" and "ö" differ in their UTF-8 bytes and are not folded, so this is another name.
    EXPECT_EQ(key->GetValue("GRÖßE"), nullptr);
}

TEST(HiveNames, ValidKeyNames)
{
    // Control characters and the backslash are refused: a key takes one line of the file and its
    // parts are split at backslashes. Spaces, "]" and bytes above 0x7f are allowed.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Settings", true},   {".j", true},       {"Shell New ]", true},  {"日本", true},
        {"", false},          {"a\\b", false},    {"line\nbreak", false}, {std::string("n\0l", 3), false},
        {"tab\there", false}, {"del\x7f", false},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(win32::hive::ValidKeyName(name), valid) << name;
    Tree tree;
    // Create reports a bad name or an unknown root by returning null, so a caller must check
    // before using the key.
    EXPECT_EQ(tree.Create("HKEY_CURRENT_USER\\bad\nname"), nullptr);
    EXPECT_EQ(tree.Create("HKEY_NOWHERE\\x"), nullptr);
}

TEST(HiveTree, PathsSkipEmptyPartsAndUnknownRootsFail)
{
    Tree tree;
    // Create and Find pass over doubled, leading and trailing backslashes. Parse is stricter and
    // refuses a key line with an empty part.
    Key* key = tree.Create("HKEY_CURRENT_USER\\\\Software\\KAVRUM\\");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->Name(), "KAVRUM");
    EXPECT_EQ(tree.Find("\\HKEY_CURRENT_USER\\Software\\KAVRUM"), key);
    EXPECT_EQ(tree.Find("HKEY_NOWHERE\\Software"), nullptr);
    EXPECT_EQ(tree.Find("HKEY_CURRENT_USER\\Software\\Missing"), nullptr);
    ASSERT_NE(tree.Find("HKEY_CURRENT_USER"), nullptr);
    // Nothing here created this root, so a new tree has it from the start.
    ASSERT_NE(tree.Find("HKEY_LOCAL_MACHINE"), nullptr);
}

TEST(HiveTree, ClassesRootLivesUnderTheUsersSoftwareClasses)
{
    Tree tree;
    Key* j = tree.Create("HKEY_CLASSES_ROOT\\.j");
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(tree.Find("HKEY_CURRENT_USER\\Software\\Classes\\.j"), j);
    // The root name itself stands for the Classes key, which exists here because creating ".j"
    // made its parents.
    EXPECT_EQ(tree.Find("HKEY_CLASSES_ROOT"), tree.Find("HKEY_CURRENT_USER\\Software\\Classes"));
    // The root is replaced by its full path, and the parts after it keep their case.
    EXPECT_EQ(win32::hive::CanonicalPath("hkey_classes_root\\Kavrum\\DefaultIcon"),
              "HKEY_CURRENT_USER\\Software\\Classes\\Kavrum\\DefaultIcon");
    EXPECT_EQ(win32::hive::CanonicalPath("Hkey_Current_User\\Software"), "HKEY_CURRENT_USER\\Software");
    // An unknown root gives nullopt instead of a path passed through unchanged.
    EXPECT_EQ(win32::hive::CanonicalPath("HKEY_USERS\\x"), std::nullopt);
    EXPECT_NE(Serialize(tree).find("[HKEY_CURRENT_USER\\Software\\Classes\\.j]\n"), std::string::npos);
    // The alias must not reach the file, or the same key could appear there under two names.
    EXPECT_EQ(Serialize(tree).find("HKEY_CLASSES_ROOT"), std::string::npos);
}

TEST(HiveTree, RemoveTakesEverythingBelowAndNeverARoot)
{
    Tree tree;
    // Creates four levels, of which the lookup for "Shell" below must find nothing once "Kavrum"
    // is removed.
    tree.Create("HKEY_CLASSES_ROOT\\Kavrum\\Shell\\open\\command")->SetValue("", Value::String("x"));
    tree.Create("HKEY_CLASSES_ROOT\\Kavrum")->SetValue("", Value::String("Jar Archive"));
    tree.Create("HKEY_CLASSES_ROOT\\Other");
    // The name is given in another case and through the alias, and must still find the key.
    EXPECT_TRUE(tree.Remove("HKEY_CLASSES_ROOT\\kavrum"));
    EXPECT_EQ(tree.Find("HKEY_CLASSES_ROOT\\Kavrum\\Shell"), nullptr);
    EXPECT_NE(tree.Find("HKEY_CLASSES_ROOT\\Other"), nullptr);
    // False here means that there was nothing left to remove.
    EXPECT_FALSE(tree.Remove("HKEY_CLASSES_ROOT\\Kavrum"));
    EXPECT_FALSE(tree.Remove("HKEY_CURRENT_USER"));
    EXPECT_FALSE(tree.Remove("HKEY_NOWHERE\\x"));
    EXPECT_NE(tree.Find("HKEY_CURRENT_USER"), nullptr);
}

TEST(HiveValue, DwordBytesAndTypes)
{
    const Value v = Value::Dword(0x01020304);
    EXPECT_EQ(v.type, REG_DWORD);
    // The lowest byte comes first, so 0x01020304 is kept as 04 03 02 01 whatever the host's byte
    // order.
    EXPECT_EQ(v.data, std::string("\x04\x03\x02\x01"));
    EXPECT_EQ(v.AsDword(), 0x01020304u);
    // The text has four bytes, the size of a dword, but its type is a string. The next check has
    // the right type with one byte. Both must be right for a number to come back.
    EXPECT_EQ(Value::String("1234").AsDword(), std::nullopt);
    EXPECT_EQ((Value{REG_DWORD, "\x01"}).AsDword(), std::nullopt);
}

// --- the hive file ---

class HiveFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempDir();
        file = dir / "user.reg";
        // The reporter belongs to the library and not to one Hive, so it catches messages from
        // every Hive that a test opens.
        win32::hive::SetReporter([this](const std::string& m) { reports.push_back(m); });
    }
    void TearDown() override
    {
        // The reporter holds this fixture's address, so it must be taken out before the fixture is
        // destroyed.
        win32::hive::SetReporter(nullptr);
        // Done here so that an injector capturing a test's local variables is gone even when a
        // failed ASSERT ends that test early.
        win32::hive::SetFaultInjector(nullptr);
        // With an error code remove_all does not throw, so a failed clean-up cannot fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Sets one value under kSettings through Update and returns Update's own result, so tests can
    // expect success or a given error.
    static DWORD Set(Hive& hive, const std::string& name, Value value)
    {
        return hive.Update([&](Tree& tree) {
            tree.Create(kSettings)->SetValue(name, value);
            return DWORD{ERROR_SUCCESS};
        });
    }
    // Copies one value out while the tree is available in the callback. It expects the read itself
    // to succeed, so a test of failing reads has to call hive.Read directly. Missing keys and
    // missing values both give nullopt.
    static std::optional<Value> Read(Hive& hive, const std::string& name)
    {
        std::optional<Value> result;
        EXPECT_EQ(hive.Read([&](const Tree& tree) {
            result = Get(tree, kSettings, name);
            return DWORD{ERROR_SUCCESS};
        }),
                  ERROR_SUCCESS);
        return result;
    }
    // Finds the files set aside by their name prefix. The folder is listed in no fixed order, so
    // callers that expect several must sort.
    std::vector<fs::path> Damaged() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().starts_with("user.reg.damaged-"))
                found.push_back(entry.path());
        return found;
    }

    fs::path dir;
    // SetUp chooses the path but does not create the file, so each test starts with no hive.
    fs::path file;
    // Messages in the order they came. Several tests check the count to prove that nothing was
    // reported twice.
    std::vector<std::string> reports;
};

TEST_F(HiveFile, AMissingFileIsAnEmptyHive)
{
    Hive hive(file.string());
    bool called = false;
    EXPECT_EQ(hive.Read([&](const Tree& tree) {
        called = true;
        EXPECT_EQ(tree, Tree());
        return DWORD{ERROR_SUCCESS};
    }),
              ERROR_SUCCESS);
    // Without this check the test would pass even if the callback, and the comparison inside it,
    // had not run.
    EXPECT_TRUE(called);
    // Reading must not leave an empty file behind.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(HiveFile, EveryChangeIsSavedAtOncePrivately)
{
    Hive hive(file.string());
    ASSERT_EQ(Set(hive, "Recent1", Value::String("Z:\\a.j")), ERROR_SUCCESS);
    ASSERT_TRUE(fs::exists(file));
    // The mask leaves just the permission bits, which must be read and write for the owner and
    // nothing for others.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string text = ReadFile(file);
    EXPECT_TRUE(text.starts_with("Windows Registry Editor Version 5.00\n"));
    // In the file the path's single backslash is doubled, so the line reads "Recent1"="Z:\\a.j".
    EXPECT_NE(text.find("\"Recent1\"=\"Z:\\\\a.j\"\n"), std::string::npos);
    // No file with the ".new" ending may be left beside the hive after a save.
    EXPECT_FALSE(fs::exists(dir / "user.reg.new"));

    // A second Hive has no memory of the change, so finding the value proves that it was saved.
    // The other case of the name must not matter.
    Hive other(file.string());
    EXPECT_EQ(Read(other, "recent1"), Value::String("Z:\\a.j"));
}

TEST_F(HiveFile, ReadsSeeChangesMadeThroughAnotherHive)
{
    Hive a(file.string());
    Hive b(file.string());
    ASSERT_EQ(Set(a, "v", Value::Dword(1)), ERROR_SUCCESS);
    // b was opened before the change, so it has to take its answer from the file and not from what
    // it saw earlier.
    EXPECT_EQ(Read(b, "v"), Value::Dword(1));
    ASSERT_EQ(Set(b, "v", Value::Dword(2)), ERROR_SUCCESS);
    EXPECT_EQ(Read(a, "v"), Value::Dword(2));
    // A change by hand (another editor) is seen too.
    WriteFile(file, "Windows Registry Editor Version 5.00\n\n[" + kSettings + "]\n\"v\"=dword:00000003\n");
    // This change did not pass through any Hive, so a has to notice the file itself.
    EXPECT_EQ(Read(a, "v"), Value::Dword(3));
}

TEST_F(HiveFile, TwoHivesWritingTogetherLoseNothing)
{
    // Two writers with 40 values each must leave 80. Each save writes the whole hive, so reading,
    // changing and saving have to form one step under the lock. Otherwise a writer could save a
    // tree read before the other's change and drop it.
    constexpr int kEach = 40;
    auto writer = [this](const std::string& prefix) {
        // Each thread opens its own Hive, so the two share nothing but the file.
        Hive hive(file.string());
        // A failed ASSERT leaves just this lambda. The other thread and the checks after the joins
        // still run.
        for (int i = 0; i < kEach; ++i)
            ASSERT_EQ(Set(hive, prefix + std::to_string(i), Value::Dword(static_cast<DWORD>(i))),
                      ERROR_SUCCESS);
    };
    std::thread first(writer, "a");
    std::thread second(writer, "b");
    first.join();
    second.join();
    Hive hive(file.string());
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(Read(hive, "a" + std::to_string(i)), Value::Dword(static_cast<DWORD>(i)));
        EXPECT_EQ(Read(hive, "b" + std::to_string(i)), Value::Dword(static_cast<DWORD>(i)));
    }
}

// Run as a child by TwoProcessesWritingTogetherLoseNothing: writes 30 values named after
// KV_HIVE_WRITER into the hive KV_HIVE_FILE.
TEST(HiveChild, DISABLED_Writer)
{
    // Both variables are set by the parent's command line. Without them the test skips itself, so
    // running the disabled tests by hand does no harm.
    const char* path = std::getenv("KV_HIVE_FILE");
    const char* name = std::getenv("KV_HIVE_WRITER");
    if (path == nullptr || name == nullptr)
        GTEST_SKIP() << "only run as a child of TwoProcessesWritingTogetherLoseNothing";
    Hive hive(path);
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(hive.Update([&](Tree& tree) {
            tree.Create(kSettings)->SetValue(name + std::to_string(i), Value::String(name));
            return DWORD{ERROR_SUCCESS};
        }),
                  ERROR_SUCCESS);
    }
}

TEST_F(HiveFile, TwoProcessesWritingTogetherLoseNothing)
{
    // The test program starts itself as the child. The link is resolved here because inside the
    // shell it would point to the shell.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    // The child's test has a DISABLED_ name and needs the extra flag to run. The filter limits the
    // child to that one test, so it cannot start children of its own.
    const std::string child = "KV_HIVE_FILE='" + file.string() + "' " + "'" + self.string() +
                              "' --gtest_also_run_disabled_tests --gtest_filter=HiveChild.DISABLED_Writer"
                              " >/dev/null";
    // Both children start in the background so that they write at the same time. Each process
    // number is waited for separately, because a plain wait would not pass on a child's failure.
    const std::string both = "KV_HIVE_WRITER=p " + child + " & p=$!; KV_HIVE_WRITER=q " + child +
                             " & q=$!; wait $p || exit 1; wait $q || exit 1";
    // Zero means that both children passed, since either failing one makes the shell exit with 1.
    ASSERT_EQ(std::system(both.c_str()), 0);
    Hive hive(file.string());
    // The count must match the loop in HiveChild.DISABLED_Writer.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(Read(hive, "p" + std::to_string(i)), Value::String("p"));
        EXPECT_EQ(Read(hive, "q" + std::to_string(i)), Value::String("q"));
    }
}

TEST_F(HiveFile, AFailedChangeWritesNothing)
{
    Hive hive(file.string());
    ASSERT_EQ(Set(hive, "keep", Value::String("1")), ERROR_SUCCESS);
    const std::string before = ReadFile(file);
    // The callback changes the tree first and fails afterwards. Update must hand back its error
    // code and drop the change.
    EXPECT_EQ(hive.Update([](Tree& tree) {
        tree.Create(kSettings)->SetValue("keep", Value::String("2"));
        return DWORD{ERROR_FILE_NOT_FOUND};
    }),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(ReadFile(file), before);
    // The file was compared above, and this shows that the Hive object has not kept the dropped
    // change in memory either.
    EXPECT_EQ(Read(hive, "keep"), Value::String("1"));
}

TEST_F(HiveFile, ADamagedFileIsKeptAsideReportedAndReplaced)
{
    const std::string garbage = "this is not\na registry file\n";
    WriteFile(file, garbage);
    Hive hive(file.string());
    bool empty = false;
    EXPECT_EQ(hive.Read([&](const Tree& tree) {
        // empty starts as false, so a true value also proves that the callback ran.
        empty = tree == Tree();
        return DWORD{ERROR_SUCCESS};
    }),
              ERROR_SUCCESS);
    EXPECT_TRUE(empty);
    const auto aside = Damaged();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), garbage);
    // The damaged file is moved and not copied, so its old name is free for a new hive.
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(reports.size(), 1u);
    // The message must give the place of the kept copy and the line of the fault, so that a user
    // can find and repair it.
    EXPECT_NE(reports[0].find(aside[0].string()), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("line 1"), std::string::npos) << reports[0];

    // The program goes on: the next change starts a fresh hive and the damaged copy stays.
    ASSERT_EQ(Set(hive, "fresh", Value::String("yes")), ERROR_SUCCESS);
    EXPECT_EQ(Read(hive, "fresh"), Value::String("yes"));
    EXPECT_EQ(ReadFile(aside[0]), garbage);
    // The new hive is sound, so the later accesses must add no second message.
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(HiveFile, DamageFoundByAChangeIsHandledTheSameWay)
{
    // The header and the key line are good and just the last line is broken, yet the whole file
    // counts as damaged.
    WriteFile(file, "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n\"broken\n");
    Hive hive(file.string());
    // The change itself succeeds: the file is set aside, the update starts from an empty tree and
    // the result is saved.
    ASSERT_EQ(Set(hive, "v", Value::Dword(5)), ERROR_SUCCESS);
    EXPECT_EQ(Damaged().size(), 1u);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(Read(hive, "v"), Value::Dword(5));
}

TEST_F(HiveFile, EachDamagedFileGetsItsOwnName)
{
    Hive hive(file.string());
    for (int i = 0; i < 3; ++i) {
        // Overwrites the good hive that the previous round saved, so each round finds new damage.
        // The rounds follow each other closely, and the names given to the copies must differ even
        // then.
        WriteFile(file, "garbage " + std::to_string(i));
        ASSERT_EQ(Set(hive, "v", Value::Dword(static_cast<DWORD>(i))), ERROR_SUCCESS);
    }
    const auto aside = Damaged();
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> contents;
    for (const auto& p : aside)
        contents.push_back(ReadFile(p));
    // The copies are found in no fixed order, so their contents are sorted before the comparison.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"garbage 0", "garbage 1", "garbage 2"}));
    EXPECT_EQ(reports.size(), 3u);
}

TEST_F(HiveFile, ADamagedFileThatCannotBeMovedAsideIsNeverOverwritten)
{
    // A name so long that the name for the damaged copy is too long for the file system.
    const fs::path longFile = dir / std::string(240, 'u');
    // The name has 240 bytes, within the usual limit of 255 for a Linux file name. Adding
    // ".damaged-" makes 249, which leaves six for the rest.
    WriteFile(longFile, "garbage");
    Hive hive(longFile.string());
    bool empty = false;
    EXPECT_EQ(hive.Read([&](const Tree& tree) {
        empty = tree == Tree();
        return DWORD{ERROR_SUCCESS};
    }),
              ERROR_SUCCESS);
    EXPECT_TRUE(empty);
    // The damaged text is still in place here and is the sole copy, so saving over it would
    // destroy it. Reads go on with an empty tree, but a change is refused.
    EXPECT_EQ(Set(hive, "v", Value::Dword(1)), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(ReadFile(longFile), "garbage");
    // The refused change must not show up in later reads.
    EXPECT_EQ(Read(hive, "v"), std::nullopt);
    ASSERT_EQ(reports.size(), 1u); // said once, not at every access
    EXPECT_NE(reports[0].find("could not be moved aside"), std::string::npos) << reports[0];
}

TEST_F(HiveFile, TheDefaultReporterWritesToStandardError)
{
    // Takes out the reporter that SetUp installed. A null reporter means the default one.
    win32::hive::SetReporter(nullptr);
    WriteFile(file, "garbage");
    Hive hive(file.string());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(hive.Read([](const Tree&) { return DWORD{ERROR_SUCCESS}; }), ERROR_SUCCESS);
    // Ends the capture, so it comes before the check that may print its own message to standard
    // error.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("user.reg.damaged-"), std::string::npos) << err;
}

TEST_F(HiveFile, TheSeamMakesReadsFail)
{
    Hive hive(file.string());
    ASSERT_EQ(Set(hive, "v", Value::String("1")), ERROR_SUCCESS);
    std::vector<std::string> seen;
    // Called with the kind of access and the hive's path, and returning true makes that access
    // fail. It records the paths so the test can see that it was asked.
    win32::hive::SetFaultInjector([&](Access access, const std::string& f) {
        seen.push_back(f);
        return access == Access::Read;
    });
    bool called = false;
    EXPECT_EQ(hive.Read([&](const Tree&) {
        called = true;
        return DWORD{ERROR_SUCCESS};
    }),
              ERROR_REGISTRY_IO_FAILED);
    // On a failed read the callback must not run, as an empty tree would look like a hive without
    // settings.
    EXPECT_FALSE(called);
    // A change has to read first, so it fails too and writes nothing.
    EXPECT_EQ(Set(hive, "v", Value::String("2")), ERROR_REGISTRY_IO_FAILED);
    ASSERT_FALSE(seen.empty());
    // The injector is given the path exactly as the Hive was opened with it.
    EXPECT_EQ(seen[0], file.string());
    win32::hive::SetFaultInjector(nullptr);
    // With the injector gone the old value is still there, so neither failed call touched the
    // file.
    EXPECT_EQ(Read(hive, "v"), Value::String("1"));
}

TEST_F(HiveFile, TheSeamMakesWritesFailAndNothingChanges)
{
    Hive hive(file.string());
    ASSERT_EQ(Set(hive, "v", Value::String("1")), ERROR_SUCCESS);
    const std::string before = ReadFile(file);
    // Lets reads through, so that the update gets as far as saving before it fails.
    win32::hive::SetFaultInjector([](Access access, const std::string&) { return access == Access::Write; });
    EXPECT_EQ(Set(hive, "v", Value::String("2")), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(Read(hive, "v"), Value::String("1")); // reads still work, and show the old value
    EXPECT_EQ(ReadFile(file), before);
    // A change that changes nothing needs no write.
    EXPECT_EQ(Set(hive, "v", Value::String("1")), ERROR_SUCCESS);
    win32::hive::SetFaultInjector(nullptr);
    // An earlier failed write must not block later ones on the same Hive.
    EXPECT_EQ(Set(hive, "v", Value::String("3")), ERROR_SUCCESS);
    EXPECT_EQ(Read(hive, "v"), Value::String("3"));
}

TEST_F(HiveFile, AFolderThatIsMissingFailsWritesAndReadsEmpty)
{
    Hive hive((dir / "missing" / "user.reg").string());
    // A change needs a folder to write in. The folder is not created on the way, as the last check
    // shows.
    EXPECT_EQ(Set(hive, "v", Value::String("1")), ERROR_REGISTRY_IO_FAILED);
    // For a read, a missing folder is treated like a missing file: an empty hive and no error.
    EXPECT_EQ(Read(hive, "v"), std::nullopt);
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(HiveFile, AFolderInPlaceOfTheFileFailsReads)
{
    // Something exists at the path but cannot be read as a file, unlike a missing file, which
    // gives an empty hive.
    fs::create_directory(file);
    Hive hive(file.string());
    EXPECT_EQ(hive.Read([](const Tree&) { return DWORD{ERROR_SUCCESS}; }), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(Set(hive, "v", Value::String("1")), ERROR_REGISTRY_IO_FAILED);
    // The folder stays where it is, and the empty report list shows that a failed read is not
    // treated as damage.
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(reports.empty());
}

} // namespace
