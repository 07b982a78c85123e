#include "platform/win32/paths.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "tests/platform/win32/prefix_fixture.h"

namespace {

using namespace kvtest;
namespace fs = std::filesystem;

// Reads the mode without following a link. The mask keeps the set-id and sticky bits as well as
// rwx, so equality with owner_all means exactly 0700. A missing path fails that comparison too:
// its status carries perms::unknown, which masks to 07777.
fs::perms Perms(const fs::path& p)
{
    return fs::symlink_status(p).permissions() & fs::perms::mask;
}

// ---------------------------------------------------------------------------------------------
// The prefix

class Prefix : public PrefixTest {};

TEST_F(Prefix, MadeFromKavrumPrefixWithItsLayout)
{
    // This call comes first because it does the setup that the remaining checks read from disk.
    EXPECT_EQ(win32::PrefixDir(), prefix.string());
    EXPECT_EQ(Perms(prefix), fs::perms::owner_all);
    // read_symlink returns the stored text unresolved, so this pins the link as relative: from
    // dosdevices, ../drive_c is the prefix's own drive_c, and it still holds if the whole prefix
    // is moved.
    EXPECT_EQ(fs::read_symlink(prefix / "dosdevices/c:"), "../drive_c");
    EXPECT_EQ(fs::read_symlink(prefix / "dosdevices/z:"), "/");
    EXPECT_TRUE(fs::is_directory(prefix / "drive_c/windows/temp"));
    EXPECT_EQ(Perms(prefix / "drive_c/windows/temp"), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_directory(prefix / "drive_c/windows/system32"));
    EXPECT_TRUE(fs::is_directory(prefix / "drive_c/jar"));
    // The Windows name and the program behind it differ here: cmd.exe points at kvcmd in the
    // program folder. Only the link text is compared, so the target need not exist.
    EXPECT_EQ(fs::read_symlink(prefix / "drive_c/windows/system32/cmd.exe"),
              fs::path(win32::ProgramDir()) / "kvcmd");
    EXPECT_EQ(fs::read_symlink(prefix / "drive_c/jar/jar32.exe"), fs::path(win32::ProgramDir()) / "jar32");
}

// Removes one source at a time, so each lookup has to fall through to the next: KAVRUM_PREFIX,
// then XDG_DATA_HOME, then HOME.
TEST_F(Prefix, FallsBackToXdgDataHomeThenHome)
{
    ::unsetenv("KAVRUM_PREFIX");
    // Drops the prefix already settled on, so that the next PrefixDir() looks at the changed
    // environment.
    win32::ResetPrefix();
    EXPECT_EQ(win32::PrefixDir(), (root / "xdg-data/kavrum").string());
    EXPECT_EQ(Perms(root / "xdg-data/kavrum"), fs::perms::owner_all);

    ::unsetenv("XDG_DATA_HOME");
    win32::ResetPrefix();
    EXPECT_EQ(win32::PrefixDir(), (root / "home/.local/share/kavrum").string());

    // A relative XDG_DATA_HOME is not a base folder.
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    win32::ResetPrefix();
    EXPECT_EQ(win32::PrefixDir(), (root / "home/.local/share/kavrum").string());
}

TEST_F(Prefix, RelativeKavrumPrefixIsTakenFromTheCurrentFolder)
{
    // Must come before the lookup, because the relative value is resolved against this folder.
    // "rel/./p" then gives root/rel/p, absolute and with the dot removed.
    fs::current_path(root);
    ::setenv("KAVRUM_PREFIX", "rel/./p", 1);
    win32::ResetPrefix();
    EXPECT_EQ(win32::PrefixDir(), (root / "rel/p").string());
}

TEST_F(Prefix, ExistingPrefixIsMadePrivate)
{
    fs::create_directories(prefix);
    // fs::permissions replaces the mode by default, so the folder starts at exactly 0755 whatever
    // the umask was, and the later 0700 can only come from PrefixDir().
    fs::permissions(prefix, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    win32::PrefixDir();
    EXPECT_EQ(Perms(prefix), fs::perms::owner_all);
}

// A filesystem_error would satisfy this check as well, since it derives from std::runtime_error.
TEST_F(Prefix, APrefixThatIsAFileIsAnError)
{
    WriteText(prefix, "not a folder");
    EXPECT_THROW(win32::PrefixDir(), std::runtime_error);
}

TEST_F(Prefix, DriveLinksTheUserChangedAreKept)
{
    fs::create_directories(prefix / "dosdevices");
    // The target differs from the default ../drive_c, so a link that had been rewritten would show
    // up in the comparison.
    fs::create_directory_symlink(root, prefix / "dosdevices/c:");
    win32::PrefixDir();
    EXPECT_EQ(fs::read_symlink(prefix / "dosdevices/c:"), root);
}

TEST_F(Prefix, ProgramLinksAreRefreshedOnlyWhenTheyAreOurStaleLinks)
{
    fs::path jar = prefix / "drive_c/jar/jar32.exe";
    fs::path cmd = prefix / "drive_c/windows/system32/cmd.exe";
    // The folders are built by hand so that the entries are already in place when PrefixDir()
    // first runs.
    fs::create_directories(jar.parent_path());
    fs::create_directories(cmd.parent_path());

    // Our link from an old build folder that is gone: refreshed.
    fs::create_symlink(root / "gone/bin/jar32", jar);
    // A regular file the user put there: kept.
    WriteText(cmd, "user's own");
    win32::PrefixDir();
    EXPECT_EQ(fs::read_symlink(jar), fs::path(win32::ProgramDir()) / "jar32");
    // symlink_status looks at the entry itself. Plain status would follow a link and could accept
    // one that had replaced the user's file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cmd)));
    EXPECT_EQ(ReadText(cmd), "user's own");

    // A stale link to some other program, and a live link elsewhere: both kept.
    fs::remove(jar);
    // fs::remove takes away the entry itself and does not follow links, so both names are free for
    // the second round.
    fs::remove(cmd);
    // Dangling like the first link, but its last component is not jar32, and that is what marks it
    // as somebody else's.
    fs::create_symlink(root / "gone/other-archiver", jar);
    WriteText(root / "mycmd", "");
    fs::create_symlink(root / "mycmd", cmd);
    // Without the reset the second PrefixDir() need not repeat the setup, and the links would be
    // kept for the wrong reason.
    win32::ResetPrefix();
    win32::PrefixDir();
    EXPECT_EQ(fs::read_symlink(jar), root / "gone/other-archiver");
    EXPECT_EQ(fs::read_symlink(cmd), root / "mycmd");
}

TEST_F(Prefix, ConcurrentFirstUseMakesOnePrefix)
{
    // Sized before the threads start: each thread writes its own element and the vector does not
    // grow, so no lock is needed.
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    // No call in this test has touched the prefix yet, so the threads compete to be its first
    // user.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = *win32::ToLinuxPath("C:\\windows\\temp"); });
    // Joining all threads makes their writes visible here and must precede reading the results.
    for (auto& t : threads)
        t.join();
    for (const auto& s : seen)
        EXPECT_EQ(s, (prefix / "drive_c/windows/temp").string());
}

TEST(ProgramDir, HoldsTheRunningBinary)
{
    // Relies on the test program being built under the name paths_test.
    fs::path dir = win32::ProgramDir();
    EXPECT_TRUE(dir.is_absolute());
    EXPECT_TRUE(fs::is_regular_file(dir / "paths_test"));
}

// ---------------------------------------------------------------------------------------------
// Windows form -> Linux

class ToLinux : public PrefixTest {};

TEST_F(ToLinux, AbsoluteNames)
{
    std::string c = DriveC().string();
    // Expected results have no trailing slash except the root itself, so "C:\" gives the bare
    // drive folder. In "Z:\home\.\ann\..\bob" the dot is dropped and ".." removes ann, leaving
    // /home/bob.
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"C:\\windows\\temp\\kvr1A.TMP", c + "/windows/temp/kvr1A.TMP"},
        {"c:\\windows\\temp\\", c + "/windows/temp"},
        {"C:/windows//temp", c + "/windows/temp"},
        {"C:\\", c},
        {"c:/", c},
        {"Z:\\", "/"},
        {"z:\\home\\ann\\backup.j", "/home/ann/backup.j"},
        {"Z:\\home\\.\\ann\\..\\bob", "/home/bob"},
        {"Z:\\..\\..\\etc", "/etc"},             // ".." stops at the drive root
        {"C:\\..\\..\\windows", c + "/windows"}, // and never leaves drive C:
        {"C:\\windows\\..", c},
        {"Z:\\home\\Ann Smith\\a b.j", "/home/Ann Smith/a b.j"},
        {"Z:\\data\\*.txt", "/data/*.txt"}, // wildcards pass through
        {"Z:\\srv\\aux.c", "/srv/aux.c"},   // a device name with an extension is a file
        {"Z:\\srv\\console", "/srv/console"},
    };
    for (const auto& tc : cases) {
        auto got = win32::ToLinuxPath(tc.in);
        // ASSERT ends the test on an empty result, so the dereference below is reached only with a
        // value.
        ASSERT_TRUE(got.has_value()) << tc.in;
        EXPECT_EQ(*got, tc.out) << tc.in;
    }
}

