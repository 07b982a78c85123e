// The hive's file associations on the freedesktop desktop: the files made, their content, what is
// kept of other programs' and the user's, and what gio makes of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/qt/associations.h"
#include "platform/win32/hive.h"
#include "platform/win32/paths.h"
#include "platform/win32/shlobj.h"
#include "tests/platform/vcl/desktop_tools.h"
#include "tests/platform/win32/prefix_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::ReadText;
using kvtest::WriteText;

std::string Self()
{
    return fs::read_symlink("/proc/self/exe").string();
}

class AssociationsTest : public kvtest::PrefixTest {
protected:
    void SetUp() override
    {
        PrefixTest::SetUp();
        Application->Initialize();
        data = root / "xdg-data";
        config = root / "xdg-config";
    }
    // The association as the configuration form writes it, for the program given (this one).
    void Associate(const std::string& program = Self(), const char* extension = ".j")
    {
        const std::string windows = win32::ToWindowsPath(program);
        win32::hive::UserHive().Update([&](win32::hive::Tree& tree) -> DWORD {
            tree.Create(std::string("HKEY_CLASSES_ROOT\\") + extension)
                ->SetValue("", win32::hive::Value::String("Kavrum"));
            tree.Create(std::string("HKEY_CLASSES_ROOT\\") + extension + "\\ShellNew")
                ->SetValue("NullFile", win32::hive::Value::String(""));
            tree.Create("HKEY_CLASSES_ROOT\\Kavrum")->SetValue("", win32::hive::Value::String("Jar Archive"));
            tree.Create("HKEY_CLASSES_ROOT\\Kavrum\\DefaultIcon")
                ->SetValue("", win32::hive::Value::String(windows + ",0"));
            tree.Create("HKEY_CLASSES_ROOT\\Kavrum\\Shell\\open\\command")
                ->SetValue("", win32::hive::Value::String("\"" + windows + "\" \"%1\""));
            return ERROR_SUCCESS;
        });
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    }
    void Disassociate()
    {
        win32::hive::UserHive().Update([&](win32::hive::Tree& tree) -> DWORD {
            tree.Remove("HKEY_CLASSES_ROOT\\.j");
            tree.Remove("HKEY_CLASSES_ROOT\\Kavrum");
            return ERROR_SUCCESS;
        });
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    }
    fs::path Package() const { return data / "mime/packages/kavrum.xml"; }
    fs::path Entry() const { return data / "applications/kavrum-open.desktop"; }
    fs::path MimeApps() const { return config / "mimeapps.list"; }
    static ino_t Inode(const fs::path& p)
    {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    fs::path data, config;
};

TEST_F(AssociationsTest, TheAssociationBecomesAMimeTypeADesktopEntryAndTheDefault)
{
    Associate();
    const std::string package = ReadText(Package());
    EXPECT_NE(std::string::npos, package.find("<mime-type type=\"application/x-kavrum\">")) << package;
    EXPECT_NE(std::string::npos, package.find("<comment>Jar Archive</comment>")) << package;
    EXPECT_NE(std::string::npos, package.find("<glob pattern=\"*.j\"/>")) << package;
    EXPECT_NE(std::string::npos, package.find("Made by Kavrum")) << package;
    EXPECT_TRUE(fs::exists(data / "mime/mime.cache")) << "update-mime-database ran";
    EXPECT_TRUE(fs::exists(data / "mime/application/x-kavrum.xml"));

    const std::string entry = ReadText(Entry());
    EXPECT_NE(std::string::npos, entry.find("\nExec=" + vcl_qt::DesktopExecArgument(Self()) + " %f\n"))
        << entry;
    EXPECT_NE(std::string::npos, entry.find("\nIcon=kavrum\n")) << entry;
    EXPECT_NE(std::string::npos, entry.find("\nMimeType=application/x-kavrum;\n")) << entry;
    EXPECT_NE(std::string::npos, entry.find("\nType=Application\n")) << entry;
    EXPECT_EQ(0u, entry.find("[Desktop Entry]\n")) << entry;
    EXPECT_NE(std::string::npos, entry.find("X-Kavrum-Made-By=Kavrum")) << entry;

    EXPECT_EQ("\n[Default Applications]\napplication/x-kavrum=kavrum-open.desktop;\n",
              "\n" + ReadText(MimeApps()));
    EXPECT_EQ(std::string::npos, package.find("ShellNew")) << "the hive's ShellNew stays in the hive";
}

TEST_F(AssociationsTest, MadeAgainNothingIsRewrittenAndRemovedEverythingGoes)
{
    WriteText((fs::create_directories(config), MimeApps()),
              "[Default Applications]\r\ntext/plain=editor.desktop;\r\n\r\n[Added "
              "Associations]\r\nimage/png=viewer.desktop;");
    Associate();
    const std::string once = ReadText(MimeApps());
    const ino_t cache = Inode(data / "mime/mime.cache");
    const ino_t entry = Inode(Entry());
    const ino_t list = Inode(MimeApps());
    Associate();
    EXPECT_EQ(once, ReadText(MimeApps())) << "no second line";
    EXPECT_EQ(cache, Inode(data / "mime/mime.cache")) << "update-mime-database is not run again";
    EXPECT_EQ(entry, Inode(Entry()));
    EXPECT_EQ(list, Inode(MimeApps()));
    EXPECT_EQ(
        "[Default Applications]\r\ntext/plain=editor.desktop;\r\napplication/x-kavrum=kavrum-open.desktop;\n"
        "\r\n[Added Associations]\r\nimage/png=viewer.desktop;",
        once);

    Disassociate();
    EXPECT_FALSE(fs::exists(Package()));
    EXPECT_FALSE(fs::exists(Entry()));
    EXPECT_FALSE(fs::exists(data / "mime/application/x-kavrum.xml")) << "the database was made anew";
    EXPECT_EQ("[Default Applications]\r\ntext/plain=editor.desktop;\r\n\r\n[Added "
              "Associations]\r\nimage/png=viewer.desktop;",
              ReadText(MimeApps()))
        << "every other byte kept";
}

TEST_F(AssociationsTest, AnAssociationOfAnotherProgramIsNotOurs)
{
    Associate("/bin/true");
    EXPECT_FALSE(fs::exists(Package()));
    EXPECT_FALSE(fs::exists(Entry()));
    EXPECT_FALSE(fs::exists(MimeApps()));
}

TEST_F(AssociationsTest, FilesOfOthersUnderOurNamesAreLeftAlone)
{
    fs::create_directories(Entry().parent_path());
    WriteText(Entry(), "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine %f\n");
    fs::create_directories(Package().parent_path());
    WriteText(Package(), "<mime-info/>\n");
    Associate();
    EXPECT_EQ("[Desktop Entry]\nType=Application\nName=Mine\nExec=mine %f\n", ReadText(Entry()));
    EXPECT_EQ("<mime-info/>\n", ReadText(Package()));
    EXPECT_FALSE(fs::exists(MimeApps())) << "an entry not ours is made nobody's default";
    Disassociate();
    EXPECT_TRUE(fs::exists(Entry()));
    EXPECT_TRUE(fs::exists(Package()));
}

TEST_F(AssociationsTest, ASymlinkedMimeappsListIsWrittenThroughItsLink)
{
    const fs::path dotfiles = root / "dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(config);
    WriteText(dotfiles / "mimeapps.list", "[Default Applications]\ntext/html=browser.desktop;\n");
    ::chmod((dotfiles / "mimeapps.list").c_str(), 0640);
    fs::create_symlink("../dotfiles/mimeapps.list", MimeApps());
    Associate();
    EXPECT_TRUE(fs::is_symlink(MimeApps())) << "the link stays a link";
    EXPECT_EQ(
        "[Default Applications]\ntext/html=browser.desktop;\napplication/x-kavrum=kavrum-open.desktop;\n",
        ReadText(dotfiles / "mimeapps.list"));
    struct stat st {};
    ASSERT_EQ(0, ::stat((dotfiles / "mimeapps.list").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777) << "its permissions kept";
    Disassociate();
    EXPECT_TRUE(fs::is_symlink(MimeApps()));
    EXPECT_EQ("[Default Applications]\ntext/html=browser.desktop;\n", ReadText(dotfiles / "mimeapps.list"));
}

TEST_F(AssociationsTest, GioOpensAJFileWithKavrumUntilTheAssociationIsRemoved)
{
    if (!kvtest::HaveTool("gio"))
        GTEST_SKIP() << "gio is not on this machine";
    const fs::path file = root / "some archive.j";
    WriteText(file, "JAR archive bytes");
    Associate();
    EXPECT_EQ("application/x-kavrum", kvtest::GioContentType(file));
    EXPECT_EQ("kavrum-open.desktop", kvtest::GioDefaultApplication(file));
    Disassociate();
    EXPECT_NE("application/x-kavrum", kvtest::GioContentType(file));
    EXPECT_NE("kavrum-open.desktop", kvtest::GioDefaultApplication(file));
}

TEST(DesktopExec, ArgumentsAreQuotedAndEscapedByTheDesktopEntryRules)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/bin/kavrum", "/usr/bin/kavrum"},
        {"/opt/my apps/kavrum", "\"/opt/my apps/kavrum\""},
        {"/opt/\"q\"/kavrum", "\"/opt/\\\\\"q\\\\\"/kavrum\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/$HOME`x`", "\"/opt/\\\\$HOME\\\\`x\\\\`\""},
        {"/opt/100%", "/opt/100%%"},
        {"/opt/a b%/k", "\"/opt/a b%%/k\""},
        {"/opt/it's", "\"/opt/it's\""},
        {"/opt/line\nbreak", "\"/opt/line\\nbreak\""},
        {"", "\"\""},
    };
    for (const auto& [argument, expected] : cases)
        EXPECT_EQ(expected, vcl_qt::DesktopExecArgument(argument)) << argument;
}

