// TRegistry on the user's hive: keys, values, types, the class library's errors and the fault seam.
#include "platform/vcl/Registry.h"
#include "platform/win32/hive.h"

#include "tests/platform/win32/prefix_fixture.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using win32::hive::Access;

// The leading backslash makes the path start at the root key, whatever key is open. CurrentPath
// later reports it without that backslash.
const AnsiString kSettingsKey = "\\Software\\KAVRUM\\Settings";

// Every test works on the file user.reg below the prefix directory that the base fixture provides.
// The helpers switch on read or write faults and show the file's raw text.
class Registry : public kvtest::PrefixTest {
protected:
    void TearDown() override
    {
        // The injector is global, so it outlives a test that stops early at a failed ASSERT. It is
        // cleared here so that the next test does not inherit the faults.
        win32::hive::SetFaultInjector(nullptr);
        kvtest::PrefixTest::TearDown();
    }
    static void FailWrites()
    {
        // The injector is asked per access, and true makes that access fail. The path is ignored,
        // so all writes fail until the injector is set back to nullptr.
        win32::hive::SetFaultInjector(
            [](Access access, const std::string&) { return access == Access::Write; });
    }
    static void FailReads()
    {
        // Only read accesses are refused here, yet TRegistry writes fail under it as well, as
        // TheSeamMakesReadsFail shows.
        win32::hive::SetFaultInjector(
            [](Access access, const std::string&) { return access == Access::Read; });
    }
    // Reads the file from disk, so a test can check what was really stored and not just what a
    // TRegistry object reports.
    std::string HiveText() { return kvtest::ReadText(Prefix() / "user.reg"); }
};

// The message of the ERegistryException that `f` raises, or "<none>".
template <typename F> std::string RaisedMessage(F&& f)
{
    try {
        f();
    } catch (const ERegistryException& e) {
        // The binding compiles only if ERegistryException derives from Exception, and the message
        // is then read through that base.
        const Exception& base = e; // a class-library exception like any other
        return base.Message.str();
    }
    return "<none>";
}

TEST_F(Registry, StartsOnTheCurrentUserWithNoKeyOpen)
{
    TRegistry reg;
    EXPECT_EQ(static_cast<HKEY>(reg.RootKey), HKEY_CURRENT_USER);
    EXPECT_EQ(static_cast<HKEY>(reg.CurrentKey), nullptr);
    EXPECT_EQ(reg.CurrentPath.Get(), "");
}

TEST_F(Registry, OpenKeyFromTheRootOrRelativeToTheCurrentKey)
{
    TRegistry reg;
    // The second argument says whether a missing key may be made. With false the call just returns
    // false, and not even the hive file appears.
    EXPECT_FALSE(reg.OpenKey(kSettingsKey, false));
    EXPECT_EQ(static_cast<HKEY>(reg.CurrentKey), nullptr);
    EXPECT_FALSE(fs::exists(Prefix() / "user.reg"));

    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    EXPECT_NE(static_cast<HKEY>(reg.CurrentKey), nullptr);
    EXPECT_EQ(reg.CurrentPath.Get(), "Software\\KAVRUM\\Settings");

    // A missing key that may not be made leaves the current key as it was.
    EXPECT_FALSE(reg.OpenKey("Missing", false));
    EXPECT_EQ(reg.CurrentPath.Get(), "Software\\KAVRUM\\Settings");

    // One call makes both missing levels, and the path is added to the current key because it has
    // no leading backslash.
    ASSERT_TRUE(reg.OpenKey("Sub\\Deeper", true));
    EXPECT_EQ(reg.CurrentPath.Get(), "Software\\KAVRUM\\Settings\\Sub\\Deeper");
    EXPECT_TRUE(reg.KeyExists("\\Software\\KAVRUM\\Settings\\Sub\\Deeper"));

    // A leading '\' starts from the root again, whatever is open.
    ASSERT_TRUE(reg.OpenKey("\\Software\\KAVRUM", false));
    EXPECT_EQ(reg.CurrentPath.Get(), "Software\\KAVRUM");
    // A lone backslash opens the root itself. The path is then empty, as it is with no key open,
    // so only the non-null CurrentKey tells the two states apart.
    ASSERT_TRUE(reg.OpenKey("\\", false));
    EXPECT_EQ(reg.CurrentPath.Get(), "");
    EXPECT_NE(static_cast<HKEY>(reg.CurrentKey), nullptr);

    reg.CloseKey();
    EXPECT_EQ(static_cast<HKEY>(reg.CurrentKey), nullptr);
    EXPECT_EQ(reg.CurrentPath.Get(), "");
    // With no key open a relative path starts at the root.
    ASSERT_TRUE(reg.OpenKey("software\\kavrum\\SETTINGS", false));
    // Key lookup ignores case, but CurrentPath repeats the caller's spelling and not the stored
    // one.
    EXPECT_EQ(reg.CurrentPath.Get(), "software\\kavrum\\SETTINGS");
}

