// Adding files: the add dialog's road (the add dialog builds the switches and the names) and the
// job every road of adding ends with.
#include "archive/CommandJob.h"
#include "archive/DoneOnExit.h"
#include "dialogs/AddDialog1_unit.h"
#include "mainwin/Main_unit.h"
#include "platform/vcl/StdCtrls.h"

namespace {

// What the add dialog's browser shows instead of a folder while it lists the drives.
constexpr const char* kDriveView = "My Computer";

constexpr const char* kNoFolder =
    "There is a problem getting the right directory, please try this operation again";

} // namespace

void TMain::AddBtnClick(TObject* Sender)
{
    if (AddFiles(CurrentArchive, false) && !List())
        CloseFile();
    FocusList();
}

bool TMain::AddFiles(const AnsiString& ArchiveName, bool fromDrop)
{
    return fromDrop ? AddDroppedFiles() : AddThroughDialog(ArchiveName);
}

bool TMain::AddThroughDialog(const AnsiString& ArchiveName)
{
    AddDialog1->Password->Text = Password;
    AddDialog1->PasswordCheckBox->Checked = !Password.IsEmpty();
    AnsiString switches;
    AnsiString list;
    if (AddDialog1->Execute(GetAddFolder(), switches, list, false))
        return false;
    // The browser left on the drives (or on nothing) names no folder: neither the names nor a
    // working folder can come from it, and it is not worth remembering.
    const AnsiString folder = AddDialog1->CurrentFolder;
    if (folder.IsEmpty() || folder == kDriveView) {
        ErrorMsg(kNoFolder);
        return false;
    }
    if (!ShowConsole)
        switches += " -y ";
    if (AddDialog1->PasswordCheckBox->Checked)
        Password = AddDialog1->Password->Text;
    // The switches carry the dialog's password exactly when it is the one taken back here.
    if (!CheckPassword())
        return false;
    LastAddFolder = folder;
    // Full names are added from anywhere, so the job runs in the temporary folder; bare names and
    // a wildcard are meant in the dialog's folder (a wildcard there would take in the job files,
    // and with Move delete them).
    const bool fullNames = AddDialog1->FolderNamesCheckBox->Checked && !AddDialog1->WilcardCheckBox->Checked;
    const AnsiString workingDir = fullNames ? TempFolder : folder;
    if (workingDir.IsEmpty()) {
        ErrorMsg(kNoFolder);
        return false;
    }
    const AnsiString arguments = switches + "\"" + ArchiveName + "\" @" + ListFile;
    DoneOnExit done(*this);
    return RunAddJob(list, arguments, workingDir, ShowConsole);
}

bool TMain::RunAddJob(const AnsiString& List, const AnsiString& Arguments, const AnsiString& WorkingDir,
                      bool Console)
{
    if (!Written(*this, [&] {
            WriteFile(ListFile, List);
            WriteFile(ArgsFile, Arguments);
        }))
        return false;
    return RunJob(*this, WorkingDir, Console);
}
