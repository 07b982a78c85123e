/*
 * Exercises TStringList and its base TStrings, comparing contents as plain vectors of std::string.
 * The in-memory tests cover editing, index errors, line splitting and lookup; a subclass with its
 * own storage then shows which base operations reach which overrides. The file tests write exact
 * bytes below a temporary root and load them by their Windows names. Where calls are meant to
 * fail, the tests check both the error and that the list kept its items.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/win32/paths.h"

namespace fs = std::filesystem;

namespace {

// Reads through the base class interface, so it works for any TStrings, and copies the items out
// so that a whole list can be compared in one expectation.
std::vector<std::string> Lines(const TStrings& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Count; ++i)
        out.push_back(list[i].str());
    return out;
}

using V = std::vector<std::string>;

TEST(StringList, AddInsertDeleteClear)
{
    TStringList list;
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.Add("d"), 1);
    // From b, d this gives a, b, d; inserting c at 2 then pushes d to 3, and index 4 equals Count,
    // the highest index Insert accepts.
    list.Insert(0, "a");
    list.Insert(2, "c");
    list.Insert(4, "e"); // Count appends
    EXPECT_EQ(Lines(list), (V{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(list.Add(""), 5);
    EXPECT_EQ(list.Count, 6);
    // Index 5 is the empty string just added. Removing it first leaves the lower indexes as they
    // were, so 0 is still "a".
    list.Delete(5);
    list.Delete(0);
    EXPECT_EQ(Lines(list), (V{"b", "c", "d", "e"}));
    list.Clear();
    EXPECT_EQ(list.Count, 0);
    EXPECT_EQ(list.Add("x"), 0);
}

TEST(StringList, IndexedReadAndWrite)
{
    TStringList list;
    list.Add("one");
    list.Add("two");
    EXPECT_EQ(list.Strings[0], "one");
    EXPECT_EQ(list[1], "two");
    // SubString counts from 1, so two characters from position 2 of "two" are "wo".
    EXPECT_EQ(list.Strings[1].SubString(2, 2), "wo"); // members of the value work on a copy
    EXPECT_EQ(list.Strings[0].Length(), 3);

    list.Strings[0] = "ONE";
    list[1] = AnsiString("TWO");
    // Compound assignment has to read the item, append and store the result back; changing only a
    // temporary copy would leave "TWO".
    list.Strings[1] += "!";
    EXPECT_EQ(Lines(list), (V{"ONE", "TWO!"}));

    AnsiString copy = list.Strings[0];
    copy += "x";
    EXPECT_EQ(list[0], "ONE") << "a copy taken into an AnsiString stays apart";

    // Assigning one item to another must copy the text into the list, not merely rebind whatever
    // the index expression returns.
    list.Strings[0] = list.Strings[1];
    EXPECT_EQ(Lines(list), (V{"TWO!", "TWO!"}));

    TStringList* p = &list;
    p->Strings[1] = "last";
    EXPECT_EQ((*p)[1], "last");
    EXPECT_EQ(p->Count, 2);
}

TEST(StringList, OutOfBoundsRaisesTheListError)
{
    TStringList list;
    list.Add("a");
    list.Add("b");
    TStringList empty;
    // With two items, reads, writes and deletes accept 0 to 1, while an insert also accepts 2; so
    // 2 is the first bad index for the former and 3 for an insert. All actions share one list,
    // which works because none of them may change it.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"read at Count", [&] { AnsiString s = list.Strings[2]; }},
        {"read at -1", [&] { AnsiString s = list[-1]; }},
        {"read from an empty list", [&] { AnsiString s = empty.Strings[0]; }},
        {"write at Count", [&] { list.Strings[2] = "x"; }},
        {"write at -1", [&] { list[-1] = "x"; }},
        {"delete at Count", [&] { list.Delete(2); }},
        {"delete at -1", [&] { list.Delete(-1); }},
        {"insert past Count", [&] { list.Insert(3, "x"); }},
        {"insert at -1", [&] { list.Insert(-1, "x"); }},
    };
    for (const auto& [what, action] : cases) {
        // Catching by hand, instead of using EXPECT_THROW, lets the test check the message as well
        // as the type.
        try {
            action();
            ADD_FAILURE() << what << ": no error";
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message, "List index out of bounds") << what;
        }
    }
    EXPECT_EQ(Lines(list), (V{"a", "b"})) << "failed calls change nothing";
    // The class library's handlers catch it as its base exception.
    EXPECT_THROW(AnsiString s = list[5], Exception);
}

TEST(StringList, TextJoinsWithCrLfAndSplitsOnEveryLineEnd)
{
    TStringList list;
    EXPECT_EQ(list.Text, "");
    list.Add("a");
    list.Add("");
    list.Add("c");
    EXPECT_EQ(list.Text, "a\r\n\r\nc\r\n");
    // Every item gets a line end, including the last: 3 characters for "a", 2 for the empty item
    // and 3 for "c".
    EXPECT_EQ(list.Text->Length(), 8);

    // CR LF counts as one line end, and a lone CR or LF as one each, so "\r\r\n" is CR followed by
    // CR LF and gives two empty lines. A final line end closes the last line and does not start
    // another. The case with a NUL passes its length explicitly, since a plain literal would stop
    // at the NUL.
    const struct {
        std::string text;
        V lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}}, // mixed, no final line end
        {"a", {"a"}},
        {"", {}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"\r\r\n", {"", ""}},
        {"\n\r", {"", ""}}, // LF CR is two line ends
        {"a\r\n\r\n", {"a", ""}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}}, // a NUL byte is kept
    };
    for (const auto& c : cases) {
        // The same list is reused, so each assignment must also drop the lines of the case before.
        list.Text = AnsiString(c.text);
        EXPECT_EQ(Lines(list), c.lines) << testing::PrintToString(c.text);
    }
}

TEST(StringList, IndexOfIgnoresAsciiCase)
{
    TStringList list;
    list.Add("C:\\Jar\\A.J");
    list.Add("c:\\jar\\a.j");
    list.Add("Ärger");
    EXPECT_EQ(list.IndexOf("c:\\JAR\\a.j"), 0) << "the first match, ignoring case";
    EXPECT_EQ(list.IndexOf("Ärger"), 2);
    EXPECT_EQ(list.IndexOf("ärger"), -1) << "only ASCII letters fold";
    // Only whole items match; a leading part of one is not enough.
    EXPECT_EQ(list.IndexOf("C:\\Jar"), -1);
    // An empty search text matches nothing until an empty item exists, here at index 3.
    EXPECT_EQ(list.IndexOf(""), -1);
    list.Add("");
    EXPECT_EQ(list.IndexOf(""), 3);
}

// A TStrings that stores elsewhere sees every change through its overrides.
class CountingStrings : public TStrings {
public:
    // Add and the assignment of Text arrive here too, which is how the counter reaches 3 in the
    // test below.
    void Insert(int index, const AnsiString& s) override
    {
        ++inserts;
        items.insert(items.begin() + index, s);
    }
    void Delete(int index) override { items.erase(items.begin() + index); }
    void Clear() override
    {
        ++clears;
        items.clear();
    }
    std::vector<AnsiString> items;
    int inserts = 0, clears = 0, puts = 0;

protected:
    AnsiString Get(int index) const override
    {
        // IndexError must not return, because the element access that follows has no bounds check
        // of its own.
        if (index < 0 || index >= GetCount())
            IndexError(index);
        return items[index];
    }
    void Put(int index, const AnsiString& s) override
    {
        ++puts;
        items[index] = s;
    }
    int GetCount() const override { return static_cast<int>(items.size()); }
};

TEST(StringList, SubclassesStoreThroughTheirOverrides)
{
    CountingStrings s;
    EXPECT_EQ(s.Add("x"), 0);
    // Assigning Text clears once and inserts "a" and "b"; with the earlier Add that makes three
    // inserts.
    s.Text = "a\nb";
    EXPECT_EQ(s.clears, 1);
    EXPECT_EQ(s.inserts, 3);
    s.Strings[1] = "B";
    EXPECT_EQ(s.puts, 1);
    EXPECT_EQ(s.Text, "a\r\nB\r\n");
    // The lookup sees the item as replaced by Put and ignores case, so "b" finds "B".
    EXPECT_EQ(s.IndexOf("b"), 1);
    EXPECT_THROW(AnsiString t = s[2], EStringListError);
}

// ---- LoadFromFile, on real files reached through the Z: drive of a private prefix.

class LoadFromFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // The random suffix keeps test processes that run at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("kv-strings-" + std::to_string(rd()));
        fs::create_directories(root_ / "home");
        setenv("KAVRUM_PREFIX", (root_ / "prefix").c_str(), 1);
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "home/.local/share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "home/.config").c_str(), 1);
        // Comes after the variables are set, so that what is resolved from here on uses the
        // temporary root.
        win32::ResetPrefix();
    }
    void TearDown() override
    {
        win32::ResetPrefix();
        std::error_code ec;
        // The overload with an error code does not throw for a file system error, so a failed
        // clean-up cannot fail the test.
        fs::remove_all(root_, ec);
    }
    // Writes bytes to a file and returns its name in Windows form.
    AnsiString Write(const std::string& name, const std::string& bytes)
    {
        const fs::path p = root_ / name;
        // Binary mode writes the line ends unchanged. The stream is a temporary, destroyed at the
        // end of the statement, so the file is complete and closed before anyone loads it.
        std::ofstream(p, std::ios::binary) << bytes;
        return AnsiString(win32::ToWindowsPath(p.string()));
    }
    fs::path root_;
};

TEST_F(LoadFromFileTest, SplitsOnCrLfCrAndLf)
{
    const struct {
        const char* what;
        std::string bytes;
        V lines;
    } cases[] = {
        {"CRLF", "JAR 1\r\n***\r\n", {"JAR 1", "***"}},
        {"LF", "JAR 1\n***\n", {"JAR 1", "***"}},
        {"CR", "JAR 1\r***\r", {"JAR 1", "***"}},
        {"no final line end", "a\r\nb", {"a", "b"}},
        {"empty file", "", {}},
        {"empty lines kept", "a\n\n\nb\n", {"a", "", "", "b"}},
        {"one line end", "\n", {""}},
        {"blanks kept", "  512  \r\n", {"  512  "}},
        {"UTF-8 kept", "d\xc3\xa9j\xc3\xa0\n", {"d\xc3\xa9j\xc3\xa0"}},
    };
    for (const auto& c : cases) {
        TStringList list;
        // Loading must replace this item, even when the file is empty and yields no lines.
        list.Add("old contents");
        list.LoadFromFile(Write("out.txt", c.bytes));
        EXPECT_EQ(Lines(list), c.lines) << c.what;
    }
}

TEST_F(LoadFromFileTest, LargeFile)
{
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    TStringList list;
    list.LoadFromFile(Write("big.txt", bytes));
    // Stops the test on a wrong count, since reading item 19999 would otherwise raise an unrelated
    // error.
    ASSERT_EQ(list.Count, 20000);
    EXPECT_EQ(list[19999], "line 19999");
}

TEST_F(LoadFromFileTest, FailuresRaiseEFOpenErrorAndKeepTheList)
{
    const AnsiString missing(win32::ToWindowsPath((root_ / "missing.txt").string()));
    const AnsiString folder(win32::ToWindowsPath(root_.string()));
    // Covers a file that does not exist, a path that exists but is a folder, an unmapped drive and
    // a network name.
    const struct {
        AnsiString name;
        const char* reason;
    } cases[] = {
        {missing, "No such file or directory"},
        {folder, "Is a directory"},
        {"Q:\\nowhere\\x.txt", "No such file or directory"}, // a drive that is not mapped
        {"\\\\server\\share\\x.txt", "No such file or directory"},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.Add("kept");
        try {
            list.LoadFromFile(c.name);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EFOpenError& e) {
            // The message carries the name exactly as the caller gave it, in Windows form,
            // followed by the system's reason.
            EXPECT_EQ(e.Message, "Cannot open file \"" + c.name + "\". " + c.reason);
        }
        // The old item survives only if the file is opened and found readable before the list is
        // cleared.
        EXPECT_EQ(Lines(list), V{"kept"});
    }
}

} // namespace
