// The job files in the temporary folder: their names, their sweep and how they are written.
#include <array>

#include "mainwin/Main_unit.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/windows.h"

namespace {

struct JobFile {
    AnsiString TMain::*field;
    const char* fallback;
};

// In the order the names are asked for.
constexpr std::array<JobFile, 6> JobFiles{{
    {&TMain::BatchFile, "Kavrum_.bat"},
    {&TMain::ListFile, "FilesList.txt"},
    {&TMain::ArgsFile, "Args_.txt"},
    {&TMain::ErrorFile, "Errfile.txt"},
    {&TMain::OutputFile, "Ouput_.txt"},
    {&TMain::InputFile, "Input_.txt"},
}};

// Removes every file in folder matching pattern; false when nothing matched at all.
bool RemoveMatches(const AnsiString& folder, const char* pattern)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do {
        DeleteFileA((folder + found.cFileName).c_str()); // a file that stays is left, silently
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}

} // namespace

void TMain::MakeTempFiles()
{
    DeleteTempFile();
    for (const JobFile& file : JobFiles) {
        char name[MAX_PATH];
        if (GetTempFileNameA(TempFolder.c_str(), "kvr", 0, name) != 0) {
            this->*file.field = name;
            if (file.field == &TMain::BatchFile)
                BatchFile += ".bat";
        } else {
            this->*file.field = TempFolder + file.fallback;
        }
    }
}

void TMain::DeleteTempFile()
{
    // No "kvr*.TMP" left means no job of ours left anything: the batch files are not looked for.
    if (RemoveMatches(TempFolder, "kvr*.TMP"))
        RemoveMatches(TempFolder, "kvr*.bat");
}

void TMain::WriteFile(const AnsiString& FileName, const AnsiString& Text)
{
    // Private to the user (the argument line can hold the password) and never through a link.
    HANDLE file = CreateFileA(FileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw AnsiString("Error opening: " + FileName);
    // A short write or a failed close (a full disk) would leave a truncated line for Jar32 to act
    // on: report it like a failed open.
    DWORD written = 0;
    const bool wrote =
        ::WriteFile(file, Text.c_str(), static_cast<DWORD>(Text.Length()), &written, nullptr) &&
        written == static_cast<DWORD>(Text.Length());
    const bool closed = CloseHandle(file);
    if (!wrote || !closed)
        throw AnsiString("Error opening: " + FileName);
}
