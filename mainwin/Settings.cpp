// The main window's settings and the default folders of the extract and add dialogs.
#include <memory>

#include "dialogs/Config_unit.h"
#include "mainwin/Main_unit.h"
#include "platform/vcl/Registry.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/paths.h"

namespace {

// The pick of a default-folder choice: 1 the last folder used, 2 the configured folder, 0 and any
// other value the current archive's folder (which ends with its backslash or colon).
AnsiString PickByChoice(TDefaultFolderMode mode, const AnsiString& archive, const AnsiString& last,
                        const AnsiString& configured)
{
    switch (mode) {
    case 1:
        return last;
    case 2:
        return configured;
    default:
        return ExtractFilePath(archive);
    }
}

// A recent name as stored, or "" when it cannot be read or must not be used: a double quote or
// a control character would reach jar32's argument lines.
AnsiString ReadRecent(TRegistry& registry, const AnsiString& name)
{
    AnsiString text;
    try {
        text = registry.ReadString(name);
    } catch (const ERegistryException&) {
        return AnsiString(); // unreadable: skipped
    }
    for (const char c : text.str())
        if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return AnsiString();
    return text;
}

// A folder value as stored, or fallback when it is missing, empty or cannot be read.
AnsiString ReadFolder(TRegistry& registry, const AnsiString& name, const AnsiString& fallback)
{
    try {
        const AnsiString text = registry.ReadString(name);
        return text.IsEmpty() ? fallback : text;
    } catch (const ERegistryException&) {
        return fallback;
    }
}

// The configured temporary folder as the job files need it: ending with its backslash, so that a
// file's name is the folder directly followed by the file's. Empty means the system's folder.
AnsiString TempFolderInUse(const AnsiString& configured, const AnsiString& system)
{
    if (configured.IsEmpty())
        return system;
    const char last = configured[configured.Length()];
    return last == '\\' || last == '/' ? configured : configured + "\\";
}

} // namespace

void TMain::ReadAllSettings()
{
    Configuration->ReadSettings(StartUpFolderMode, StartUpFolder, ExtractFolderMode, ExtractFolder,
                                AddFolderMode, AddFolder, TempFolderMode, ConfiguredTempFolder, Jar32Path,
                                UseInternalCheck, RunDirect, ShowConsole, true);
    // The folders and the Jar32 path are typed by the user, who may give Linux paths: they are
    // taken in their Windows form (the form keeps and stores the texts as typed).
    for (AnsiString* typed : {&StartUpFolder, &ExtractFolder, &AddFolder, &ConfiguredTempFolder, &Jar32Path})
        *typed = AnsiString(win32::FromTypedPath(typed->str()));
    TempFolder = TempFolderMode != 0 ? TempFolderInUse(ConfiguredTempFolder, SystemTempPath) : SystemTempPath;
    MakeTempFiles();

    auto registry = std::make_unique<TRegistry>();
    registry->RootKey = HKEY_CURRENT_USER;
    if (registry->OpenKey(SettingsKey, false)) {
        // Oldest first, so that "Recent1" ends at the head of the list.
        for (const char* name : {"Recent4", "Recent3", "Recent2", "Recent1"})
            Add2Recent(ReadRecent(*registry, name));
        LastExtractFolder = ReadFolder(*registry, "Last ExtractFolder", "c:\\");
        LastAddFolder = ReadFolder(*registry, "Last Add Folder", "c:\\");
        LastOpenArchive = ReadFolder(*registry, "Last Open Archive", "");
        registry->CloseKey();
    } else {
        LastExtractFolder = "c:\\";
        LastAddFolder = "c:\\";
        LastOpenArchive = "";
    }
    if (LastAddFolder.IsEmpty())
        LastAddFolder = "c:\\";
    if (LastExtractFolder.IsEmpty())
        LastExtractFolder = "c:\\";
}

void TMain::SaveSettings()
{
    auto registry = std::make_unique<TRegistry>();
    registry->RootKey = HKEY_CURRENT_USER;
    if (!registry->OpenKey(SettingsKey, true)) {
        ErrorMsg("Error writing to registry");
        return;
    }
    // Each value on its own: one that cannot be written keeps its stored text, and the next is tried.
    auto write = [&](const AnsiString& name, const AnsiString& value) {
        try {
            registry->WriteString(name, value);
        } catch (const ERegistryException&) {
            // Not reported: the stored value stays as it was.
        }
    };
    for (int n = 1; n <= 4; ++n)
        if (RecentList->Count >= n)
            write("Recent" + AnsiString(n), RecentList->Strings[n - 1]);
    write("Last ExtractFolder", LastExtractFolder);
    write("Last Add Folder", LastAddFolder);
    write("Last Open Archive", LastOpenArchive);
    registry->CloseKey();
}

void TMain::SaveSettingsnow1Click(TObject* Sender)
{
    SaveSettings();
    Configuration->SaveSettings();
}

void TMain::Configure1Click(TObject* Sender)
{
    Configuration->Execute();
    ReadAllSettings();
}

AnsiString TMain::GetExtractFolder()
{
    const AnsiString pick = PickByChoice(ExtractFolderMode, CurrentArchive, LastExtractFolder, ExtractFolder);
    return isDirAndExists(pick) ? pick : AnsiString(win32::CurrentDirectory());
}

AnsiString TMain::GetAddFolder()
{
    const AnsiString pick = PickByChoice(AddFolderMode, CurrentArchive, LastAddFolder, AddFolder);
    return isDirAndExists(pick) ? pick : AnsiString(win32::CurrentDirectory());
}