TEST_F(Registry, SettingTheRootClosesTheKey)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.RootKey = HKEY_CURRENT_USER; // the same root keeps it open
    EXPECT_NE(static_cast<HKEY>(reg.CurrentKey), nullptr);
    // A different root makes the open key meaningless, so handle and path are both reset.
    reg.RootKey = HKEY_CLASSES_ROOT;
    EXPECT_EQ(static_cast<HKEY>(reg.RootKey), HKEY_CLASSES_ROOT);
    EXPECT_EQ(static_cast<HKEY>(reg.CurrentKey), nullptr);
    EXPECT_EQ(reg.CurrentPath.Get(), "");
    // The key was made under the current user. The same path is now looked up below the classes
    // root, where it does not exist.
    EXPECT_FALSE(reg.KeyExists(kSettingsKey));
}

TEST_F(Registry, KeyExistsLooksWithoutMaking)
{
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(kSettingsKey));
    ASSERT_TRUE(reg.CreateKey(kSettingsKey));
    EXPECT_EQ(static_cast<HKEY>(reg.CurrentKey), nullptr); // CreateKey opens nothing
    // With no key open, paths with and without the leading backslash both start at the root, and
    // case does not matter. A missing sibling and a missing child both give false.
    const std::vector<std::pair<AnsiString, bool>> cases = {
        {"\\Software\\KAVRUM\\Settings", true},
        {"\\SOFTWARE\\kavrum\\settings", true},
        {"Software\\KAVRUM", true},
        {"\\Software\\KAVRUM\\Other", false},
        {"\\Software\\KAVRUM\\Settings\\x", false},
    };
    for (const auto& [key, exists] : cases)
        EXPECT_EQ(reg.KeyExists(key), exists) << key.str();
    // With a key open the backslash matters: "Settings" is found below Software\KAVRUM, while
    // "\Settings" is looked for at the root and is not there.
    ASSERT_TRUE(reg.OpenKey("\\Software\\KAVRUM", false));
    EXPECT_TRUE(reg.KeyExists("Settings"));
    EXPECT_FALSE(reg.KeyExists("Other"));
    EXPECT_FALSE(reg.KeyExists("\\Settings"));
}

TEST_F(Registry, CreateKeyRaisesWhenTheKeyCannotBeMade)
{
    TRegistry reg;
    // A line break is not accepted in a key name. The message repeats the path exactly as it was
    // passed, leading backslash included.
    EXPECT_EQ(RaisedMessage([&] { reg.CreateKey("\\Software\\bad\nname"); }),
              "Failed to create key \\Software\\bad\nname");
    FailWrites();
    EXPECT_EQ(RaisedMessage([&] { reg.CreateKey(kSettingsKey); }),
              "Failed to create key \\Software\\KAVRUM\\Settings");
    // On the same failure CreateKey raises but OpenKey only returns false, so callers of OpenKey
    // must look at the result.
    EXPECT_FALSE(reg.OpenKey(kSettingsKey, true));
    // Faults are switched off before looking, so the false below means that the failed attempts
    // stored no key.
    win32::hive::SetFaultInjector(nullptr);
    EXPECT_FALSE(reg.KeyExists(kSettingsKey));
}