TEST(DesktopExec, GioStartsTheProgramOfAnOddPathWithTheFileAsOneArgument)
{
    if (!kvtest::HaveTool("gio"))
        GTEST_SKIP() << "gio is not on this machine";
    const fs::path root = kvtest::MakeTempRoot();
    // No '%': the rules write it doubled, and GLib looks for the program before it undoubles it.
    const fs::path folder = root / "my \"odd\" $apps `x` it's \\ (1)";
    fs::create_directories(folder);
    const fs::path program = folder / "record args";
    const fs::path record = root / "record.txt";
    // Written aside and renamed, so that the record never shows half-written.
    const std::string part = kvtest::ShellWord(record.string() + ".part");
    WriteText(program, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > " + part + " && mv " +
                           part + " " + kvtest::ShellWord(record.string()) + "\n");
    fs::permissions(program, fs::perms::owner_all);
    const fs::path entry = root / "odd.desktop";
    WriteText(entry, "[Desktop Entry]\nType=Application\nName=Odd\nExec=" +
                         vcl_qt::DesktopExecArgument(program.string()) + " %f\n");
    const fs::path file = root / "an \"archive\" with blanks.j";
    WriteText(file, "x");
    kvtest::Output({"gio", "launch", entry.string(), file.string()});
    // gio returns once it has started the program; a slow machine gets a minute for the rest.
    for (int i = 0; i < 1200 && !fs::exists(record); ++i)
        ::usleep(50000);
    ASSERT_TRUE(fs::exists(record)) << "the program did not run within a minute";
    EXPECT_EQ("[" + file.string() + "]", ReadText(record));
    fs::remove_all(root);
}