TEST_F(ToLinux, RefusedNames)
{
    // Device names are compared without regard to case and in any folder, but as whole components:
    // "Con" is refused here while "console" is accepted in the table above.
    const char* cases[] = {
        "Q:\\x",                // no such drive
        "q:",                   //
        "1:\\x",                // not a letter
        "\\\\server\\share\\a", // UNC
        "//server/share",       //
        "\\\\?\\C:\\x",         // device namespaces
        "\\\\.\\PhysicalDrive0",
        "C:\\NUL", // devices
        "nul",
        "Z:\\tmp\\Con",
        "C:\\LPT1",
        "COM9",
        "conout$",
        "C:\\a\"b", // characters no Windows name holds
        "C:\\a<b",
        "C:\\a>b",
        "C:\\a|b",
        "C:\\a:b",
        "C:\\a\tb",
    };
    for (const char* in : cases)
        EXPECT_FALSE(win32::ToLinuxPath(in).has_value()) << in;
    // The explicit length is needed because a plain C string would end at the NUL and pass only
    // "C:\a". The six characters are C, colon, backslash, a, NUL and b.
    EXPECT_FALSE(win32::ToLinuxPath(std::string_view("C:\\a\0b", 6)).has_value());
}

TEST_F(ToLinux, RelativeNamesUseTheRealCurrentFolder)
{
    fs::create_directories(DriveC() / "work/sub");
    // This folder lies under both C: and Z:, and the closer drive counts as current. That is why
    // "\windows" below becomes drive_c/windows and not /windows.
    fs::current_path(DriveC() / "work");
    std::string c = DriveC().string();
    struct Case {
        const char* in;
        std::string out;
    } cases[] = {
        {"", c + "/work"},
        {".", c + "/work"},
        {"a\\b", c + "/work/a/b"},
        {"sub/../x", c + "/work/x"},
        {"..\\..\\..\\up", c + "/up"}, // stops at the current drive's root
        {"\\windows", c + "/windows"}, // root of the current drive
        {"C:sub", c + "/work/sub"},    // current drive: relative to the current folder
        {"c:", c + "/work"},
        {"Z:etc", "/etc"}, // another drive: relative to its root
    };
    for (const auto& tc : cases) {
        auto got = win32::ToLinuxPath(tc.in);
        ASSERT_TRUE(got.has_value()) << tc.in;
        EXPECT_EQ(*got, tc.out) << tc.in;
    }
}