TEST_F(Registry, DeleteKeyTakesEverythingBelow)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteString("Recent1", "Z:\\a.j");
    ASSERT_TRUE(reg.OpenKey("\\Software\\KAVRUM\\Other\\Deep", true));
    reg.WriteInteger("n", 1);
    // A neighbour outside the deleted branch, which must survive.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Keep", true));
    reg.CloseKey();

    EXPECT_TRUE(reg.DeleteKey("\\Software\\KAVRUM"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\KAVRUM"));
    EXPECT_FALSE(reg.KeyExists(kSettingsKey));
    EXPECT_TRUE(reg.KeyExists("\\Software\\Keep"));
    // The name must be gone from the file too, not merely hidden from lookups.
    EXPECT_EQ(HiveText().find("KAVRUM"), std::string::npos);
    // Not there (any more): false.
    EXPECT_FALSE(reg.DeleteKey("\\Software\\KAVRUM"));
    // The root cannot be deleted, and neither can an empty path. No key is open at this point, so
    // neither call has a key to name.
    EXPECT_FALSE(reg.DeleteKey("\\"));
    EXPECT_FALSE(reg.DeleteKey(""));

    // Relative to the current key.
    ASSERT_TRUE(reg.OpenKey("\\Software", false));
    // The name is relative to the open Software key and matches "Keep" in spite of the different
    // case.
    EXPECT_TRUE(reg.DeleteKey("keep"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Keep"));
}

TEST_F(Registry, StringsRoundTripAnyText)
{
    // The rows hold what a text file format can easily spoil: quotes, backslashes, line breaks, a
    // NUL, non-ASCII text and bytes that are not valid UTF-8. The NUL row gives its length of 3,
    // since a plain literal would end after the "a".
    const std::vector<std::pair<AnsiString, AnsiString>> cases = {
        {"Jar32.exe", "c:\\jar\\jar32.exe"},
        {"Temp Directory", "c:\\windows\\temp\\"},
        {"Start-up Directory", ""},
        {"", "the default value"},
        {"Quoted \"name\"", "say \"hi\" \\ and \\\\"},
        {"Lines", "one\ntwo\r\nthree"},
        {"NUL inside", AnsiString(std::string("a\0b", 3))},
        {"UTF-8 Ördner", "Z:\\home\\jürgen\\日本語 archive.j"},
        {"High bytes", "\x80\xfe\xff"},
    };
    {
        // The writing object is destroyed at the end of this block, so the values read below must
        // come from the hive and not from state kept in that object.
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
        for (const auto& [name, text] : cases)
            reg.WriteString(name, text);
    }
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, false));
    for (const auto& [name, text] : cases) {
        // Asked separately because ReadString gives "" for a missing value too, so the row with
        // empty text would pass without being stored.
        EXPECT_TRUE(reg.ValueExists(name)) << name.str();
        EXPECT_EQ(reg.ReadString(name), text) << name.str();
        // Value names, like key names, are found in any case.
        EXPECT_EQ(reg.ReadString(name.UpperCase()), text) << name.str();
    }
}

TEST_F(Registry, IntegersAndBooleans)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    // Both ends of the int range and -1 go through the same value name. Each write replaces the
    // one before, so INT_MIN is what stays in the file.
    for (int n : {0, 1, 2, -1, INT_MAX, INT_MIN}) {
        reg.WriteInteger("Start-up Folder", n);
        EXPECT_EQ(reg.ReadInteger("start-up folder"), n);
    }
    reg.WriteInteger("Temp Folder", 10);
    reg.WriteBool("No Dos Box", true);
    reg.WriteBool("Associate", false);
    EXPECT_TRUE(reg.ReadBool("No Dos Box"));
    EXPECT_FALSE(reg.ReadBool("Associate"));
    // Booleans are stored as integers, so true can be read back as 1.
    EXPECT_EQ(reg.ReadInteger("No Dos Box"), 1);
    reg.WriteInteger("Internal Check", 7);
    // Reading goes the other way as well: any nonzero number counts as true, here 7.
    EXPECT_TRUE(reg.ReadBool("Internal Check"));

    const std::string text = HiveText();
    // Numbers are written as eight lower-case hex digits, so 10 appears as 0000000a.
    EXPECT_NE(text.find("\"Temp Folder\"=dword:0000000a\n"), std::string::npos) << text;
    // INT_MIN, the last number of the loop above, has the bit pattern 80000000.
    EXPECT_NE(text.find("\"Start-up Folder\"=dword:80000000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"No Dos Box\"=dword:00000001\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Associate\"=dword:00000000\n"), std::string::npos) << text;
}

