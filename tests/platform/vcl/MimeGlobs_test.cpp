// The shell's file-name patterns: the database's order of weight, length and reading, the
// case rules and the folders' precedence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/vcl/qt/mimeglobs.h"

namespace fs = std::filesystem;

namespace {

struct MimeGlobsTest : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("kv-globs-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(root); }
    void TearDown() override { fs::remove_all(root); }
    std::string Write(const std::string& name, const std::string& text)
    {
        fs::path p = root / name;
        std::ofstream(p) << text;
        return p.string();
    }
};

TEST_F(MimeGlobsTest, WeightThenLengthThenReadingOrder)
{
    vcl_qt::MimeGlobs globs({Write("globs2", "# comment\n"
                                             "80:application/x-compressed-tar:*.tar.gz\n"
                                             "50:application/gzip:*.gz\n"
                                             "50:text/x-readme:readme*\n"
                                             "60:text/x-makefile:makefile\n"
                                             "50:text/x-c++src:*.C:cs\n"
                                             "50:text/x-c++src:*.C\n"
                                             "50:text/x-csrc:*.c:cs\n"
                                             "50:text/x-csrc:*.c\n"
                                             "50:text/x-c++src:*.cc\n"
                                             "50:application/x-trash:*~\n"
                                             "50:application/x-sharedlib:*.so.[0-9]*\n"
                                             "50:text/x-troff-man:*.[1-9]\n"
                                             "40:text/plain:*.txt\n"
                                             "40:text/x-first:*.dup\n"
                                             "40:text/x-second:*.dup\n"
                                             "10:text/x-low:*.txt\n"
                                             "junk line\n"
                                             "x:text/bad-weight:*.bad\n")});
    struct Case {
        const char* name;
        const char* type;
    } cases[] = {
        {"backup.tar.gz", "application/x-compressed-tar"}, // the heavier, longer pattern
        {"x.gz", "application/gzip"},
        {"README", "text/x-readme"},
        {"readme.md", "text/x-readme"},
        {"Makefile", "text/x-makefile"}, // a literal name, any case
        {"MAKEFILE", "text/x-makefile"},
        {"main.c", "text/x-csrc"}, // case-sensitive patterns tell .c from .C
        {"main.C", "text/x-c++src"},
        {"main.CC", "text/x-c++src"}, // a case-insensitive one matches any case
        {"MAIN.c", "text/x-csrc"},
        {"notes.txt~", "application/x-trash"},
        {"libz.so.1.2", "application/x-sharedlib"},
        {"ls.1", "text/x-troff-man"},
        {"NOTES.TXT", "text/plain"}, // the heavier of two patterns for .txt
        {"a.dup", "text/x-first"},   // equal weight and length: the first read
        {"a.bad", ""},
        {"plain", ""},
        {"", ""},
        {".txt", "text/plain"}, // a hidden file named by its extension alone
    };
    for (const auto& tc : cases)
        EXPECT_EQ(globs.Match(tc.name), tc.type) << tc.name;
}

TEST_F(MimeGlobsTest, TheMoreImportantFolderWinsAndMayDropTheOthersPatterns)
{
    std::string user = Write("user", "50:application/x-kavrum:*.j\n"
                                     "50:text/x-mine:*.both\n"
                                     "0:text/x-dropped:__NOGLOBS__\n");
    std::string system = Write("system", "50:application/x-java-other:*.j\n"
                                         "50:text/x-theirs:*.both\n"
                                         "50:text/x-dropped:*.drop\n"
                                         "50:text/x-kept:*.keep\n");
    vcl_qt::MimeGlobs globs({user, (root / "missing").string(), system});
    EXPECT_EQ(globs.Match("backup.j"), "application/x-kavrum");
    EXPECT_EQ(globs.Match("x.both"), "text/x-mine");
    EXPECT_EQ(globs.Match("x.drop"), "");
    EXPECT_EQ(globs.Match("x.keep"), "text/x-kept");
}

TEST_F(MimeGlobsTest, TheUsersDatabaseFolders)
{
    ::setenv("XDG_DATA_HOME", "/home/ann/.data", 1);
    ::setenv("XDG_DATA_DIRS", "/opt/share:relative:/usr/share", 1);
    EXPECT_EQ(vcl_qt::MimeGlobs::DatabaseFiles(),
              (std::vector<std::string>{"/home/ann/.data/mime/globs2", "/opt/share/mime/globs2",
                                        "/usr/share/mime/globs2"}));
    ::unsetenv("XDG_DATA_DIRS");
    ::setenv("XDG_DATA_HOME", "", 1);
    ::setenv("HOME", "/home/bob", 1);
    EXPECT_EQ(vcl_qt::MimeGlobs::DatabaseFiles(),
              (std::vector<std::string>{"/home/bob/.local/share/mime/globs2", "/usr/local/share/mime/globs2",
                                        "/usr/share/mime/globs2"}));
}

TEST_F(MimeGlobsTest, TheInstalledDatabaseKnowsCommonTypes)
{
    if (!fs::exists("/usr/share/mime/globs2"))
        GTEST_SKIP() << "no shared-mime-info database here";
    vcl_qt::MimeGlobs globs({"/usr/share/mime/globs2"});
    EXPECT_EQ(globs.Match("a.txt"), "text/plain");
    EXPECT_EQ(globs.Match("photo.PNG"), "image/png");
    EXPECT_EQ(globs.Match("x.tar.gz"), "application/x-compressed-tar");
    EXPECT_EQ(globs.Match("Makefile"), "text/x-makefile");
}

} // namespace