TEST_F(ToLinux, CurrentFolderOutsideEveryDrive)
{
    // Z: maps the whole file system, so it has to go before a folder can lie outside all drives.
    fs::remove(Prefix() / "dosdevices/z:");
    fs::create_directories(root / "outside");
    fs::current_path(root / "outside");
    EXPECT_EQ(win32::ToLinuxPath("a"), (root / "outside/a").string());
    EXPECT_FALSE(win32::ToLinuxPath("\\a").has_value()); // no current drive
    EXPECT_FALSE(win32::ToLinuxPath("Z:\\").has_value());
    // A path no drive covers still gets a printable form, but a one-way one: the next check shows
    // that it is refused on the way back.
    EXPECT_EQ(win32::ToWindowsPath("/etc/passwd"), "\\\\?\\unix\\etc\\passwd");
    EXPECT_FALSE(win32::ToLinuxPath(win32::ToWindowsPath("/etc/passwd")).has_value());
}

TEST_F(ToLinux, CurrentFolderRemoved)
{
    fs::create_directories(root / "doomed");
    fs::current_path(root / "doomed");
    // Linux allows removing a folder that is some process's current one. From then on getcwd
    // fails, so names that depend on it, the empty name included, have no result.
    fs::remove(root / "doomed");
    EXPECT_FALSE(win32::ToLinuxPath("a").has_value());
    EXPECT_FALSE(win32::ToLinuxPath("").has_value());
    EXPECT_EQ(win32::CurrentDirectory(), "");
    EXPECT_EQ(win32::ToLinuxPath("C:\\jar"), (DriveC() / "jar").string()); // absolute names still map
}

