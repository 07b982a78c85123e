// The Reg* calls on the user's hive in the prefix.
#include "platform/win32/hive.h"
#include "platform/win32/winreg.h"

#include "prefix_fixture.h"

#include <cstring>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kvtest::ReadText;

// Adds access to the stored hive file and two readers to the prefix fixture, so a test can check a
// write both through the Reg* calls and in the text on disk.
class Registry : public kvtest::PrefixTest {
protected:
    void TearDown() override
    {
        // Clears the injector even when a failed ASSERT left the test before its own reset;
        // otherwise the next test would run with injected failures.
        win32::hive::SetFaultInjector(nullptr);
        kvtest::PrefixTest::TearDown();
    }
    fs::path HiveFile() { return Prefix() / "user.reg"; }

    // The value's type and bytes as RegQueryValueExA gives them, or the error code.
    struct Query {
        // When the size query fails, only this field carries information: type is 0 and data is
        // empty.
        LONG code;
        DWORD type;
        std::string data;
    };
    // Asks twice: the first call has no buffer and yields the size, the second fills a buffer of
    // that size. String data keeps its closing NUL, so a stored "x" comes back as two bytes.
    static Query QueryValue(HKEY key, const char* name)
    {
        DWORD size = 0;
        DWORD type = 0;
        LONG code = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
        if (code != ERROR_SUCCESS)
            return {code, 0, {}};
        std::vector<BYTE> buffer(size);
        code = RegQueryValueExA(key, name, nullptr, &type, buffer.data(), &size);
        return {code, type, std::string(buffer.begin(), buffer.begin() + size)};
    }
    // Reads a key's default value as text without its NUL. Failures come back as marker strings,
    // so one EXPECT_EQ can tell a missing key ("<no key>") from a key that has no default value
    // ("<no value>").
    static std::string DefaultOf(HKEY root, const char* sub)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExA(root, sub, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "<no key>";
        const Query q = QueryValue(key, nullptr);
        // Closed before the result is looked at, so the early return below does not leak the
        // handle.
        RegCloseKey(key);
        if (q.code != ERROR_SUCCESS)
            return "<no value>";
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_EQ(q.type, REG_SZ);
        EXPECT_TRUE(!q.data.empty() && q.data.back() == '\0');
        return q.data.substr(0, q.data.size() - 1);
    }
};

TEST_F(Registry, SetValueASetsTheDefaultValueOfANewSubkey)
{
    // The 7 counts the six letters of "Kavrum" plus the NUL. The next call passes 0 for a longer
    // string and its full text is still expected back, so the size does not cut the data.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".j", REG_SZ, "Kavrum", 7), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Kavrum\\Shell\\open\\command", REG_SZ,
                           "\"Z:\\opt\\my apps\\kavrum\" \"%1\"", 0),
              ERROR_SUCCESS);
    EXPECT_EQ(DefaultOf(HKEY_CLASSES_ROOT, ".j"), "Kavrum");
    // Reads with different upper and lower case than the write used; key names must match
    // regardless.
    EXPECT_EQ(DefaultOf(HKEY_CLASSES_ROOT, "kavrum\\shell\\OPEN\\command"),
              "\"Z:\\opt\\my apps\\kavrum\" \"%1\"");
    // Stored as a per-user association.
    EXPECT_EQ(DefaultOf(HKEY_CURRENT_USER, "Software\\Classes\\.j"), "Kavrum");
    const std::string text = ReadText(HiveFile());
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Classes\\.j]\n@=\"Kavrum\"\n"), std::string::npos)
        << text;
    // In the file, quotes and backslashes inside a value are escaped: the stored text "Z:\opt
    // begins as \"Z:\\opt. The key path in the section header above keeps its single backslashes.
    EXPECT_NE(text.find("@=\"\\\"Z:\\\\opt\\\\my apps\\\\kavrum\\\" \\\"%1\\\"\"\n"), std::string::npos)
        << text;
}