TEST_F(Registry, MissingValuesAndWrongTypes)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteInteger("Start-up Directory", 3);
    // A string holding "1" is still a string. The integer and boolean reads below must refuse it
    // and not convert it.
    reg.WriteString("Jar32 Exit", "1");
    reg.WriteString("Long", "not a number at all");

    // A missing string reads as empty without an exception, whereas a missing integer or boolean
    // raises, as the last three cases below show.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    EXPECT_FALSE(reg.ValueExists("Missing"));
    // The message tells two failures apart: "Invalid data type" for a value stored with another
    // type, "Failed to get data" for a value that is not there.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { reg.ReadString("Start-up Directory"); }, "Invalid data type for 'Start-up Directory'"},
        {[&] { reg.ReadInteger("Jar32 Exit"); }, "Invalid data type for 'Jar32 Exit'"},
        {[&] { reg.ReadInteger("Long"); }, "Invalid data type for 'Long'"},
        {[&] { reg.ReadBool("Jar32 Exit"); }, "Invalid data type for 'Jar32 Exit'"},
        {[&] { reg.ReadInteger("Associate"); }, "Failed to get data for 'Associate'"},
        {[&] { reg.ReadBool("No Dos Box"); }, "Failed to get data for 'No Dos Box'"},
        {[&] { reg.ReadInteger(""); }, "Failed to get data for ''"},
    };
    for (const auto& [read, message] : cases)
        EXPECT_EQ(RaisedMessage(read), message);
}

TEST_F(Registry, TheDefaultValueIsTheEmptyName)
{
    TRegistry reg;
    reg.RootKey = HKEY_CLASSES_ROOT;
    ASSERT_TRUE(reg.OpenKey(".j", true));
    EXPECT_FALSE(reg.ValueExists(""));
    EXPECT_EQ(reg.ReadString(""), "");
    // Written through the Win32 call and not through TRegistry, to show that both work on the same
    // store and that its default value is the one with the empty name.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".j", REG_SZ, "Kavrum", 0), ERROR_SUCCESS);
    EXPECT_TRUE(reg.ValueExists(""));
    EXPECT_EQ(reg.ReadString(""), "Kavrum");
    reg.WriteString("", "Other");
    // In the file the default value is spelled @ in place of a quoted name, and the classes root
    // is stored below the user's Software\Classes.
    EXPECT_NE(HiveText().find("[HKEY_CURRENT_USER\\Software\\Classes\\.j]\n@=\"Other\"\n"),
              std::string::npos);
}

TEST_F(Registry, ClassesRootIsTheUsersSoftwareClasses)
{
    {
        TRegistry reg;
        reg.RootKey = HKEY_CLASSES_ROOT;
        ASSERT_TRUE(reg.OpenKey(".j\\ShellNew", true));
        reg.WriteString("NullFile", "");
    }
    TRegistry user;
    ASSERT_TRUE(user.OpenKey("\\Software\\Classes\\.j\\ShellNew", false));
    // An empty string is a value in its own right. ReadString alone could not show this, because
    // it also returns "" for a missing value.
    EXPECT_TRUE(user.ValueExists("NullFile"));
    EXPECT_EQ(user.ReadString("NullFile"), "");
    user.CloseKey();

    TRegistry reg;
    reg.RootKey = HKEY_CLASSES_ROOT;
    // Takes the ShellNew key below it as well. The second call finds nothing and returns false.
    EXPECT_TRUE(reg.DeleteKey(".j"));
    EXPECT_FALSE(reg.DeleteKey(".j"));
    EXPECT_FALSE(reg.DeleteKey("Kavrum"));
    EXPECT_FALSE(user.KeyExists("\\Software\\Classes\\.j"));
    // Only the named branch goes; the parent key stays.
    EXPECT_TRUE(user.KeyExists("\\Software\\Classes"));
}

