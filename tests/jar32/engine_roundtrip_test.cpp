// Adding and extracting: trees come back byte for byte with their times; names as the listing
// gives them; the add rules (-f, -u, -n, -q, -x, -jf, -r); moves; deletes; volumes.
#include <functional>
#include <map>
#include <set>

#include <cstring>

#include "engine_fixture.h"
#include "jar32/crypto.h"
#include "jar32/internal.h"
#include "jar32/writer.h"
#include "listing_parser.h"
#include "platform/win32/jarfs.h"

namespace jar32test {
namespace {

using jar32::Command;

// What the round trip must keep of one entry; data stays empty for a folder.
struct Node {
    bool folder;
    std::string data;
    stdfs::file_time_type time;
};

// Keys are paths relative to top, so trees in different places can be compared. The top folder
// itself is not an entry, so its time is not part of the comparison.
std::map<std::string, Node> Snapshot(const stdfs::path& top)
{
    std::map<std::string, Node> nodes;
    for (const auto& e : stdfs::recursive_directory_iterator(top)) {
        std::string rel = stdfs::relative(e.path(), top).string();
        std::string data;
        if (e.is_regular_file()) {
            std::ifstream f(e.path(), std::ios::binary);
            data.assign(std::istreambuf_iterator<char>(f), {});
        }
        nodes[rel] = Node{e.is_directory(), data, stdfs::last_write_time(e.path())};
    }
    return nodes;
}

// Runs commands against one archive. It lies in root, outside the current folder, so that "*" does
// not meet it; a test that wants it among the sources changes the archive field.
class RoundTrip : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        jar32::crypto::SetKdfLimitsForTesting(1, 8 * 1024);
        archive = root / "t.j";
    }
    // The tweak runs last and can override anything set before it, such as assumeYes. It is a
    // plain function pointer, so a lambda passed here cannot capture; tests that need local values
    // in the options build them with Opts and call Run.
    Result Do(Command c, std::vector<std::string> names, void (*tweak)(jar32::Options&) = nullptr)
    {
        auto o = Opts(c, archive, std::move(names));
        if (c == Command::Extract || c == Command::ExtractFlat)
            o.outputDir = Win(root / "out");
        if (tweak)
            tweak(o);
        return Run(o);
    }
    // Lists without a password, so it suits open archives and protected ones whose names are not
    // hidden.
    std::vector<std::string> Members()
    {
        Result r = Run(Opts(Command::List, archive));
        EXPECT_EQ(r.code, 0) << r.err;
        Parsed p = ParseListing(Lines(r.out));
        EXPECT_TRUE(p.ok) << p.error;
        std::vector<std::string> names;
        // Drops the root's backslash: "\" and "a.txt" give "a.txt", while "docs\" and "a.txt" give
        // "docs\a.txt".
        for (const Row& row : p.rows)
            names.push_back(row.folder == "\\" ? row.name : row.folder + row.name);
        // Sorted, so callers compare which members there are and not their order. The order is by
        // bytes, and expected lists must follow it.
        std::sort(names.begin(), names.end());
        return names;
    }
    stdfs::path archive;
};

TEST_F(RoundTrip, TreeComesBackByteForByteWithTimes)
{
    Write("tree/empty.txt", "");
    // No file leads to these folders, so they come back only if folders are stored as entries of
    // their own.
    stdfs::create_directories("tree/empty folder/inner empty");
    Write("tree/with blanks/a b  c.txt", "blanks");
    Write("tree/Grüße/日本語.txt", "non-ASCII");
    // On Linux the colon, the backslash and the others are ordinary characters of one file name;
    // they must return as the same single name, not as a folder.
    Write("tree/odd/a:b*c?d\"e<f>g|h\\i.txt", "escaped");
    Write("tree/big/noise.bin", Noise(9u << 20, 1)); // spans blocks
    Write("tree/big/text.txt", std::string(5u << 20, 't'));
    // File i ends in i letters x, so each one differs in content, and members swapped or cut at
    // the wrong place show up.
    for (int i = 0; i < 300; ++i)
        Write("tree/many/f" + std::to_string(i) + ".txt", "file " + std::to_string(i) + std::string(i, 'x'));
    // Times with nanoseconds, in the past, on files and folders.
    auto t0 =
        stdfs::file_time_type::clock::now() - std::chrono::hours(50) + std::chrono::nanoseconds(123456789);
    // Each entry gets t0 plus as many seconds as its path has characters, so times differ over the
    // tree. This comes after all the writes, because creating an entry changes its folder's time.
    for (const auto& e : stdfs::recursive_directory_iterator("tree"))
        stdfs::last_write_time(e.path(), t0 + std::chrono::seconds(e.path().string().size()));
    stdfs::last_write_time("tree", t0);
    auto before = Snapshot("tree");

    Result add = Do(Command::Add, {"tree\\*"}, [](jar32::Options& o) { o.recurse = true; });
    ASSERT_EQ(add.code, 0) << add.err;
    Result x = Do(Command::Extract, {"*"});
    ASSERT_EQ(x.code, 0) << x.err;
    auto after = Snapshot(root / "out" / "tree");
    // With equal counts, looking up every old name below also proves that nothing extra was
    // extracted.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, node] : before) {
        ASSERT_TRUE(after.count(name)) << name;
        EXPECT_EQ(after[name].folder, node.folder) << name;
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
        EXPECT_TRUE(after[name].data == node.data) << name;
        // Holds for folders too, so extraction has to set a folder's time after it has filled the
        // folder.
        EXPECT_EQ(after[name].time, node.time) << name;
    }
    Result t = Do(Command::Test, {});
    EXPECT_EQ(t.code, 0) << t.err;
    EXPECT_NE(t.out.find("No errors detected"), std::string::npos);
}