// mimeapps.list before, the types to make ours, and after.
struct DefaultsCase {
    const char* name;
    const char* before;
    std::vector<std::string> types;
    const char* after;
};

TEST(DefaultApplications, OnlyTheLinesOfTheEntryAreWrittenOrRemoved)
{
    const DefaultsCase cases[] = {
        {"empty file",
         "",
         {"application/x-kavrum"},
         "[Default Applications]\napplication/x-kavrum=kavrum-open.desktop;\n"},
        {"nothing to do",
         "# mine\n[Default Applications]\nx/y=a.desktop;",
         {},
         "# mine\n[Default Applications]\nx/y=a.desktop;"},
        {"added at the end of the section",
         "[Default Applications]\nx/y=a.desktop;\n\n[Added Associations]\nx/y=b.desktop;\n",
         {"application/x-kavrum"},
         "[Default Applications]\nx/y=a.desktop;\napplication/x-kavrum=kavrum-open.desktop;\n\n[Added "
         "Associations]\nx/y=b.desktop;\n"},
        {"another program's default for the type replaced",
         "[Default Applications]\napplication/x-kavrum=other.desktop;\nx/y=a.desktop;\n",
         {"application/x-kavrum"},
         "[Default Applications]\napplication/x-kavrum=kavrum-open.desktop;\nx/y=a.desktop;\n"},
        {"ours kept as it is",
         "[Default Applications]\napplication/x-kavrum = kavrum-open.desktop;\n",
         {"application/x-kavrum"},
         "[Default Applications]\napplication/x-kavrum = kavrum-open.desktop;\n"},
        {"a file without a last line break",
         "[Added Associations]\nx/y=b.desktop;",
         {"application/x-kavrum"},
         "[Added Associations]\nx/y=b.desktop;\n\n[Default "
         "Applications]\napplication/x-kavrum=kavrum-open.desktop;\n"},
        {"a section ending without a line break",
         "[Default Applications]\nx/y=a.desktop;",
         {"application/x-kavrum"},
         "[Default Applications]\nx/y=a.desktop;\napplication/x-kavrum=kavrum-open.desktop;\n"},
        {"removed, other lines kept",
         "[Default "
         "Applications]\r\nx/y=a.desktop;\r\napplication/x-kavrum=kavrum-open.desktop;\r\nz/"
         "w=kavrum-open.desktop;other.desktop;\r\n",
         {},
         "[Default Applications]\r\nx/y=a.desktop;\r\nz/w=kavrum-open.desktop;other.desktop;\r\n"},
        {"a section left empty goes with the blank line before it",
         "[Added Associations]\nx/y=b.desktop;\n\n[Default "
         "Applications]\napplication/x-kavrum=kavrum-open.desktop;\n",
         {},
         "[Added Associations]\nx/y=b.desktop;\n"},
        {"an empty section in the middle goes alone",
         "[Default Applications]\napplication/x-kavrum=kavrum-open.desktop;\n\n[Added "
         "Associations]\nx/y=b.desktop;\n",
         {},
         "[Added Associations]\nx/y=b.desktop;\n"},
        {"a section emptied only of blank lines is not ours to drop",
         "[Default Applications]\n\n",
         {},
         "[Default Applications]\n\n"},
        {"our entry elsewhere is not a default line",
         "[Added Associations]\napplication/x-kavrum=kavrum-open.desktop;\n",
         {},
         "[Added Associations]\napplication/x-kavrum=kavrum-open.desktop;\n"},
    };
    for (const DefaultsCase& c : cases)
        EXPECT_EQ(c.after, vcl_qt::WithDefaultApplications(c.before, c.types, "kavrum-open.desktop"))
            << c.name;
}

} // namespace