// ---------------------------------------------------------------------------------------------
// Linux -> Windows form and the drive table

class ToWindows : public PrefixTest {};

TEST_F(ToWindows, LongestPrefixWins)
{
    fs::create_directories(DriveC() / "data/deep");
    // D: now points inside C:, and Z: covers both, so a path under data has three candidate
    // drives.
    MapDrive('d', DriveC() / "data");
    std::string c = DriveC().string();
    // For data/deep/f.txt the D: target is the longest match, leaving D:\deep\f.txt. "database"
    // merely begins with the same letters as data, so it stays on C:.
    struct Case {
        std::string in;
        const char* out;
    } cases[] = {
        {c + "/windows/temp/kvr1A.TMP", "C:\\windows\\temp\\kvr1A.TMP"},
        {c, "C:\\"},
        {c + "/", "C:\\"},
        {c + "/data", "D:\\"},
        {c + "/data/deep/f.txt", "D:\\deep\\f.txt"},
        {c + "/database", "C:\\database"}, // whole components only
        {"/home/ann/backup.j", "Z:\\home\\ann\\backup.j"},
        {"/", "Z:\\"},
        {"//home//./ann/../bob/", "Z:\\home\\bob"},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(win32::ToWindowsPath(tc.in), tc.out) << tc.in;
}

TEST_F(ToWindows, TieGoesToTheLowestLetterAndRelativeUsesTheCurrentFolder)
{
    // The higher letter is mapped first, so creation order cannot explain the result. The trailing
    // slash on the second target must not make it count as longer.
    MapDrive('y', "/srv");
    MapDrive('e', "/srv/");
    EXPECT_EQ(win32::ToWindowsPath("/srv/x"), "E:\\x");
    fs::current_path(DriveC() / "windows");
    EXPECT_EQ(win32::ToWindowsPath("temp/a.txt"), "C:\\windows\\temp\\a.txt");
    EXPECT_EQ(win32::ToWindowsPath(""), "C:\\windows");
    EXPECT_EQ(win32::ToWindowsPath(".."), "C:\\");
}

TEST_F(ToWindows, DriveReachedThroughASymlinkedPrefix)
{
    fs::create_directories(root / "real");
    // The prefix will be named through this link, so drive C: has two valid spellings, one through
    // alias and one through real.
    fs::create_directory_symlink(root / "real", root / "alias");
    ::setenv("KAVRUM_PREFIX", (root / "alias/prefix").c_str(), 1);
    win32::ResetPrefix();
    // The lexical name and the real one both belong to C:.
    EXPECT_EQ(win32::ToWindowsPath((root / "alias/prefix/drive_c/jar").string()), "C:\\jar");
    EXPECT_EQ(win32::ToWindowsPath((root / "real/prefix/drive_c/jar").string()), "C:\\jar");
    fs::current_path(root / "alias/prefix/drive_c/windows");
    EXPECT_EQ(win32::CurrentDirectory(), "C:\\windows"); // getcwd gives the real name
}

TEST_F(ToWindows, TableFollowsChangesToDosdevices)
{
    fs::create_directories(root / "media");
    // Looks M: up before it exists, so an answer remembered from here would break the next check.
    // No ResetPrefix() follows: changes to dosdevices must take effect by themselves.
    EXPECT_FALSE(win32::ToLinuxPath("M:\\").has_value());
    MapDrive('m', root / "media");
    EXPECT_EQ(win32::ToLinuxPath("m:\\x"), (root / "media/x").string());
    EXPECT_EQ(win32::ToWindowsPath((root / "media/x").string()), "M:\\x");
    fs::remove(Prefix() / "dosdevices/m:");
    EXPECT_FALSE(win32::ToLinuxPath("M:\\x").has_value());
}

TEST_F(ToWindows, DriveTableListsLinksOnly)
{
    MapDrive('D', root);                                          // upper-case link names count too
    WriteText(Prefix() / "dosdevices/e:", "");                    // a file, not a link
    fs::create_symlink("/dev/null", Prefix() / "dosdevices/c::"); // a raw-device name of another kind
    MapDrive('x', root / "missing");                              // a dangling link is still a drive
    auto table = win32::DriveTable();
    std::string letters;
    for (const auto& d : table)
        letters += d.letter;
    // Letters come out in lower case and in ascending order, so the indexes below are c=0, d=1,
    // x=2, z=3. The plain file e: and the entry c:: add nothing.
    EXPECT_EQ(letters, "cdxz");
    EXPECT_EQ(table[0].target, DriveC().string());
    EXPECT_EQ(table[1].target, root.string());
    EXPECT_EQ(table[3].target, "/");
    // The lookup accepts either case and returns the link's target even though nothing exists
    // there.
    EXPECT_EQ(win32::DriveTarget('X'), (root / "missing").string());
    EXPECT_FALSE(win32::DriveTarget('e').has_value());
}

// ---------------------------------------------------------------------------------------------
// Escaped names

TEST(EscapeName, EveryForbiddenCharacterMapsToPrivateUse)
{
    // A forbidden byte moves up by 0xF000 and is written as UTF-8: ':' is 0x3A, becomes U+F03A and
    // so the bytes EF 80 BA. Some literals are split because a following "b" would be read as
    // another hex digit.
    struct Case {
        std::string linuxName;
        std::string windowsName;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"a\\b", "a\xEF\x81\x9C"
                 "b"},
        {"a:b", "a\xEF\x80\xBA"
                "b"},
        {"*", "\xEF\x80\xAA"},
        {"?", "\xEF\x80\xBF"},
        {"\"q\"", "\xEF\x80\xA2q\xEF\x80\xA2"},
        {"<>|", "\xEF\x80\xBC\xEF\x80\xBE\xEF\x81\xBC"},
        {"\x01\x1F", "\xEF\x80\x81\xEF\x80\x9F"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"}, // UTF-8 untouched
        {" ", " "},
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(win32::EscapeName(tc.linuxName), tc.windowsName) << tc.linuxName;
        EXPECT_EQ(win32::UnescapeName(tc.windowsName), tc.linuxName) << tc.linuxName;
    }
}

TEST(EscapeName, BytesThatAreNotUtf8AreEscapedAsTheirOwnPrivateUseCharacters)
{
    struct Case {
        std::string linuxName;
        std::string windowsName;
    } cases[] = {
        {"caf\xE9", "caf\xEF\x83\xA9"},                           // Latin-1 e acute
        {"\xFF\xFE", "\xEF\x83\xBF\xEF\x83\xBE"},                 // never in UTF-8
        {"\xC3", "\xEF\x83\x83"},                                 // a sequence cut short
        {"\xC3(", "\xEF\x83\x83("},                               // followed by no continuation
        {"\xC0\xAF", "\xEF\x83\x80\xEF\x82\xAF"},                 // overlong '/'
        {"\xED\xA0\x80", "\xEF\x83\xAD\xEF\x82\xA0\xEF\x82\x80"}, // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\x83\xB4\xEF\x82\x90\xEF\x82\x80\xEF\x82\x80"}, // past U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                                 // an emoji stays
        {"\xE9:", "\xEF\x83\xA9\xEF\x80\xBA"},                                    // both kinds together
    };
    for (const auto& tc : cases) {
        EXPECT_EQ(win32::EscapeName(tc.linuxName), tc.windowsName) << tc.linuxName;
        EXPECT_EQ(win32::UnescapeName(tc.windowsName), tc.linuxName) << tc.linuxName;
    }
}

TEST_F(ToWindows, ANameThatIsNotUtf8MapsToTextAndBack)
{
    const std::string linuxPath = root.string() + "/r\xE9sum\xE9 \xFF.txt";
    const std::string windows = win32::ToWindowsPath(linuxPath);
    EXPECT_EQ(win32::ToWindowsPath(root.string()) + "\\r\xEF\x83\xA9sum\xEF\x83\xA9 \xEF\x83\xBF.txt",
              windows);
    EXPECT_EQ(linuxPath, win32::ToLinuxPath(windows));
}

TEST(EscapeName, EveryByteRoundTrips)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        if (b != '/')
            all += static_cast<char>(b);
    std::string escaped = win32::EscapeName(all);
    for (char ch : escaped) {
        auto c = static_cast<unsigned char>(ch);
        EXPECT_FALSE(c < 0x20 || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                     c == '>' || c == '|');
    }
    // Every byte beyond ASCII is now part of one of the escapes.
    for (std::size_t i = 0; i < escaped.size();) {
        if (static_cast<unsigned char>(escaped[i]) < 0x80) {
            ++i;
            continue;
        }
        ASSERT_LE(i + 3, escaped.size());
        EXPECT_EQ('\xEF', escaped[i]);
        EXPECT_TRUE(escaped[i + 1] == '\x80' || escaped[i + 1] == '\x81' || escaped[i + 1] == '\x82' ||
                    escaped[i + 1] == '\x83')
            << i;
        i += 3;
    }
    EXPECT_EQ(win32::UnescapeName(escaped), all);
}

