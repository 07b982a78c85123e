// The main window's settings and the default folders of the extract and add dialogs.
#include "mainwin/Main_unit.h"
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

} // namespace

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