TEST_F(Registry, SetValueAOverwritesAndKeepsOtherValues)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ".j\\ShellNew", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // An empty string still has one byte, its NUL, hence the size of 1 and the one-byte result
    // expected at the end.
    ASSERT_EQ(RegSetValueExA(key, "NullFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Sets the parent's default value twice: the second must replace the first, and the value in
    // the ShellNew subkey must survive both.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".j", REG_SZ, "Old", 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".j", REG_SZ, "Kavrum", 7), ERROR_SUCCESS);
    EXPECT_EQ(DefaultOf(HKEY_CLASSES_ROOT, ".j"), "Kavrum");
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".j\\ShellNew", 0, KEY_READ, &key), ERROR_SUCCESS);
    const Query q = QueryValue(key, "NullFile");
    RegCloseKey(key);
    EXPECT_EQ(q.code, ERROR_SUCCESS);
    EXPECT_EQ(q.data, std::string(1, '\0'));
}

TEST_F(Registry, SetValueAOnAnOpenKeyAndWithoutSubkey)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KAVRUM", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // A null subkey and an empty one both mean the key itself, so the second call overwrites
    // "self", while "Sub" goes to a child key.
    EXPECT_EQ(RegSetValueA(key, nullptr, REG_SZ, "self", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueA(key, "", REG_SZ, "self again", 0), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueA(key, "Sub", REG_SZ, "child", 0), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(DefaultOf(HKEY_CURRENT_USER, "Software\\KAVRUM"), "self again");
    EXPECT_EQ(DefaultOf(HKEY_CURRENT_USER, "Software\\KAVRUM\\Sub"), "child");
}

TEST_F(Registry, SetValueARefusesWhatItCannotStore)
{
    // Each call breaks one condition: a type other than REG_SZ, null data, a line break in the key
    // name, and a handle that no open or create call returned.
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".j", REG_DWORD, "1", 2), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".j", REG_SZ, nullptr, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "bad\nname", REG_SZ, "x", 2), ERROR_BADKEY);
    EXPECT_EQ(RegSetValueA(reinterpret_cast<HKEY>(0x4242), ".j", REG_SZ, "x", 2), ERROR_INVALID_HANDLE);
    // The refused calls must not leave an empty .j key behind either.
    EXPECT_EQ(DefaultOf(HKEY_CLASSES_ROOT, ".j"), "<no key>");
}

TEST_F(Registry, SetValueAFailsThroughTheSeamAndWritesNothing)
{
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Kavrum", REG_SZ, "Jar Archive", 0), ERROR_SUCCESS);
    const std::string before = ReadText(HiveFile());
    // The injector returns true for an access that shall fail. Matching only Write leaves reads
    // working.
    win32::hive::SetFaultInjector(
        [](win32::hive::Access access, const std::string&) { return access == win32::hive::Access::Write; });
    // One failing write would create a key and the other would change an existing one; both must
    // leave the old state intact.
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".j", REG_SZ, "Kavrum", 0), ERROR_REGISTRY_IO_FAILED);
    EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Kavrum", REG_SZ, "Other", 0), ERROR_REGISTRY_IO_FAILED);
    win32::hive::SetFaultInjector(nullptr);
    // Compares the file byte for byte, then asks through the API, so a change that failed to reach
    // the disk must not show up in later reads either.
    EXPECT_EQ(ReadText(HiveFile()), before);
    EXPECT_EQ(DefaultOf(HKEY_CLASSES_ROOT, ".j"), "<no key>");
    EXPECT_EQ(DefaultOf(HKEY_CLASSES_ROOT, "Kavrum"), "Jar Archive");
}