// Turning U+F02F back would put a slash into a name and split it in two, and U+F000 would put in a
// NUL. The last two inputs are cut-off sequences, which must come back unchanged.
TEST(EscapeName, OnlyOurEscapesAreTurnedBack)
{
    // U+F041 ('A' + 0xF000), U+F02F ('/') and U+F000 (NUL) are not escapes of ours.
    for (std::string s : {"\xEF\x81\x81", "\xEF\x80\xAF", "\xEF\x80\x80", "\xEF\x80", "\xEF"})
        EXPECT_EQ(win32::UnescapeName(s), s);
}

TEST_F(ToWindows, EscapedNamesRoundTripThroughRealFiles)
{
    fs::path dir = DriveC() / "odd";
    fs::create_directories(dir);
    std::string name = "what?*:\"<x>|\\\x07.txt";
    WriteText(dir / name, "data");
    std::string win = win32::ToWindowsPath((dir / name).string());
    // Colon and backslash are left out of this set because the drive and the separators use them.
    // The next check allows a colon only at index 1.
    EXPECT_EQ(win.find_first_of("*?\"<>|\x07"), std::string::npos);
    EXPECT_EQ(win.rfind(':'), 1u);
    EXPECT_EQ(win.substr(0, 7), "C:\\odd\\");
    auto back = win32::ToLinuxPath(win);
    ASSERT_TRUE(back.has_value());
    // Also covers the backslash in the name: left unescaped, it would have become a separator and
    // produced a different path.
    EXPECT_EQ(*back, (dir / name).string());
    EXPECT_EQ(ReadText(*back), "data");
}