TEST_F(Registry, DeleteValue)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteString("Recent3", "x");
    // True means that a value was removed, so the second call on the same name returns false.
    EXPECT_TRUE(reg.DeleteValue("RECENT3"));
    EXPECT_FALSE(reg.ValueExists("Recent3"));
    EXPECT_FALSE(reg.DeleteValue("Recent3"));
}

TEST_F(Registry, WithNoKeyOpenWritesRaiseAndReadsFindNothing)
{
    TRegistry reg;
    // Without an open key there is nowhere to store a value. Writes raise, so lost settings cannot
    // pass unnoticed.
    EXPECT_EQ(RaisedMessage([&] { reg.WriteString("Recent1", "x"); }), "Failed to set data for 'Recent1'");
    EXPECT_EQ(RaisedMessage([&] { reg.WriteInteger("Temp Folder", 1); }),
              "Failed to set data for 'Temp Folder'");
    EXPECT_EQ(RaisedMessage([&] { reg.WriteBool("Associate", true); }), "Failed to set data for 'Associate'");
    // Reads treat the lack of a key like a missing value: empty for a string, an exception for an
    // integer.
    EXPECT_EQ(reg.ReadString("Recent1"), "");
    EXPECT_EQ(RaisedMessage([&] { reg.ReadInteger("Temp Folder"); }), "Failed to get data for 'Temp Folder'");
    EXPECT_FALSE(reg.ValueExists("Recent1"));
    EXPECT_FALSE(reg.DeleteValue("Recent1"));
}

TEST_F(Registry, TheSeamMakesWritesFail)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    // Stored before the fault is switched on, so that the test can show it is neither changed nor
    // deleted.
    reg.WriteString("Recent1", "old");
    FailWrites();
    EXPECT_EQ(RaisedMessage([&] { reg.WriteString("Recent1", "new"); }), "Failed to set data for 'Recent1'");
    EXPECT_EQ(RaisedMessage([&] { reg.WriteInteger("Extract Folder", 2); }),
              "Failed to set data for 'Extract Folder'");
    EXPECT_EQ(RaisedMessage([&] { reg.WriteBool("Associate", true); }), "Failed to set data for 'Associate'");
    // Deletes and key creation report the fault by returning false, while the value writes above
    // raise.
    EXPECT_FALSE(reg.DeleteValue("Recent1"));
    EXPECT_FALSE(reg.DeleteKey(kSettingsKey));
    EXPECT_FALSE(reg.OpenKey("\\Software\\KAVRUM\\New", true));
    // Reads still work and show what is stored.
    EXPECT_EQ(reg.ReadString("Recent1"), "old");
    // Opening an existing key needs no write, so it succeeds while writes are failing.
    EXPECT_TRUE(reg.OpenKey(kSettingsKey, false));
    win32::hive::SetFaultInjector(nullptr);
    // Looked at with the fault gone, to show that the failed writes left nothing behind.
    EXPECT_FALSE(reg.ValueExists("Extract Folder"));
    EXPECT_EQ(reg.ReadString("Recent1"), "old");
}

TEST_F(Registry, TheSeamMakesReadsFail)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteString("Recent1", "x");
    reg.WriteInteger("Temp Folder", 0);
    FailReads();
    // A failed read raises even for a string. This differs from a missing value, which gives "",
    // so callers can tell an unreadable hive from an unset one.
    EXPECT_EQ(RaisedMessage([&] { reg.ReadString("Recent1"); }), "Failed to get data for 'Recent1'");
    EXPECT_EQ(RaisedMessage([&] { reg.ReadInteger("Temp Folder"); }), "Failed to get data for 'Temp Folder'");
    // Writing is refused too, although only read access fails. Recent2 must therefore be absent
    // once the fault is removed.
    EXPECT_EQ(RaisedMessage([&] { reg.WriteString("Recent2", "y"); }), "Failed to set data for 'Recent2'");
    EXPECT_FALSE(reg.ValueExists("Recent1"));
    EXPECT_FALSE(reg.KeyExists(kSettingsKey));
    EXPECT_FALSE(reg.OpenKey(kSettingsKey, false));
    // The failed OpenKey left the current key in place, so the reads below work without opening it
    // again.
    EXPECT_EQ(reg.CurrentPath.Get(), "Software\\KAVRUM\\Settings");
    win32::hive::SetFaultInjector(nullptr);
    EXPECT_EQ(reg.ReadString("Recent1"), "x");
    EXPECT_FALSE(reg.ValueExists("Recent2"));
}