TEST_F(RoundTrip, NamesAsTheListingGivesThem)
{
    Write("a.txt", "root a");
    Write("docs/a.txt", "docs a");
    Write("docs/b.md", "docs b");
    Write("c.md", "root c");
    ASSERT_EQ(Do(Command::Add, {"a.txt", "c.md", "docs\\*"}).code, 0);
    EXPECT_EQ(Members(), (std::vector<std::string>{"a.txt", "c.md", "docs\\a.txt", "docs\\b.md"}));

    // Pairs the names given to extract, in Windows form, with the files expected below out, in
    // Linux form.
    struct Case {
        std::vector<std::string> names;
        std::set<std::string> expected;
    };
    // A leading backslash ties a name to the archive's root, a folder ties it to that folder, and
    // a bare pattern matches at any depth: "*.md" takes c.md and docs/b.md, "\*.md" only c.md.
    const Case cases[] = {
        {{"\\a.txt"}, {"a.txt"}},
        {{"docs\\a.txt"}, {"docs/a.txt"}},
        {{"*.md"}, {"c.md", "docs/b.md"}},
        {{"\\*.md"}, {"c.md"}},
        {{"docs\\*"}, {"docs/a.txt", "docs/b.md"}},
        {{"*"}, {"a.txt", "c.md", "docs/a.txt", "docs/b.md"}},
        {{"\\a.txt", "docs\\b.md"}, {"a.txt", "docs/b.md"}},
    };
    for (const Case& c : cases) {
        // Clears what the last case extracted, which would otherwise be counted for this one.
        stdfs::remove_all(root / "out");
        Result r = Do(Command::Extract, c.names);
        EXPECT_EQ(r.code, 0) << r.err;
        std::set<std::string> got;
        for (const auto& e : stdfs::recursive_directory_iterator(root / "out"))
            if (e.is_regular_file())
                got.insert(stdfs::relative(e.path(), root / "out").string());
        EXPECT_EQ(got, c.expected) << c.names[0];
    }
    // Relies on the last case having extracted this file.
    EXPECT_EQ(Read(root / "out/docs/b.md"), "docs b");

    // e drops the folders; a name matching nothing is a warning.
    stdfs::remove_all(root / "out");
    Result e = Do(Command::ExtractFlat, {"docs\\b.md"});
    EXPECT_EQ(e.code, 0) << e.err;
    EXPECT_EQ(Read(root / "out/b.md"), "docs b");
    Result none = Do(Command::Extract, {"nothing.here"});
    EXPECT_EQ(none.code, jar32::Warning);
    // The warning must name the pattern that found nothing.
    EXPECT_NE(none.err.find("nothing.here"), std::string::npos);
}

TEST_F(RoundTrip, ExtractAsksBeforeOverwriting)
{
    Write("a.txt", "archived");
    ASSERT_EQ(Do(Command::Add, {"a.txt"}).code, 0);
    Write(root / "out/a.txt", "mine");
    // No answers are set yet, so the console says no: one question, a warning, and the file stays
    // as it was.
    Result no = Do(Command::Extract, {"*"}, [](jar32::Options& o) { o.assumeYes = false; });
    EXPECT_EQ(no.code, jar32::Warning);
    EXPECT_EQ(lastQuestions.size(), 1u);
    EXPECT_EQ(Read(root / "out/a.txt"), "mine");
    answers = {true};
    Result yes = Do(Command::Extract, {"*"}, [](jar32::Options& o) { o.assumeYes = false; });
    EXPECT_EQ(yes.code, 0) << yes.err;
    EXPECT_EQ(Read(root / "out/a.txt"), "archived");
}

TEST_F(RoundTrip, ExistingFilesKeptOrReplacedAsTheSwitchSays)
{
    Write("a.txt", "archived a");
    Write("docs/b.txt", "archived b");
    ASSERT_EQ(Do(Command::Add, {"a.txt", "docs\\*"}).code, 0);
    auto mine = [this] {
        stdfs::remove_all(root / "out");
        Write(root / "out/a.txt", "mine");
    };

    // -jk keeps every file there, with -y too and without it, and asks nothing.
    using Tweak = void (*)(jar32::Options&);
    for (Tweak keep : {Tweak([](jar32::Options& o) { o.existing = jar32::ExistingFiles::Keep; }),
                       Tweak([](jar32::Options& o) {
                           o.existing = jar32::ExistingFiles::Keep;
                           o.assumeYes = false;
                       })}) {
        mine();
        Result kept = Do(Command::Extract, {"*"}, keep);
        EXPECT_EQ(kept.code, jar32::Warning) << kept.err;
        EXPECT_TRUE(lastQuestions.empty());
        EXPECT_EQ(Read(root / "out/a.txt"), "mine");
        EXPECT_EQ(Read(root / "out/docs/b.txt"), "archived b") << "the new file is written";
        EXPECT_NE(kept.out.find("Kept       a.txt"), std::string::npos) << kept.out;
    }
    // e as well.
    mine();
    Result flat =
        Do(Command::ExtractFlat, {"*"}, [](jar32::Options& o) { o.existing = jar32::ExistingFiles::Keep; });
    EXPECT_EQ(flat.code, jar32::Warning);
    EXPECT_EQ(Read(root / "out/a.txt"), "mine");
    EXPECT_EQ(Read(root / "out/b.txt"), "archived b");

    // -jo replaces without a question, also with no -y and nobody to answer.
    mine();
    Result replaced = Do(Command::Extract, {"*"}, [](jar32::Options& o) {
        o.existing = jar32::ExistingFiles::Replace;
        o.assumeYes = false;
    });
    EXPECT_EQ(replaced.code, 0) << replaced.err;
    EXPECT_TRUE(lastQuestions.empty());
    EXPECT_EQ(Read(root / "out/a.txt"), "archived a");

    // Nothing there: -jk writes everything and says all is well.
    stdfs::remove_all(root / "out");
    Result fresh =
        Do(Command::Extract, {"*"}, [](jar32::Options& o) { o.existing = jar32::ExistingFiles::Keep; });
    EXPECT_EQ(fresh.code, 0) << fresh.err;
    EXPECT_EQ(Read(root / "out/a.txt"), "archived a");
}

TEST_F(RoundTrip, ARootFileDoesNotTakeTheFolderOfItsName)
{
    // The root file "docs" and the folder "docs\", added from two places.
    Write(root / "one/docs", "the file");
    Write(root / "two/docs/a.txt", "in the folder");
    Write(root / "two/docs/b.txt", "also in it");
    stdfs::current_path(root / "one");
    ASSERT_EQ(Do(Command::Add, {"docs"}).code, 0);
    stdfs::current_path(root / "two");
    ASSERT_EQ(Do(Command::Add, {"docs\\*"}).code, 0);
    ASSERT_EQ(Members(), (std::vector<std::string>{"docs", "docs\\a.txt", "docs\\b.txt"}));

    struct Case {
        std::string name;
        Command command;
        std::set<std::string> files;
    };
    const Case cases[] = {
        {"\\docs", Command::Extract, {"docs"}},
        {"docs", Command::Extract, {"docs"}},
        {"docs", Command::ExtractFlat, {"docs"}},
        {"docs\\", Command::Extract, {"docs/a.txt", "docs/b.txt"}},
        {"docs\\a.txt", Command::Extract, {"docs/a.txt"}},
    };
    for (const Case& c : cases) {
        stdfs::remove_all(root / "out");
        Result r = Do(c.command, {c.name});
        EXPECT_EQ(r.code, 0) << c.name << ": " << r.err;
        std::set<std::string> got;
        for (const auto& e : stdfs::recursive_directory_iterator(root / "out"))
            if (e.is_regular_file())
                got.insert(stdfs::relative(e.path(), root / "out").string());
        EXPECT_EQ(got, c.files) << c.name;
    }
    EXPECT_EQ(Read(root / "out/docs/a.txt"), "in the folder");

    Result d = Do(Command::Delete, {"\\docs"});
    ASSERT_EQ(d.code, 0) << d.err;
    EXPECT_EQ(Members(), (std::vector<std::string>{"docs\\a.txt", "docs\\b.txt"}));
}