// ---------------------------------------------------------------------------------------------
// The current folder

class CurrentFolder : public PrefixTest {};

TEST_F(CurrentFolder, SetAndRead)
{
    ASSERT_TRUE(win32::SetCurrentDirectory("C:\\windows\\temp\\"));
    // Asks the system itself, which shows that the process's real folder moved and not just a
    // remembered string.
    EXPECT_EQ(fs::current_path(), DriveC() / "windows/temp");
    EXPECT_EQ(win32::CurrentDirectory(), "C:\\windows\\temp");
    // Each step starts from the folder the previous one set: ".." from windows\temp gives windows.
    ASSERT_TRUE(win32::SetCurrentDirectory(".."));
    EXPECT_EQ(win32::CurrentDirectory(), "C:\\windows");
    ASSERT_TRUE(win32::SetCurrentDirectory("c:\\"));
    EXPECT_EQ(win32::CurrentDirectory(), "C:\\");
    ASSERT_TRUE(win32::SetCurrentDirectory("Z:\\"));
    EXPECT_EQ(win32::CurrentDirectory(), "Z:\\");
}

TEST_F(CurrentFolder, FailuresLeaveItWhereItWas)
{
    WriteText(DriveC() / "file.txt", "x");
    // A known starting folder, which the loop expects to find again after each failed change.
    ASSERT_TRUE(win32::SetCurrentDirectory("C:\\jar"));
    // A name with no Linux path, such as an unknown drive or a network share, reports ENOENT just
    // like a missing folder. An existing file gives ENOTDIR.
    struct Case {
        const char* in;
        int err;
    } cases[] = {
        {"C:\\missing", ENOENT},
        {"C:\\file.txt", ENOTDIR},
        {"Q:\\", ENOENT},
        {"\\\\server\\share", ENOENT},
    };
    for (const auto& tc : cases) {
        // Cleared so that a value left by an earlier call cannot pass for this one's. errno is
        // then compared before CurrentDirectory() runs, since that call may change it.
        errno = 0;
        EXPECT_FALSE(win32::SetCurrentDirectory(tc.in)) << tc.in;
        EXPECT_EQ(errno, tc.err) << tc.in;
        EXPECT_EQ(win32::CurrentDirectory(), "C:\\jar");
    }
}