TEST_F(Registry, AKeyDeletedWhileOpen)
{
    TRegistry settings;
    ASSERT_TRUE(settings.OpenKey(kSettingsKey, true));
    settings.WriteString("Recent1", "x");
    TRegistry other;
    ASSERT_TRUE(other.DeleteKey("\\Software\\KAVRUM"));
    // The open object does not keep old data. Reads now act as if the value were missing.
    EXPECT_EQ(settings.ReadString("Recent1"), "");
    EXPECT_FALSE(settings.ValueExists("Recent1"));
    // A write does not quietly bring a deleted key back; it raises until the key is opened with
    // creation allowed.
    EXPECT_EQ(RaisedMessage([&] { settings.WriteString("Recent1", "y"); }),
              "Failed to set data for 'Recent1'");
    // Opening it again makes it anew.
    ASSERT_TRUE(settings.OpenKey(kSettingsKey, true));
    settings.WriteString("Recent1", "y");
    EXPECT_EQ(settings.ReadString("Recent1"), "y");
}

TEST_F(Registry, TwoRunningCopiesKeepEachOthersValues)
{
    TRegistry first;
    ASSERT_TRUE(first.OpenKey(kSettingsKey, true));
    first.WriteString("Recent1", "mine");
    // The other copy works on the same file through a hive object of its own.
    win32::hive::Hive otherCopy((Prefix() / "user.reg").string());
    // Update passes the tree to the callback, which changes it and returns a Win32 code. The
    // braces make the lambda return a DWORD.
    ASSERT_EQ(otherCopy.Update([](win32::hive::Tree& tree) {
        tree.Create("HKEY_CURRENT_USER\\Software\\KAVRUM\\Settings")
            ->SetValue("Last Add Folder", win32::hive::Value::String("theirs"));
        return DWORD{ERROR_SUCCESS};
    }),
              ERROR_SUCCESS);
    // This write must build on the file as the other copy left it. Writing back the state seen at
    // the first write would lose "Last Add Folder".
    first.WriteInteger("Temp Folder", 1);
    EXPECT_EQ(first.ReadString("Last Add Folder"), "theirs");
    EXPECT_EQ(first.ReadString("Recent1"), "mine");
    EXPECT_EQ(first.ReadInteger("Temp Folder"), 1);
    const std::string text = HiveText();
    EXPECT_NE(text.find("\"Last Add Folder\"=\"theirs\""), std::string::npos);
    EXPECT_NE(text.find("\"Recent1\"=\"mine\""), std::string::npos);
}

TEST_F(Registry, ADamagedHiveStartsEmpty)
{
    std::vector<std::string> reports;
    // The reporter refers to a local vector, so it is removed again before that vector goes out of
    // scope.
    win32::hive::SetReporter([&](const std::string& m) { reports.push_back(m); });
    fs::create_directories(Prefix());
    kvtest::WriteText(Prefix() / "user.reg", "not a hive\n");
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey(kSettingsKey, false));
    win32::hive::SetReporter(nullptr);
    // One damaged file gives one report.
    ASSERT_EQ(reports.size(), 1u);
    // The end of the set-aside file's name is not fixed, so the directory is searched by prefix.
    // The content must match as well, since the user's old data has to be kept.
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(Prefix()))
        keptAside |= entry.path().filename().string().starts_with("user.reg.damaged-") &&
                     kvtest::ReadText(entry.path()) == "not a hive\n";
    EXPECT_TRUE(keptAside);
    // After the damaged file is moved aside, a new hive can be made and used in the same run.
    ASSERT_TRUE(reg.OpenKey(kSettingsKey, true));
    reg.WriteString("Recent1", "x");
    EXPECT_EQ(reg.ReadString("Recent1"), "x");
}

} // namespace