TEST_F(RoundTrip, ExactNamesKeepTheirCase)
{
    Write("a.txt", "lower");
    Write("A.txt", "upper");
    ASSERT_EQ(Do(Command::Add, {"a.txt", "A.txt"}).code, 0);
    ASSERT_EQ(Members(), (std::vector<std::string>{"A.txt", "a.txt"}));

    Result x = Do(Command::Extract, {"\\A.txt"});
    EXPECT_EQ(x.code, 0) << x.err;
    EXPECT_EQ(Read(root / "out/A.txt"), "upper");
    EXPECT_FALSE(stdfs::exists(root / "out/a.txt"));
    // A name in neither case matches nothing: exit 1, nothing written.
    stdfs::remove_all(root / "out");
    Result none = Do(Command::Extract, {"\\a.TXT"});
    EXPECT_EQ(none.code, jar32::Warning);
    EXPECT_NE(none.err.find("a.TXT"), std::string::npos) << none.err;
    EXPECT_TRUE(stdfs::is_empty(root / "out"));

    ASSERT_EQ(Do(Command::Delete, {"\\a.txt"}).code, 0);
    EXPECT_EQ(Members(), std::vector<std::string>{"A.txt"});
}

TEST_F(RoundTrip, ANameThatMatchesNothingWritesNothing)
{
    Write("a.txt", "a");
    ASSERT_EQ(Do(Command::Add, {"a.txt"}).code, 0);
    for (Command c : {Command::Extract, Command::ExtractFlat}) {
        stdfs::remove_all(root / "out");
        Result r = Do(c, {"\\missing.txt"});
        EXPECT_EQ(r.code, jar32::Warning);
        EXPECT_NE(r.err.find("No member matches \\missing.txt"), std::string::npos) << r.err;
        EXPECT_TRUE(stdfs::is_empty(root / "out"));
    }
    Result d = Do(Command::Delete, {"\\missing.txt"});
    EXPECT_EQ(d.code, jar32::Warning) << d.err;
    EXPECT_EQ(Members(), std::vector<std::string>{"a.txt"});
}

