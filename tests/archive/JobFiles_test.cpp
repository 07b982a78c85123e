// The job files: their names in the temporary folder, the sweep of old ones, and writing them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/vcl/Testing.h"
#include "tests/archive/job_fixture.h"
#include "tests/platform/win32/holder.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Linux;
using kvtest::ReadText;
using kvtest::Win;
using kvtest::WriteText;

// Ties one of the six name members of TMain to its fallback. The pointer to member lets a test
// loop over Fields and read each name as main->*field.member, and name only labels the trace of a
// failing turn.
struct Field {
    const char* name;
    AnsiString TMain::*member;
    // Only the file name, without a folder: tests put the folder, with its backslash, in front to
    // get the name they expect.
    const char* fallback;
};

// In the order the names are asked for.
const Field Fields[] = {
    {"BatchFile", &TMain::BatchFile, "Kavrum_.bat"},  {"ListFile", &TMain::ListFile, "FilesList.txt"},
    {"ArgsFile", &TMain::ArgsFile, "Args_.txt"},      {"ErrorFile", &TMain::ErrorFile, "Errfile.txt"},
    {"OutputFile", &TMain::OutputFile, "Ouput_.txt"}, {"InputFile", &TMain::InputFile, "Input_.txt"},
};

class JobFilesTest : public kvtest::MainTest {
protected:
    void TearDown() override
    {
        // Some tests fix the number at which temporary names start. That setting outlives the test
        // object, so it is put back here or the next test would inherit it.
        win32::SetTempNameStart(0);
        MainTest::TearDown();
    }
    // The names in a folder (Linux), sorted.
    static std::set<std::string> Names(const fs::path& folder)
    {
        // A directory iterator gives entries in no fixed order. The set sorts them, so a folder
        // can be compared with a literal list.
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Permission bits only, without the file type. status() follows a link, so for a link this
    // would be the mode of its target.
    static fs::perms Mode(const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; }
    // Calls WriteFile and returns the text it threw ("" when it did not).
    AnsiString WriteError(const AnsiString& name, const AnsiString& text)
    {
        // WriteFile reports failure by throwing an AnsiString. Only that type is caught here, so
        // an exception of another type still fails the test.
        try {
            main->WriteFile(name, text);
        } catch (const AnsiString& message) {
            return message;
        }
        return "";
    }
    TScriptedDialogs script; // no box is expected from any of these
};

// ---- names ---------------------------------------------------------------------------------------

TEST_F(JobFilesTest, TheSystemNamesTheSixFilesInTheTemporaryFolder)
{
    // This one call sets the folder and also chooses the six names, since the test asks for them
    // nowhere else.
    UseSystemTempFolder();
    ASSERT_EQ(AnsiString("C:\\windows\\temp\\"), main->SystemTempPath);
    const std::regex systemName(R"(kvr[0-9A-F]{1,4}\.TMP)");
    std::set<std::string> distinct;
    for (const Field& field : Fields) {
        SCOPED_TRACE(field.name);
        const std::string name = (main->*field.member).str();
        // rfind with position 0 can match only at the start, so 0 means that the name begins with
        // the folder, and a name without it gives npos.
        ASSERT_EQ(0u, name.rfind("C:\\windows\\temp\\", 0)) << name;
        std::string tail = name.substr(std::string("C:\\windows\\temp\\").size());
        // The batch name carries an extra ".bat", which is cut off so that the checks below serve
        // all six. For "kvr1F.TMP.bat", 13 characters, the last 8 are ".TMP.bat", and cutting 4
        // leaves "kvr1F.TMP".
        if (field.member == &TMain::BatchFile) {
            ASSERT_GE(tail.size(), 4u);
            EXPECT_EQ(".TMP.bat", tail.substr(tail.size() - 8))
                << "the batch name is the system's name and \".bat\"";
            EXPECT_FALSE(fs::exists(Linux(main->BatchFile)))
                << "the batch file itself is written by a command";
            tail.resize(tail.size() - 4);
        }
        EXPECT_TRUE(std::regex_match(tail, systemName)) << tail;
        const fs::path made = TempDir() / tail;
        ASSERT_TRUE(fs::is_regular_file(made)) << "the system made the empty .TMP file";
        EXPECT_EQ(0u, fs::file_size(made));
        EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, Mode(made)) << "job files are private";
        distinct.insert(tail);
    }
    // The set drops duplicates, so a size of six proves that no name was given out twice.
    EXPECT_EQ(6u, distinct.size());
    EXPECT_EQ(6u, Names(TempDir()).size()) << "six .TMP files and nothing else";
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(JobFilesTest, AFolderInWhichNoNameCanBeMadeGivesTheSixFallbackNames)
{
    // The folder is set directly and must not be created on the way: each name becomes this text
    // followed by its fallback, and the disk stays untouched.
    main->TempFolder = "C:\\no such folder\\";
    main->MakeTempFiles();
    for (const Field& field : Fields) {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(AnsiString("C:\\no such folder\\") + field.fallback, main->*field.member);
    }
    EXPECT_FALSE(fs::exists(DriveC() / "no such folder"));
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(JobFilesTest, EachFileFallsBackOnItsOwn)
{
    // A folder whose Windows name is 251 characters with its backslash: "kvrF.TMP" still fits in a
    // name of 259 characters, the next number's "kvr10.TMP" does not. The first name asked for gets
    // kvrF; every later one finds F taken, cannot form 10, and falls back.
    std::string base = Win(root) + "\\";
    const std::size_t wanted = 251;
    // Keeps the unsigned subtraction below from wrapping and leaves at least two characters for
    // the folder's own name.
    ASSERT_LT(base.size() + 2, wanted);
    // The filler makes up the exact length: with a base of 40 characters it is 210 long, and 40 +
    // 210 + 1 for the backslash is 251.
    fs::path folder = root / std::string(wanted - base.size() - 1, 'x');
    fs::create_directories(folder);
    const std::string windowsFolder = Win(folder) + "\\";
    ASSERT_EQ(wanted, windowsFolder.size());

    win32::SetTempNameStart(0xF);
    main->TempFolder = windowsFolder.c_str();
    main->MakeTempFiles();
    // The ".bat" comes on after the system has accepted its own name: 251 + 8 fits in 259,
    // although the finished batch name has 263 characters.
    EXPECT_EQ(AnsiString(windowsFolder + "kvrF.TMP.bat"), main->BatchFile);
    for (const Field& field : Fields) {
        if (field.member == &TMain::BatchFile)
            continue;
        SCOPED_TRACE(field.name);
        EXPECT_EQ(AnsiString(windowsFolder + field.fallback), main->*field.member);
    }
    EXPECT_EQ((std::set<std::string>{"kvrF.TMP"}), Names(folder));
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(JobFilesTest, ChoosingTheNamesSweepsFirst)
{
    // With a fixed start the six names are known beforehand: they take 100 to 105 in the order of
    // Fields, so the batch file gets 100 and the input file 105.
    win32::SetTempNameStart(0x100);
    WriteText(TempDir() / "kvrAAAA.TMP", "");
    WriteText(TempDir() / "kvrAAAA.TMP.bat", "old batch");
    // The sweep has to come before the names are made. The new empty files match the swept pattern
    // as well, so a later sweep would delete them together with the old pair.
    UseSystemTempFolder();
    EXPECT_EQ(AnsiString("C:\\windows\\temp\\kvr100.TMP.bat"), main->BatchFile);
    EXPECT_EQ(AnsiString("C:\\windows\\temp\\kvr105.TMP"), main->InputFile);
    EXPECT_EQ((std::set<std::string>{"kvr100.TMP", "kvr101.TMP", "kvr102.TMP", "kvr103.TMP", "kvr104.TMP",
                                     "kvr105.TMP"}),
              Names(TempDir()));
}

TEST_F(JobFilesTest, ChoosingTheNamesAgainGivesNewNames)
{
    win32::SetTempNameStart(0x100);
    UseSystemTempFolder();
    // A second start far from the first keeps the two rounds apart: a file numbered 1xx that is
    // still there could only be a leftover. ArgsFile is third in the order, hence 202.
    win32::SetTempNameStart(0x200);
    main->MakeTempFiles();
    EXPECT_EQ((std::set<std::string>{"kvr200.TMP", "kvr201.TMP", "kvr202.TMP", "kvr203.TMP", "kvr204.TMP",
                                     "kvr205.TMP"}),
              Names(TempDir()))
        << "the first six were swept";
    EXPECT_EQ(AnsiString("C:\\windows\\temp\\kvr202.TMP"), main->ArgsFile);
}

// ---- the sweep -----------------------------------------------------------------------------------

TEST_F(JobFilesTest, TheSweepRemovesBothPatternsAndNothingElse)
{
    const fs::path temp = TempDir();
    // These cover both endings, upper and lower case, and "kvr.TMP", where nothing stands between
    // the prefix and the ending.
    for (const char* name :
         {"kvr1.TMP", "kvrAB.tmp", "KVR3.TMP", "kvr.TMP", "kvr1.TMP.bat", "kvrZ.bat", "kvr2.BAT"})
        WriteText(temp / name, "job");
    // Near misses: another prefix, a character before the prefix, another ending, or the right
    // ending in the middle of the name. The fallback names do not begin with kvr, so a sweep
    // leaves them alone too.
    for (const char* name :
         {"other.TMP", "xkvr1.TMP", "kvr1.txt", "kvr1.TMP.txt", "kvr.bat.old", "Kavrum_.bat", "Args_.txt"})
        WriteText(temp / name, "keep");
    // Sets the folder without choosing names, so that the folder holds nothing but the files
    // written above.
    main->TempFolder = main->SystemTempPath;
    main->DeleteTempFile();
    EXPECT_EQ((std::set<std::string>{"other.TMP", "xkvr1.TMP", "kvr1.txt", "kvr1.TMP.txt", "kvr.bat.old",
                                     "Kavrum_.bat", "Args_.txt"}),
              Names(temp));
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(JobFilesTest, WithoutAnyTmpFileTheBatchFilesAreNotLookedFor)
{
    const fs::path temp = TempDir();
    // The search for .TMP files comes first, and finding none ends the sweep. "kvr1.TMP.bat" does
    // not count as one, because its name goes on after .TMP.
    WriteText(temp / "kvr1.TMP.bat", "job");
    WriteText(temp / "kvrZ.bat", "job");
    main->TempFolder = main->SystemTempPath;
    main->DeleteTempFile();
    EXPECT_EQ((std::set<std::string>{"kvr1.TMP.bat", "kvrZ.bat"}), Names(temp));
}

TEST_F(JobFilesTest, WhatTheSweepCannotRemoveStaysSilently)
{
    const fs::path temp = TempDir();
    fs::create_directory(temp / "kvrDIR.TMP"); // a folder: DeleteFileA refuses it
    WriteText(temp / "kvrDIR.TMP" / "inside", "x");
    // These two must go although the folder beside them cannot: one refused deletion does not end
    // the sweep, nor does it keep the batch files from being searched.
    WriteText(temp / "kvr1.TMP", "");
    WriteText(temp / "kvr1.TMP.bat", "");
    main->TempFolder = main->SystemTempPath;
    main->DeleteTempFile();
    EXPECT_EQ((std::set<std::string>{"kvrDIR.TMP"}), Names(temp));
    EXPECT_TRUE(script.Done()) << script.Report();
}

// Another Kavrum using the same folder holds its running job's files open; a crashed one's files
// are held by nobody.
TEST_F(JobFilesTest, TheSweepLeavesTheFilesAnotherProgramHoldsOpen)
{
    UseSystemTempFolder();
    const fs::path temp = TempDir();
    WriteText(temp / "kvrBEEF.TMP", "another Kavrum's listing");
    WriteText(temp / "kvrDEAD.TMP", "a crashed run's listing");
    kvtest::Holder other({temp / "kvrBEEF.TMP"});
    ASSERT_TRUE(other.Ready());
    main->DeleteTempFile();
    EXPECT_EQ((std::set<std::string>{"kvrBEEF.TMP"}), Names(temp)) << "ours and the crashed run's are gone";
    EXPECT_EQ("another Kavrum's listing", ReadText(temp / "kvrBEEF.TMP"));
    other.Release();
    main->DeleteTempFile();
    EXPECT_TRUE(Names(temp).empty());
    EXPECT_TRUE(script.Done()) << script.Report();
}

TEST_F(JobFilesTest, AFolderWithoutItsTrailingBackslashIsNotSweptOfTheNamesMadeInIt)
{
    // AnsiString counts characters from 1, so this takes all but the last one, the backslash.
    const AnsiString folder = main->SystemTempPath.SubString(1, main->SystemTempPath.Length() - 1);
    ASSERT_EQ(AnsiString("C:\\windows\\temp"), folder);
    main->TempFolder = folder;
    main->MakeTempFiles();
    for (const Field& field : Fields) {
        if (field.member == &TMain::BatchFile)
            continue;
        SCOPED_TRACE(field.name);
        EXPECT_EQ(0u, (main->*field.member).str().rfind("C:\\windows\\temp\\kvr", 0))
            << "the system adds the backslash";
    }
    main->DeleteTempFile(); // searches "C:\windows\tempkvr*.TMP"
    EXPECT_EQ(6u, Names(TempDir()).size()) << "none of the six was found";
}

TEST_F(JobFilesTest, ASweepOfAMissingFolderDoesNothing)
{
    main->TempFolder = "C:\\no such folder\\";
    // A search that finds no folder ends like one that finds no file: nothing is thrown and no box
    // appears.
    main->DeleteTempFile();
    EXPECT_TRUE(script.Done()) << script.Report();
}

// ---- writing -------------------------------------------------------------------------------------

TEST_F(JobFilesTest, TheTextIsTheWholeFileWithNoLineEndAdded)
{
    UseSystemTempFolder();
    // The blanks at both ends belong to the text, so three bytes are expected and a trimmed or
    // completed line would show in the size.
    main->WriteFile(main->ListFile, " * ");
    EXPECT_EQ(3u, fs::file_size(Linux(main->ListFile)));
    EXPECT_EQ(" * ", ReadText(Linux(main->ListFile)));

    // A line break inside a name and the two bytes of a UTF-8 letter would reveal any translation
    // of line ends or character sets.
    main->WriteFile(main->ListFile, " \"a b\\c.txt\" \"d\r\ne\" \xC3\xA9");
    EXPECT_EQ(" \"a b\\c.txt\" \"d\r\ne\" \xC3\xA9", ReadText(Linux(main->ListFile))) << "bytes unchanged";

    // Shorter than the text before it, so a file that was overwritten but not emptied would still
    // show the old tail.
    main->WriteFile(main->ListFile, "xy");
    EXPECT_EQ("xy", ReadText(Linux(main->ListFile))) << "an existing file is emptied first";

    // Empty text still opens and empties the file. It neither skips the call nor removes the file.
    main->WriteFile(main->ListFile, "");
    EXPECT_TRUE(fs::exists(Linux(main->ListFile)));
    EXPECT_EQ(0u, fs::file_size(Linux(main->ListFile)));
}

TEST_F(JobFilesTest, ANewFileIsPrivate)
{
    UseSystemTempFolder();
    // The system makes only the .TMP file for this name, so the .bat does not exist yet and its
    // mode comes from WriteFile alone.
    main->WriteFile(main->BatchFile, "\"C:\\jar\\jar32.exe\" @C:\\windows\\temp\\kvr1.TMP");
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, Mode(Linux(main->BatchFile)));
}

TEST_F(JobFilesTest, AFileThatCannotBeOpenedIsReportedWithItsName)
{
    EXPECT_EQ(AnsiString("Error opening: C:\\no such folder\\Args_.txt"),
              WriteError("C:\\no such folder\\Args_.txt", " l \"a.j\""));
    // Here the path exists but cannot be opened for writing. The message has the same form as for
    // a missing folder, and for an empty name it simply ends after the colon.
    EXPECT_EQ(AnsiString("Error opening: C:\\windows\\temp"), WriteError("C:\\windows\\temp", "x"))
        << "a folder";
    EXPECT_EQ(AnsiString("Error opening: "), WriteError("", "x"));
    EXPECT_TRUE(script.Done()) << script.Report() << "WriteFile shows nothing: the command does";
}

TEST_F(JobFilesTest, NoJobFileIsWrittenThroughALink)
{
    const fs::path target = root / "elsewhere.txt";
    WriteText(target, "precious");
    fs::create_symlink(target, TempDir() / "Args_.txt");
    // The refusal must come before the file is emptied, or the target would lose its contents even
    // though an error is reported. The link itself is left in place.
    EXPECT_EQ(AnsiString("Error opening: C:\\windows\\temp\\Args_.txt"),
              WriteError("C:\\windows\\temp\\Args_.txt", " l -gsecret99 \"a.j\""));
    EXPECT_EQ("precious", ReadText(target));
    EXPECT_TRUE(fs::is_symlink(TempDir() / "Args_.txt"));
}

TEST_F(JobFilesTest, AFailedWriteIsReportedLikeAFailedOpen)
{
    // A full disk: /dev/full takes the open and refuses every byte. Z: is the root of Linux.
    ASSERT_TRUE(fs::exists("/dev/full"));
    // The open succeeds here, so the error shows up only when the bytes are written out. Checking
    // the open alone would report success for a file that holds nothing.
    EXPECT_EQ(AnsiString("Error opening: Z:\\dev\\full"), WriteError("Z:\\dev\\full", " x \"a.j\" @list"));
    EXPECT_EQ(AnsiString(""), WriteError("Z:\\dev\\null", " x \"a.j\" @list"))
        << "the same path to a sink works";
    // Without a byte to write the device has nothing to refuse, so empty text counts as success
    // even here.
    EXPECT_EQ(AnsiString(""), WriteError("Z:\\dev\\full", "")) << "nothing to write, nothing lost";
}

} // namespace