// ---------------------------------------------------------------------------------------------
// Typed names

class TypedPath : public PrefixTest {};

TEST_F(TypedPath, LinuxPathsGoThroughTheDriveTableAndWindowsFormsStay)
{
    fs::create_directories(root / "data");
    MapDrive('d', root / "data");
    const std::string home = win32::ToWindowsPath((root / "home").string());
    const std::string data = "D:";
    struct Case {
        std::string typed, expected;
    };
    const Case cases[] = {
        {"/tmp/out", "Z:\\tmp\\out"},
        {"\"/tmp/my out\"", "Z:\\tmp\\my out"},
        {(root / "data/sub/").string(), data + "\\sub"},
        {"//tmp//x/../y", "Z:\\tmp\\y"},
        {"/", "Z:\\"},
        {"~", home},
        {"~/out", home + "\\out"},
        {"\"~/out\"", home + "\\out"},
        {"/tmp/a\"b", "Z:\\tmp\\a" + win32::EscapeName("\"") + "b"},
        // Windows forms, relative names and what merely looks like a home are left alone.
        {"C:\\out", "C:\\out"},
        {"\"C:\\my out\"", "C:\\my out"},
        {"\\tmp\\out", "\\tmp\\out"},
        {"out\\sub", "out\\sub"},
        {"~ann", "~ann"},
        {"x~/y", "x~/y"},
        {"\"", "\""},
        {"\"\"", ""},
        {"  /tmp/out\t", "Z:\\tmp\\out"},
        {" \"/tmp/ spaced \" ", "Z:\\tmp\\ spaced "},
        {"   ", ""},
        {"\"C:\\a\"\"", "C:\\a\""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::FromTypedPath(c.typed), c.expected) << c.typed;
}

TEST_F(TypedPath, HomeWithoutAnAbsoluteHomeStaysAsTyped)
{
    ::setenv("HOME", "", 1);
    EXPECT_EQ(win32::FromTypedPath("~/out"), "~/out");
    ::setenv("HOME", "relative/home", 1);
    EXPECT_EQ(win32::FromTypedPath("~"), "~");
}

TEST_F(TypedPath, AbsolutePathResolvesAgainstTheCurrentFolder)
{
    fs::create_directories(DriveC() / "work/sub");
    ASSERT_TRUE(win32::SetCurrentDirectory("C:\\work\\sub"));
    struct Case {
        const char* given;
        const char* expected;
    };
    const Case cases[] = {
        {"out", "C:\\work\\sub\\out"},
        {".\\out\\", "C:\\work\\sub\\out"},
        {"..\\..\\..\\out", "C:\\out"},
        {"a/./b/../c", "C:\\work\\sub\\a\\c"},
        {".", "C:\\work\\sub"},
        {"\\top", "C:\\top"},
        {"c:rel", "c:\\work\\sub\\rel"},
        {"Q:rel", "Q:\\rel"},
        {"C:\\kept\\..\\as\\is", "C:\\kept\\..\\as\\is"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::AbsolutePath(c.given), c.expected) << c.given;

    // With the current folder gone nothing can be resolved: the name stays as it was.
    fs::create_directories(root / "gone");
    fs::current_path(root / "gone");
    fs::remove(root / "gone");
    EXPECT_EQ(win32::AbsolutePath("out"), "out");
}

// ---------------------------------------------------------------------------------------------
// Wildcards

TEST(WildcardMatch, DosRules)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*", "anything.at.all", true},
        {"*", "", true},
        {"*.*", "readme", true}, // no dot
        {"*.*", "a.b.c", true},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"kvr*.TMP", "kvr1A.TMP", true},
        {"kvr*.TMP", "KVR1a.tmp", true}, // case-insensitive
        {"kvr*.TMP", "kvr.TMP", true},
        {"kvr*.TMP", "kvr1A.TMP.bat", false},
        {"kvr*.bat", "kvr1A.TMP.bat", true},
        {"kvr*.TMP", "xkvr1.TMP", false},
        {"kvr*.TMP", "kvr1.TM", false},
        {"*.txt", "notes.TXT", true},
        {"*.txt", "notes.txt.gz", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "abbc", false},
        {"a?c",
         "a\xC3\xA9"
         "c",
         true}, // '?' is one character, not one byte
        {"a??c",
         "a\xC3\xA9"
         "c",
         false},
        {"\xC3\x89t\xC3\xA9.*", "\xC3\x89t\xC3\xA9", true}, // non-ASCII bytes compare exactly
        {"\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9", false},
        {"report.*", "report", true}, // trailing ".*" also matches no extension
        {"report.*", "report.doc", true},
        {"report.*", "reports", false},
        {"*a*b*", "xxaxxbxx", true},
        {"*a*b*", "xxbxxaxx", false},
        {"**", "x", true},
        {"", "", true},
        {"", "x", false},
        {"abc", "ABC", true},
        {"abc", "abcd", false},
    };
    for (const auto& tc : cases)
        EXPECT_EQ(win32::WildcardMatch(tc.pattern, tc.name), tc.match) << tc.pattern << " vs " << tc.name;
}

} // namespace