TEST_F(RoundTrip, DeleteKeepsTheRestAndEmptiesCleanly)
{
    // Each file has its own letter and length, f5.txt being 1005 times f, so a mix-up between
    // members would be seen.
    for (int i = 0; i < 20; ++i)
        Write("f" + std::to_string(i) + ".txt", std::string(1000 + i, char('a' + i)));
    Write("big.bin", Noise(6u << 20, 2));
    ASSERT_EQ(Do(Command::Add, {"*"}).code, 0);
    // The question mark stands for exactly one character: f10 to f19 go and f1.txt stays. Of 21
    // members 11 are deleted, which leaves 10.
    Result d = Do(Command::Delete, {"\\f3.txt", "f1?.txt"});
    ASSERT_EQ(d.code, 0) << d.err;
    auto left = Members();
    EXPECT_EQ(left.size(), 10u); // f0..f9 and big.bin, without f3
    EXPECT_EQ(std::count(left.begin(), left.end(), "f3.txt"), 0);
    EXPECT_EQ(Do(Command::Test, {}).code, 0);
    // These two lay in the archive beside deleted members, so their exact bytes show that the rest
    // survived the change.
    Result x = Do(Command::Extract, {"f5.txt", "big.bin"});
    EXPECT_EQ(x.code, 0) << x.err;
    EXPECT_EQ(Read(root / "out/f5.txt"), std::string(1005, 'f'));
    EXPECT_TRUE(Read(root / "out/big.bin") == Noise(6u << 20, 2));

    // The emptied archive must still list, test and take new files.
    ASSERT_EQ(Do(Command::Delete, {"*"}).code, 0);
    Result l = Run(Opts(Command::List, archive));
    ASSERT_EQ(l.code, 0) << l.err;
    EXPECT_TRUE(ParseListing(Lines(l.out)).empty);
    EXPECT_EQ(Do(Command::Test, {}).code, 0);
    Result again = Do(Command::Add, {"f0.txt"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(Members(), std::vector<std::string>{"f0.txt"});
}

TEST_F(RoundTrip, FreshenAndUpdateRules)
{
    Write("old.txt", "old");
    Write("same.txt", "same");
    // Writing a file sets its time to now, so SetTime has to follow each Write.
    SetTime("old.txt", 1000);
    SetTime("same.txt", 1000);
    ASSERT_EQ(Do(Command::Add, {"old.txt", "same.txt"}).code, 0);
    Write("old.txt", "newer");
    SetTime("old.txt", 10);
    Write("same.txt", "older but different");
    // Now 5000 seconds old against 1000 in the archive: the content differs, but the file is
    // older, so the default rule must leave the member alone.
    SetTime("same.txt", 5000);
    Write("new.txt", "new");

    // f: only what is in the archive, only when the file is newer (default, -f1).
    ASSERT_EQ(Do(Command::Freshen, {"*.txt"}).code, 0);
    // new.txt matches the pattern but is not in the archive, so freshening passes it by.
    EXPECT_EQ(Members(), (std::vector<std::string>{"old.txt", "same.txt"}));
    Do(Command::Extract, {"*"});
    EXPECT_EQ(Read(root / "out/old.txt"), "newer");
    EXPECT_EQ(Read(root / "out/same.txt"), "same");
    // -f2: any difference.
    ASSERT_EQ(
        Do(Command::Freshen, {"*.txt"}, [](jar32::Options& o) { o.freshen = jar32::ReplaceRule::Different; })
            .code,
        0);
    // Without this a file left by the earlier extraction could pass for the new one.
    stdfs::remove_all(root / "out");
    Do(Command::Extract, {"*"});
    EXPECT_EQ(Read(root / "out/same.txt"), "older but different");
    // u adds new files; -n adds only new ones and replaces nothing.
    Write("old.txt", "newest");
    Write("another.txt", "another");
    ASSERT_EQ(Do(Command::Update, {"new.txt"}).code, 0);
    // old.txt was just rewritten and is newer than its member, yet onlyNew must not replace it;
    // the last check still finds "newer".
    ASSERT_EQ(Do(Command::Update, {"*.txt"}, [](jar32::Options& o) { o.onlyNew = true; }).code, 0);
    EXPECT_EQ(Members(), (std::vector<std::string>{"another.txt", "new.txt", "old.txt", "same.txt"}));
    stdfs::remove_all(root / "out");
    Do(Command::Extract, {"old.txt"});
    EXPECT_EQ(Read(root / "out/old.txt"), "newer");
}

TEST_F(RoundTrip, QueryEachFileAsksAndHonoursNo)
{
    Write("a.txt", "a");
    Write("b.txt", "b");
    // The yes goes to the first file and the no to the second. Declining one gives a warning, and
    // the other is still added.
    answers = {true, false};
    Result r = Do(Command::Add, {"a.txt", "b.txt"}, [](jar32::Options& o) {
        o.assumeYes = false;
        o.queryEach = true;
    });
    EXPECT_EQ(r.code, jar32::Warning);
    EXPECT_EQ(lastQuestions.size(), 2u);
    EXPECT_EQ(Members(), std::vector<std::string>{"a.txt"});
}

TEST_F(RoundTrip, MoveRemovesSourcesOnlyAfterwards)
{
    Write("mv/a.txt", "a");
    Write("mv/sub/b.txt", "b");
    Result r = Do(Command::Move, {"mv\\*"}, [](jar32::Options& o) { o.recurse = true; });
    ASSERT_EQ(r.code, 0) << r.err;
    // The move takes the emptied folders as well, here mv/sub and mv itself.
    EXPECT_FALSE(stdfs::exists("mv"));
    EXPECT_EQ(Members(), (std::vector<std::string>{"mv\\a.txt", "mv\\sub\\b.txt"}));
    // A failed move (the archive is locked) removes nothing.
    Write("keep.txt", "k");
    ASSERT_EQ(Do(Command::Add, {"keep.txt"}, [](jar32::Options& o) { o.lockArchive = true; }).code, 0);
    Write("mv2.txt", "m");
    EXPECT_EQ(Do(Command::Move, {"mv2.txt"}).code, jar32::FatalError);
    EXPECT_TRUE(stdfs::exists("mv2.txt"));
}

// "X:name" is relative to the drive's current folder (the current folder on its own drive, else
// the drive's root). The member never keeps the drive, which extraction would refuse: m would
// have removed a file that could not come back.
TEST_F(RoundTrip, NamesWithADriveAreStoredWithoutIt)
{
    struct Case {
        std::string given;
        stdfs::path file; // the file it names
        std::string member;
        bool fullPaths = false;
    };
    const stdfs::path driveC = root / "prefix" / "drive_c";
    std::string full = Win(root / "src" / "jf.txt").substr(3); // without "Z:\"
    const std::vector<Case> cases = {
        {"Z:foo.txt", root / "src" / "foo.txt", "foo.txt"},
        {"z:sub\\bar.txt", root / "src" / "sub" / "bar.txt", "bar.txt"},
        {"Z:*.md", root / "src" / "x.md", "x.md"},
        {"C:cfoo.txt", driveC / "cfoo.txt", "cfoo.txt"},
        {"Z:jf.txt", root / "src" / "jf.txt", full, true},
    };
    for (const Case& c : cases) {
        stdfs::remove(archive);
        Write(c.file, "data of " + c.given);
        Result r = Do(Command::Move, {c.given},
                      c.fullPaths ? +[](jar32::Options& o) { o.fullPaths = true; } : nullptr);
        ASSERT_EQ(r.code, 0) << c.given << ": " << r.err;
        EXPECT_EQ(Members(), std::vector<std::string>{c.member}) << c.given;
        EXPECT_FALSE(stdfs::exists(c.file)) << c.given;
        stdfs::remove_all(root / "out");
        Result x = Do(Command::Extract, {"*"});
        ASSERT_EQ(x.code, 0) << c.given << ": " << x.err;
        std::string back = c.member;
        std::replace(back.begin(), back.end(), '\\', '/');
        EXPECT_EQ(Read(root / "out" / back), "data of " + c.given) << c.given;
    }
}

// A console that does something to the first file packed as soon as the next one is announced
// (the first one read by then), as another program could.
class TouchesTheFirstPacked : public ScriptedConsole {
public:
    explicit TouchesTheFirstPacked(std::function<void(const std::string&)> touch) : touch_(std::move(touch))
    {
    }
    void Out(const std::string& text) override
    {
        ScriptedConsole::Out(text);
        const std::string adding = "Adding     ";
        if (text.rfind(adding, 0) != 0)
            return;
        std::string name = text.substr(adding.size(), text.size() - adding.size() - 1);
        if (first.empty()) {
            first = name;
        } else if (!touched) {
            touch_(first);
            touched = true;
        }
    }
    std::string first;
    bool touched = false;

private:
    std::function<void(const std::string&)> touch_;
};

TEST_F(RoundTrip, MoveKeepsASourceThatChangedAfterItWasPacked)
{
    Write("a.txt", "a");
    Write("b.txt", "b");
    // As a program still writing to it would.
    TouchesTheFirstPacked console([](const std::string& first) {
        std::ofstream(first, std::ios::binary | std::ios::app) << " and more";
    });
    auto o = Opts(Command::Move, archive, {"a.txt", "b.txt"});
    int code = jar32::Run(o, console);
    ASSERT_TRUE(console.touched) << console.out;
    EXPECT_EQ(code, jar32::Warning) << console.err;
    const std::string changed = console.first;
    const std::string other = changed == "a.txt" ? "b.txt" : "a.txt";
    EXPECT_EQ(Read(changed), changed.substr(0, 1) + " and more");
    EXPECT_FALSE(stdfs::exists(other));
    EXPECT_NE(console.err.find("Keeping " + changed), std::string::npos) << console.err;
    // The archive holds both, the changed one as it was read.
    auto x = Opts(Command::Extract, archive, {"*"});
    x.outputDir = Win(root / "out");
    ASSERT_EQ(Run(x).code, jar32::Success);
    EXPECT_EQ(Read(root / "out" / changed), changed.substr(0, 1));
    EXPECT_EQ(Read(root / "out" / other), other.substr(0, 1));
}

TEST_F(RoundTrip, MoveKeepsASourceRewrittenWithinOneClockTick)
{
    Write("a.txt", std::string(1000, 'a'));
    Write("b.txt", std::string(1000, 'b'));
    // Rewritten in place at the same size, its time put back: as a clock that ticks once a second
    // (or every two on FAT) leaves it.
    TouchesTheFirstPacked console([](const std::string& first) {
        const auto time = stdfs::last_write_time(first);
        const auto size = stdfs::file_size(first);
        std::ofstream(first, std::ios::binary | std::ios::in | std::ios::out) << std::string(size, 'z');
        stdfs::last_write_time(first, time);
    });
    int code = jar32::Run(Opts(Command::Move, archive, {"a.txt", "b.txt"}), console);
    ASSERT_TRUE(console.touched) << console.out;
    EXPECT_EQ(code, jar32::Warning) << console.err;
    const std::string other = console.first == "a.txt" ? "b.txt" : "a.txt";
    EXPECT_EQ(Read(console.first), std::string(1000, 'z'));
    EXPECT_FALSE(stdfs::exists(other));
    EXPECT_NE(console.err.find("Keeping " + console.first), std::string::npos) << console.err;
}

// A console that damages the new archive when the engine flushes its output, the last thing before
// the archive is read back: as a disk that did not keep what was written would.
class DamagesTheNewArchive : public ScriptedConsole {
public:
    DamagesTheNewArchive(stdfs::path folder, bool inDirectory)
        : folder_(std::move(folder)), inDirectory_(inDirectory)
    {
    }
    bool Flush() override
    {
        for (const auto& e : stdfs::directory_iterator(folder_)) {
            if (e.path().filename().string().find(".jar32-") == std::string::npos)
                continue;
            std::fstream f(e.path(), std::ios::binary | std::ios::in | std::ios::out);
            const auto size = static_cast<std::streamoff>(stdfs::file_size(e.path()));
            // A byte of the directory, or of the first block's payload.
            const std::streamoff at = inDirectory_ ? size - 32 - 5 : 112 + 12 + 5;
            f.seekg(at);
            char c = 0;
            f.get(c);
            f.seekp(at);
            f.put(static_cast<char>(c ^ 0x40));
            damaged = true;
        }
        return true;
    }
    bool damaged = false;

private:
    stdfs::path folder_;
    bool inDirectory_;
};

// The new archive is read back before it replaces the old one: m never removes a source that the
// archive it wrote does not give back, and no change puts an archive in place that does not open.
TEST_F(RoundTrip, AChangeWhoseArchiveDoesNotReadBackChangesNothing)
{
    Write("old.txt", "old");
    ASSERT_EQ(Do(Command::Add, {"old.txt"}).code, 0);
    const std::string before = Read(archive);
    Write("new.bin", Noise(5000, 11));
    struct Case {
        Command command;
        bool inDirectory;
    };
    for (const Case& c : {Case{Command::Move, false}, Case{Command::Move, true}, Case{Command::Add, true}}) {
        DamagesTheNewArchive console(root, c.inDirectory);
        int code = jar32::Run(Opts(c.command, archive, {"new.bin"}), console);
        ASSERT_TRUE(console.damaged);
        EXPECT_EQ(code, jar32::WriteError) << console.err;
        EXPECT_NE(console.err.find("does not read back"), std::string::npos) << console.err;
        EXPECT_TRUE(Read("new.bin") == Noise(5000, 11));
        EXPECT_TRUE(Read(archive) == before);
        EXPECT_FALSE(HasTempFiles(root));
    }
}

TEST_F(RoundTrip, ExcludesFullPathsAndWorkFolder)
{
    Write("p/a.txt", "a");
    Write("p/a.bak", "bak");
    Write("p/q/c.bak", "bak");
    Write("p/q/d.txt", "d");
    Result r = Do(Command::Add, {"p\\*"}, [](jar32::Options& o) {
        o.recurse = true;
        // The pattern has no folder and so applies at every depth: it drops p/a.bak and p/q/c.bak.
        o.excludes = {"*.bak"};
    });
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Members(), (std::vector<std::string>{"p\\a.txt", "p\\q\\d.txt"}));

    // Starts a new archive; otherwise the next add would join the members already there.
    stdfs::remove(archive);
    std::string full = Win(root / "src/p/a.txt");
    stdfs::create_directories(root / "work");
    Result jf = Do(Command::Add, {full}, [](jar32::Options& o) { o.fullPaths = true; });
    ASSERT_EQ(jf.code, 0) << jf.err;
    std::string expected = full.substr(3); // without "Z:\"
    EXPECT_EQ(Members(), std::vector<std::string>{expected});

    // Without -jf a full name keeps only its last part; -w builds elsewhere.
    stdfs::remove(archive);
    std::string work = Win(root / "work");
    auto withWork = Opts(Command::Add, archive, {Win(root / "src/p") + "\\*"});
    withWork.workDir = work;
    ASSERT_EQ(Run(withWork).code, 0);
    // No recursion and no excludes this time: p/q is left out and a.bak comes in.
    EXPECT_EQ(Members(), (std::vector<std::string>{"p\\a.bak", "p\\a.txt"}));
    // The archive is built in the work folder, and nothing may stay behind there.
    EXPECT_TRUE(stdfs::is_empty(root / "work"));
}

TEST_F(RoundTrip, VolumesSplitAndReadBack)
{
    Write("v/noise.bin", Noise(1200 * 1024, 3));
    Write("v/small.txt", "small");
    Result add = Do(Command::Add, {"v\\*"}, [](jar32::Options& o) { o.volumeKiB = 360; });
    ASSERT_EQ(add.code, 0) << add.err;
    EXPECT_TRUE(stdfs::exists(root / "t.j01"));
    EXPECT_TRUE(stdfs::exists(root / "t.j03"));
    EXPECT_FALSE(stdfs::exists(root / "t.j04"));
    for (const char* v : {"t.j", "t.j01", "t.j02"})
        EXPECT_LE(stdfs::file_size(root / v), 360u * 1024) << v;
    EXPECT_EQ(Members(), (std::vector<std::string>{"v\\noise.bin", "v\\small.txt"}));
    EXPECT_EQ(Do(Command::Test, {}).code, 0);
    ASSERT_EQ(Do(Command::Extract, {"*"}).code, 0);
    EXPECT_TRUE(Read(root / "out/v/noise.bin") == Noise(1200 * 1024, 3));
    // Deleting the big member shrinks it to one file; the old volumes go.
    Result d = Do(Command::Delete, {"v\\noise.bin"});
    ASSERT_EQ(d.code, 0) << d.err;
    EXPECT_FALSE(stdfs::exists(root / "t.j01"));
    EXPECT_EQ(Members(), std::vector<std::string>{"v\\small.txt"});
    // A later volume named as the archive, and a missing volume, are clear errors.
    ASSERT_EQ(Do(Command::Add, {"v\\noise.bin"}, [](jar32::Options& o) { o.volumeKiB = 360; }).code, 0);
    Result later = Run(Opts(Command::List, root / "t.j01"));
    EXPECT_EQ(later.code, jar32::NotJarArchive);
    EXPECT_NE(later.err.find("later volume"), std::string::npos);
    ASSERT_EQ(Do(Command::Add, {"v\\noise.bin"}, [](jar32::Options& o) { o.volumeKiB = 360; }).code, 0);
    stdfs::remove(root / "t.j02");
    EXPECT_EQ(Do(Command::Test, {}).code, jar32::CannotOpen);
    // A folder in its place is no volume either.
    stdfs::create_directory(root / "t.j02");
    Result folder = Do(Command::Test, {});
    EXPECT_EQ(folder.code, jar32::CannotOpen) << folder.err;
    EXPECT_NE(folder.err.find("not a regular file"), std::string::npos) << folder.err;
}

// Volumes so small that the archive could need more of them than a reader accepts are refused
// before anything is written (a write would fail here: the code would be 5), and m keeps its
// sources. Sizes where the files fit are taken.
TEST_F(RoundTrip, VolumesTooSmallForTheReaderAreRefusedBeforeWriting)
{
    Write("big.bin", Noise(41u << 20, 9));
    Write("old.txt", "old");
    ASSERT_EQ(Do(Command::Add, {"old.txt"}).code, 0);
    const std::string before = Read(archive);
    struct Case {
        Command command;
        long long kib;
    };
    for (const Case& c : {Case{Command::Move, 4}, Case{Command::Add, 4}, Case{Command::Update, 4}}) {
        auto o = Opts(c.command, archive, {"big.bin"});
        o.volumeKiB = c.kib;
        win32::jarfs::FailWritesAfterForTesting(0);
        Result r = Run(o);
        win32::jarfs::FailWritesAfterForTesting(-1);
        EXPECT_EQ(r.code, jar32::BadParameters) << r.err;
        EXPECT_NE(r.err.find("at least 5"), std::string::npos) << r.err;
        EXPECT_TRUE(stdfs::exists("big.bin"));
        EXPECT_TRUE(Read(archive) == before);
        EXPECT_FALSE(stdfs::exists(root / "t.j01"));
        EXPECT_FALSE(HasTempFiles(root));
    }
}

// The size the refusal names is the smallest that is enough.
TEST(VolumeSizes, TheSmallestEnoughIsNamed)
{
    for (std::uint64_t bytes : {std::uint64_t{1} << 20, std::uint64_t{41} << 20, std::uint64_t{123456789},
                                std::uint64_t{5} << 30}) {
        const std::uint64_t smallest = jar32::SmallestVolumeFor(bytes);
        EXPECT_LE(jar32::VolumesFor(bytes, smallest), jar32::format::kMaxVolumes) << bytes;
        if (smallest > jar32::format::kVolumeHeaderSize + 1) {
            EXPECT_GT(jar32::VolumesFor(bytes, smallest - 1), jar32::format::kMaxVolumes) << bytes;
        }
    }
    EXPECT_EQ(jar32::VolumesFor(100, 0), 1u);
    EXPECT_EQ(jar32::VolumesFor(4096, 4096), 1u);
    EXPECT_EQ(jar32::VolumesFor(4097, 4096), 2u);
    EXPECT_EQ(jar32::VolumesFor(4096 + 4052, 4096), 2u);
    EXPECT_EQ(jar32::VolumesFor(4096 + 4053, 4096), 3u);
}

// The bound the refusal rests on holds for what the writer really makes, whatever the data: data
// that does not compress, many small members, empty ones, sealed ones.
TEST_F(RoundTrip, TheSizeBoundHoldsForWhatIsWritten)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        bool password;
    };
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 300; ++i)
        many.emplace_back("m" + std::to_string(i) + ".bin", Noise(100 + i, i));
    const std::vector<Case> cases = {
        {"one spanning blocks", {{"noise.bin", Noise(9u << 20, 1)}}, false},
        {"many small", many, false},
        {"many small, sealed", many, true},
        {"empty ones", {{"e1", ""}, {"e2", ""}, {"x", "x"}}, true},
    };
    for (const Case& c : cases) {
        stdfs::remove_all(root / "b");
        stdfs::create_directories(root / "b");
        jar32::SizeBound bound;
        std::vector<std::string> names;
        for (const auto& [name, data] : c.files) {
            Write(root / "b" / name, data);
            names.push_back(Win(root / "b" / name));
            bound.Member(name.size(), data.size());
        }
        const stdfs::path out = root / "b" / "v.j";
        auto o = Opts(Command::Add, out, names);
        o.volumeKiB = 64;
        if (c.password)
            o.password = "Password1";
        Result r = Run(o);
        ASSERT_EQ(r.code, 0) << c.what << r.err;
        std::uint64_t bytes = 0;
        std::uint32_t volumes = 0;
        while (stdfs::exists(jar32::VolumeName(out.string(), volumes + 1))) {
            bytes += stdfs::file_size(jar32::VolumeName(out.string(), volumes + 1));
            ++volumes;
        }
        bytes -= (volumes - 1) * jar32::format::kVolumeHeaderSize;
        EXPECT_LE(bytes, bound.Bytes()) << c.what;
        EXPECT_LE(volumes, jar32::VolumesFor(bound.Bytes(), 64 * 1024)) << c.what;
    }
}