TEST_F(Registry, OpenAndCreate)
{
    // Starts as a non-null value so that the check for nullptr below proves that the failed open
    // cleared it.
    HKEY key = reinterpret_cast<HKEY>(0x1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KAVRUM\\Settings", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_FALSE(fs::exists(HiveFile())); // looking creates nothing

    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KAVRUM\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    // The same path in lower case must find the existing key instead of making a second one.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\kavrum\\settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    // Relative to an open key, and the key itself again.
    HKEY again = nullptr;
    EXPECT_EQ(RegOpenKeyExA(key, "", 0, KEY_READ, &again), ERROR_SUCCESS);
    // Each open gives a handle of its own, so closing this one leaves key usable for the lookup
    // that follows.
    EXPECT_NE(again, key);
    EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(key, "Missing", 0, KEY_READ, &again), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A handle is valid for one close; the second is reported as an error.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    // The file keeps the spelling of the call that created the key, although a later call used
    // lower case.
    const std::string text = ReadText(HiveFile());
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\KAVRUM\\Settings]\n"), std::string::npos);
}

TEST_F(Registry, TheRootsOpenEvenWhenEmpty)
{
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
        HKEY key = nullptr;
        // A null subkey opens the root itself, with nothing stored beneath it beforehand.
        ASSERT_EQ(RegOpenKeyExA(root, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
        EXPECT_EQ(QueryValue(key, "nothing").code, ERROR_FILE_NOT_FOUND);
        // A value on the opened classes root brings HKEY_CURRENT_USER\Software\Classes into being.
        const DWORD one = 1;
        EXPECT_EQ(RegSetValueExA(key, "probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    HKEY classes = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Classes", 0, KEY_READ, &classes), ERROR_SUCCESS);
    const Query q = QueryValue(classes, "probe");
    RegCloseKey(classes);
    EXPECT_EQ(q.type, REG_DWORD);
    // The number 1 as four bytes, lowest first. The explicit length is needed because the string
    // would otherwise end at the first zero byte.
    EXPECT_EQ(q.data, std::string("\x01\x00\x00\x00", 4));
}

TEST_F(Registry, QueryValueGivesTypeSizeAndData)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KAVRUM\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Seven characters, among them a quote, a backslash and a line break, which have to survive
    // storage in a text file. The size of 8 passed below includes the NUL from c_str().
    const std::string text("a\"b\\c\nd", 7);
    ASSERT_EQ(RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), 8),
              ERROR_SUCCESS);
    const DWORD ten = 10;
    ASSERT_EQ(RegSetValueExA(key, "Temp Folder", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ten), 4),
              ERROR_SUCCESS);
    // A REG_DWORD needs four bytes, so two are refused; the lookup of "Bad" further down confirms
    // that nothing was stored.
    EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ten), 2),
              ERROR_INVALID_PARAMETER);
    // A string given without its NUL is stored the same.
    ASSERT_EQ(RegSetValueExA(key, "NoNul", 0, REG_SZ, reinterpret_cast<const BYTE*>("xyz"), 3),
              ERROR_SUCCESS);

    // Value names, like key names, are found regardless of case: "text" finds "Text".
    Query q = QueryValue(key, "text");
    EXPECT_EQ(q.code, ERROR_SUCCESS);
    EXPECT_EQ(q.type, REG_SZ);
    EXPECT_EQ(q.data, text + '\0');
    q = QueryValue(key, "TEMP FOLDER");
    EXPECT_EQ(q.type, REG_DWORD);
    EXPECT_EQ(q.data, std::string("\x0a\0\0\0", 4));
    // Three bytes went in and four come out, because the missing NUL is added.
    EXPECT_EQ(QueryValue(key, "NoNul").data, std::string("xyz\0", 4));
    EXPECT_EQ(QueryValue(key, "Missing").code, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(QueryValue(key, "Bad").code, ERROR_FILE_NOT_FOUND);

    BYTE small[3];
    DWORD size = sizeof small;
    DWORD type = 0;
    // The buffer has 3 bytes and the value needs 8. The call fails but sets size to 8, which tells
    // the caller how much to allocate.
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 8u);
    // A buffer without a size pointer is an error, since the call cannot know how much fits.
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, small, nullptr), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(Registry, AKeyDeletedWhileOpenIsGone)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KAVRUM\\Settings", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Removes the parent while key still refers to the Settings key below it.
    ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\KAVRUM"), ERROR_SUCCESS);
    const DWORD one = 1;
    // Writing, reading and creating a subkey through the stale handle must all report the
    // deletion.
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueA(key, "Sub", REG_SZ, "x", 0), ERROR_KEY_DELETED);
    EXPECT_EQ(QueryValue(key, "v").code, ERROR_KEY_DELETED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              ERROR_KEY_DELETED);
    RegCloseKey(key);
    // Shows that none of the failed calls above brought the deleted path back.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KAVRUM", 0, KEY_READ, &sub), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, DeleteTreeAndDeleteValue)
{
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Kavrum\\DefaultIcon", REG_SZ, "k,0", 0), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Kavrum\\Shell\\open\\command", REG_SZ, "k", 0), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, ".zip", REG_SZ, "other", 0), ERROR_SUCCESS);
    // Takes the key with everything below it, found regardless of case; the neighbouring .zip key
    // must stay.
    EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "KAVRUM"), ERROR_SUCCESS);
    EXPECT_EQ(DefaultOf(HKEY_CLASSES_ROOT, "Kavrum\\DefaultIcon"), "<no key>");
    EXPECT_EQ(DefaultOf(HKEY_CLASSES_ROOT, ".zip"), "other");
    // Deleting a tree that is already gone is an error, not a silent success.
    EXPECT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "Kavrum"), ERROR_FILE_NOT_FOUND);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, ".zip", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    // Null and the empty name both mean the default value, so the second call finds nothing left
    // to delete.
    EXPECT_EQ(RegDeleteValueA(key, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, ""), ERROR_FILE_NOT_FOUND);
    // Creates two levels, a and b below it, so the tree deletion has something nested to remove.
    ASSERT_EQ(RegSetValueA(key, "a\\b", REG_SZ, "x", 0), ERROR_SUCCESS);
    // Without a subkey only what lies below goes; the key stays.
    EXPECT_EQ(RegDeleteTreeA(key, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(DefaultOf(HKEY_CLASSES_ROOT, ".zip\\a"), "<no key>");
    // "<no value>" rather than "<no key>" shows that .zip itself survived, without the default
    // value deleted earlier.
    EXPECT_EQ(DefaultOf(HKEY_CLASSES_ROOT, ".zip"), "<no value>");
}

TEST_F(Registry, TheSeamMakesReadsFail)
{
    // Stored before the injector is set, so the failures below cannot be mistaken for a missing
    // key.
    ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\KAVRUM", REG_SZ, "x", 0), ERROR_SUCCESS);
    win32::hive::SetFaultInjector(
        [](win32::hive::Access access, const std::string&) { return access == win32::hive::Access::Read; });
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KAVRUM", 0, KEY_READ, &key),
              ERROR_REGISTRY_IO_FAILED);
    // The predefined root serves as a handle without being opened, so this reaches the query
    // itself and not a failed open.
    EXPECT_EQ(QueryValue(HKEY_CURRENT_USER, "x").code, ERROR_REGISTRY_IO_FAILED);
    win32::hive::SetFaultInjector(nullptr);
    // Once the injector is gone the value reads normally, so the failed reads left no lasting
    // damage.
    EXPECT_EQ(DefaultOf(HKEY_CURRENT_USER, "Software\\KAVRUM"), "x");
}

TEST_F(Registry, TheHiveFollowsThePrefix)
{
    ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\KAVRUM", REG_SZ, "first", 0), ERROR_SUCCESS);
    const fs::path other = root / "other-prefix";
    ::setenv("KAVRUM_PREFIX", other.c_str(), 1);
    // Comes after setenv, so that the prefix is worked out anew from the changed variable.
    win32::ResetPrefix();
    // The new prefix has no hive yet, so a value still visible here would be left over from the
    // old one.
    EXPECT_EQ(DefaultOf(HKEY_CURRENT_USER, "Software\\KAVRUM"), "<no key>");
    ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\KAVRUM", REG_SZ, "second", 0), ERROR_SUCCESS);
    EXPECT_TRUE(fs::exists(other / "user.reg"));
    // The first hive must keep its own value after the switch and the second write.
    EXPECT_NE(ReadText(prefix / "user.reg").find("first"), std::string::npos);
}

} // namespace