TEST_F(RoundTrip, FoldersNamedWhole)
{
    Write("docs/a.txt", "a");
    Write("docs/sub/b.txt", "b");
    Write("top.txt", "t");
    // A folder's own name without "\*": the folder, and with -r all below it.
    ASSERT_EQ(Do(Command::Add, {"docs"}, [](jar32::Options& o) { o.recurse = true; }).code, 0);
    EXPECT_EQ(Members(), (std::vector<std::string>{"docs\\a.txt", "docs\\sub\\b.txt"}));
    // "." is the current folder, its contents at the root of the archive.
    stdfs::remove(archive);
    ASSERT_EQ(Do(Command::Add, {"."}).code, 0);
    EXPECT_EQ(Members(), (std::vector<std::string>{"top.txt"}));
    // Without -r a wildcard takes the folder's own files only.
    stdfs::remove(archive);
    ASSERT_EQ(Do(Command::Add, {"*.txt"}).code, 0);
    EXPECT_EQ(Members(), (std::vector<std::string>{"top.txt"}));
    // This adds to the archive from the step before; top.txt is already in it and must not appear
    // twice.
    ASSERT_EQ(Do(Command::Add, {"*.txt"}, [](jar32::Options& o) { o.recurse = true; }).code, 0);
    EXPECT_EQ(Members(), (std::vector<std::string>{"docs\\a.txt", "docs\\sub\\b.txt", "top.txt"}));
}

TEST_F(RoundTrip, ArchiveReachedThroughALinkIsChangedWhereItLies)
{
    Write("a.txt", "a");
    stdfs::create_directories(root / "real");
    // Makes the archive at its real place; from here on Do reaches it through the link.
    ASSERT_EQ(Run(Opts(Command::Add, root / "real/t.j", {"a.txt"})).code, 0);
    stdfs::create_symlink(root / "real/t.j", archive);
    Write("b.txt", "b");
    ASSERT_EQ(Do(Command::Add, {"b.txt"}).code, 0);
    // Putting a new file in place of the link would pass the member check below but leave the real
    // archive without the change.
    EXPECT_TRUE(stdfs::is_symlink(archive));
    EXPECT_EQ(Members(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(RoundTrip, VolumesThatFitTheFreeSpace)
{
    // -va cuts at the destination's free space: here far more than the archive needs.
    Write("a.txt", std::string(50000, 'a'));
    // The value -1 selects volumes cut by free space instead of by a fixed size.
    ASSERT_EQ(Do(Command::Add, {"a.txt"}, [](jar32::Options& o) { o.volumeKiB = -1; }).code, 0);
    EXPECT_FALSE(stdfs::exists(root / "t.j01"));
    EXPECT_EQ(Do(Command::Test, {}).code, 0);
}

TEST_F(RoundTrip, WorkFolderOnAnotherFileSystem)
{
    std::error_code ec;
    // Usually a file system held in memory. A rename cannot cross from one file system to another,
    // so the finished archive has to be copied to its place.
    stdfs::path shm = "/dev/shm";
    if (!stdfs::is_directory(shm, ec))
        GTEST_SKIP() << "no /dev/shm";
    // Lies outside root, so TearDown does not remove it and the test does so itself. The random
    // part of root's name keeps it from clashing with other runs.
    stdfs::path work = shm / ("jar32e-work-" + root.filename().string());
    stdfs::create_directories(work);
    Write("a.txt", "a");
    ASSERT_EQ(Do(Command::Add, {"a.txt"}).code, 0);
    Write("b.txt", std::string(200000, 'b'));
    auto o = Opts(Command::Add, archive, {"b.txt"});
    o.workDir = Win(work);
    Result r = Run(o);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(stdfs::is_empty(work));
    EXPECT_FALSE(stdfs::exists(root / ".t.j.jar32-"));
    // Looks beside the archive for temporary files left by the copy.
    for (const auto& e : stdfs::directory_iterator(root))
        EXPECT_EQ(e.path().filename().string().find(".jar32-"), std::string::npos) << e.path();
    stdfs::remove_all(work, ec);
    EXPECT_EQ(Members(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(RoundTrip, ArchiveTimeStamps)
{
    Write("a.txt", "a");
    // Two hours back, so the member's time cannot be mistaken for the moment the archive was
    // written.
    SetTime("a.txt", 7200);
    ASSERT_EQ(Do(Command::Add, {"a.txt"}, [](jar32::Options& o) { o.stamp = 1; }).code, 0);
    EXPECT_EQ(stdfs::last_write_time(archive), stdfs::last_write_time("a.txt"));
    SetTime(archive, 99999);
    // Read back from the disk, so rounding by the file system affects both sides of the comparison
    // alike.
    auto original = stdfs::last_write_time(archive);
    Write("b.txt", "b");
    ASSERT_EQ(Do(Command::Add, {"b.txt"}, [](jar32::Options& o) { o.stamp = 2; }).code, 0);
    EXPECT_EQ(stdfs::last_write_time(archive), original);
}

TEST_F(RoundTrip, ArchiveThatCannotBeUsed)
{
    Write("a.txt", "a");
    // These commands need an archive that exists; the loop further down covers the ones that
    // create it.
    for (Command c : {Command::List, Command::Extract, Command::Test, Command::Delete, Command::Freshen})
        EXPECT_EQ(Run(Opts(c, root / "missing.j", {"*"})).code, jar32::CannotOpen) << char(c);
    stdfs::create_directories(root / "folder.j");
    EXPECT_EQ(Run(Opts(Command::List, root / "folder.j")).code, jar32::CannotOpen);
    EXPECT_EQ(Run(Opts(Command::Add, root / "folder.j", {"a.txt"})).code, jar32::CannotOpen);
    Write(root / "text.j", "this is not an archive at all, just text");
    EXPECT_EQ(Run(Opts(Command::List, root / "text.j")).code, jar32::NotJarArchive);
    EXPECT_EQ(Run(Opts(Command::Add, root / "text.j", {"a.txt"})).code, jar32::NotJarArchive);
    // The refused add must leave a file that is not an archive exactly as it was.
    EXPECT_EQ(Read(root / "text.j"), "this is not an archive at all, just text");
    // a, u and m create the archive.
    for (Command c : {Command::Add, Command::Update, Command::Move}) {
        // Written anew each time because the move removes its source.
        Write("a.txt", "a");
        stdfs::path made = root / (std::string("made-") + char(c) + ".j");
        EXPECT_EQ(Run(Opts(c, made, {"a.txt"})).code, 0);
        EXPECT_TRUE(stdfs::exists(made));
    }
    // An empty list file means nothing, never everything.
    auto empty = Opts(Command::Delete, root / "made-a.j");
    // Tells an empty list file apart from no names at all, which the test command, for one,
    // accepts.
    empty.listFileGiven = true;
    EXPECT_EQ(Run(empty).code, jar32::BadParameters);
    // A missing file to add.
    Result r = Run(Opts(Command::Add, root / "made-a.j", {"no-such-file"}));
    EXPECT_EQ(r.code, jar32::FatalError);
    EXPECT_NE(r.err.find("no-such-file"), std::string::npos);
}

TEST_F(RoundTrip, LockedArchiveRefusesChanges)
{
    Write("a.txt", "a");
    ASSERT_EQ(Do(Command::Add, {"a.txt"}, [](jar32::Options& o) { o.lockArchive = true; }).code, 0);
    std::string before = Read(archive);
    Write("b.txt", "b");
    for (Command c : {Command::Add, Command::Delete, Command::Update, Command::Freshen}) {
        // Delete needs the name of a member, the others the name of a file on disk.
        Result r = Do(c, {c == Command::Delete ? "a.txt" : "b.txt"});
        EXPECT_EQ(r.code, jar32::FatalError) << char(c);
        EXPECT_NE(r.err.find("locked"), std::string::npos);
    }
    // Compares the whole file, so even a rewrite with the same members would show if a byte
    // differed.
    EXPECT_TRUE(Read(archive) == before);
    EXPECT_EQ(Do(Command::Extract, {"*"}).code, 0);
}

TEST_F(RoundTrip, PasswordsSealMembers)
{
    Write("secret.txt", "the secret text");
    // Captures nothing, so it converts to the function pointer that Do takes.
    auto pw = [](jar32::Options& o) { o.password = "password1"; };
    ASSERT_EQ(Do(Command::Add, {"secret.txt"}, pw).code, 0);
    EXPECT_EQ(Read(archive).find("the secret text"), std::string::npos);
    // No password and a wrong one give different codes: FatalError here, CrcError below.
    EXPECT_EQ(Do(Command::Extract, {"*"}).code, jar32::FatalError); // no password
    Result wrong = Do(Command::Extract, {"*"}, [](jar32::Options& o) { o.password = "password2"; });
    EXPECT_EQ(wrong.code, jar32::CrcError);
    // A wrong password must not leave even an empty or partial file behind.
    EXPECT_FALSE(stdfs::exists(root / "out/secret.txt"));
    EXPECT_EQ(wrong.err.find("password2"), std::string::npos);
    Result right = Do(Command::Extract, {"*"}, pw);
    ASSERT_EQ(right.code, 0) << right.err;
    EXPECT_EQ(Read(root / "out/secret.txt"), "the secret text");
    EXPECT_EQ(right.out.find("password1"), std::string::npos);
    // Changing needs the password too.
    Write("more.txt", "more");
    EXPECT_EQ(Do(Command::Add, {"more.txt"}, [](jar32::Options& o) { o.password = "password2"; }).code,
              jar32::CrcError);
    EXPECT_EQ(Do(Command::Add, {"more.txt"}).code, jar32::FatalError);
    EXPECT_EQ(Do(Command::Add, {"more.txt"}, pw).code, 0);
    EXPECT_EQ(Do(Command::Delete, {"secret.txt"}, pw).code, 0);
    EXPECT_EQ(Do(Command::Test, {}, pw).code, 0);
    // -jx needs a password.
    EXPECT_EQ(Run(Opts(Command::Add, root / "h.j", {"more.txt"})).code, 0);
    auto hide = Opts(Command::Add, root / "h2.j", {"more.txt"});
    hide.hideContents = true;
    EXPECT_EQ(Run(hide).code, jar32::BadParameters);
}

// Every block of a protected archive carries one member's data only: each member is sealed on its
// own, bound to its own header.
void ExpectOneMemberPerBlock(const stdfs::path& archive, const std::string& password)
{
    // The listing does not show how members share blocks, so this reads the layout through the
    // archive class itself.
    auto a = jar32::Archive::Open(archive.string(), "t.j");
    a->Unlock(password);
    // An empty layout would let the loops below pass without checking anything.
    ASSERT_FALSE(a->Pieces().empty());
    for (const auto& pieces : a->Pieces()) {
        ASSERT_FALSE(pieces.empty());
        for (const auto& piece : pieces)
            EXPECT_EQ(piece.member, pieces.front().member);
    }
}

TEST_F(RoundTrip, ProtectedMembersAreSealedOneByOne)
{
    // Files this small could share one block, so finding them apart shows the effect of the
    // password.
    for (int i = 0; i < 5; ++i)
        Write("s" + std::to_string(i) + ".txt", "small " + std::to_string(i));
    ASSERT_EQ(Do(Command::Add, {"*.txt"}, [](jar32::Options& o) { o.password = "password1"; }).code, 0);
    ExpectOneMemberPerBlock(archive, "password1");
    // An open archive of small files that gets a password is sealed member by member too.
    stdfs::remove(archive);
    ASSERT_EQ(Do(Command::Add, {"*.txt"}).code, 0);
    Write("new.txt", "new");
    // The five members packed before without a password must be taken apart and sealed as well,
    // not just the new file.
    ASSERT_EQ(Do(Command::Add, {"new.txt"}, [](jar32::Options& o) { o.password = "password1"; }).code, 0);
    ExpectOneMemberPerBlock(archive, "password1");
    EXPECT_EQ(Do(Command::Test, {}, [](jar32::Options& o) { o.password = "password1"; }).code, 0);
}

TEST_F(RoundTrip, PasswordGivenToAnOpenArchiveSealsItAll)
{
    Write("a.txt", std::string(100000, 'a'));
    ASSERT_EQ(Do(Command::Add, {"a.txt"}).code, 0);
    Write("b.txt", "b");
    ASSERT_EQ(Do(Command::Add, {"b.txt"},
                 [](jar32::Options& o) {
                     o.password = "password1";
                     o.hideContents = true;
                 })
                  .code,
              0);
    // a.txt went in without a password, but the later add sealed it too, so extraction without one
    // now fails.
    EXPECT_EQ(Do(Command::Extract, {"*"}).code, jar32::FatalError);
    ASSERT_EQ(Do(Command::Extract, {"*"}, [](jar32::Options& o) { o.password = "password1"; }).code, 0);
    EXPECT_EQ(Read(root / "out/a.txt"), std::string(100000, 'a'));
}

TEST_F(RoundTrip, DeleteWithAPasswordLeavesAnOpenArchiveOpen)
{
    Write("a.txt", "a");
    Write("b.txt", "b");
    ASSERT_EQ(Do(Command::Add, {"a.txt", "b.txt"}).code, 0);
    const std::string before = Read(archive);
    auto withPassword = [](jar32::Options& o) { o.password = "password1"; };
    // A name that matches nothing changes nothing at all.
    EXPECT_EQ(Do(Command::Delete, {"\\nothing.txt"}, withPassword).code, jar32::Warning);
    EXPECT_TRUE(Read(archive) == before);
    // Unlike an add, a delete does not seal the archive with the password it is given; b.txt must
    // stay readable without one.
    ASSERT_EQ(Do(Command::Delete, {"\\a.txt"}, withPassword).code, 0);
    EXPECT_EQ(Members(), std::vector<std::string>{"b.txt"});
    Result list = Do(Command::List, {});
    ASSERT_EQ(list.code, 0) << list.err;
    EXPECT_FALSE(Has(list.out, "PROTECTED")) << list.out;
    ASSERT_EQ(Do(Command::Extract, {"*"}).code, 0);
    EXPECT_EQ(Read(root / "out/b.txt"), "b");
    // Nor can it hide the open archive.
    const std::string open = Read(archive);
    EXPECT_EQ(Do(Command::Delete, {"\\b.txt"},
                 [](jar32::Options& o) {
                     o.password = "password1";
                     o.hideContents = true;
                 })
                  .code,
              jar32::BadParameters);
    // The refusal must come before any change, so b.txt is still in the archive.
    EXPECT_TRUE(Read(archive) == open);
}

TEST_F(RoundTrip, ArchiveItselfIsNotAdded)
{
    Write("a.txt", "a");
    // Puts the archive into the current folder, where "*" finds it.
    archive = root / "src/self.j";
    // Creates the archive first, so that it exists as a file when the next add looks for matches.
    ASSERT_EQ(Do(Command::Add, {"a.txt"}).code, 0);
    ASSERT_EQ(Do(Command::Add, {"*"}).code, 0);
    EXPECT_EQ(Members(), std::vector<std::string>{"a.txt"});
    // Nor are its volumes.
    Write("noise.bin", Noise(300000, 9));
    // The noise takes more than the 204800 bytes that two volumes of 100 KiB hold, so later
    // volumes lie among the sources for the next "*".
    ASSERT_EQ(Do(Command::Add, {"noise.bin"}, [](jar32::Options& o) { o.volumeKiB = 100; }).code, 0);
    ASSERT_TRUE(stdfs::exists("self.j01"));
    ASSERT_EQ(Do(Command::Add, {"*"}, [](jar32::Options& o) { o.volumeKiB = 100; }).code, 0);
    EXPECT_EQ(Members(), (std::vector<std::string>{"a.txt", "noise.bin"}));
}

} // namespace
} // namespace jar32test
