// Extracting, deleting, testing and viewing members: each command builds its argument line and
// list file, runs one Jar32 job and reports how it ended.
#include <optional>
#include <string>

#include "archive/CommandJob.h"
#include "archive/DoneOnExit.h"
#include "dialogs/DeleteDialog_unit.h"
#include "dialogs/ExtractDialog_unit.h"
#include "mainwin/Main_unit.h"
#include "platform/components/ExtListView.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/paths.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/winuser.h"

namespace {

AnsiString Quoted(const AnsiString& text)
{
    return "\"" + text + "\"";
}

// A row's name in a list file: its folder text ("\" for the root) and its caption.
AnsiString RowName(TListItem* row)
{
    return row->SubItems->Strings[3] + row->Caption;
}

TListItem* NextSelected(TExtListView* list, TListItem* after)
{
    return list->GetNextItem(after, sdAll, TItemStates{isSelected});
}

// The list file of extract and delete for what the dialog chose: every member, the names and
// wildcards exactly as typed, or the selected rows in the list's order.
AnsiString ListFileText(const TRadioButton* AllFiles, const TRadioButton* WildCardFiles,
                        const TEdit* WildCard, TExtListView* list)
{
    if (AllFiles->Checked)
        return " * ";
    if (WildCardFiles->Checked)
        return " " + WildCard->Text + " ";
    AnsiString text;
    for (TListItem* row = NextSelected(list, nullptr); row != nullptr; row = NextSelected(list, row))
        text += " " + Quoted(RowName(row));
    return text;
}

// The destination as the extract dialog left it, in the form the job gets and the settings keep:
// one pair of surrounding quotes removed, a Linux path mapped through the drive table, a relative
// name made absolute. Empty when nothing was given.
AnsiString DestinationOf(const AnsiString& chosen)
{
    const std::string typed = win32::FromTypedPath(chosen.str());
    if (Trim(AnsiString(typed)).IsEmpty())
        return "";
    return AnsiString(win32::AbsolutePath(typed));
}

// No folder name holds a double quote or a control character; in the argument line either would
// end the quoted destination or the line itself, and what followed would be read as switches.
bool CanBeQuoted(const AnsiString& folder)
{
    for (char c : folder.str())
        if (c == '"' || static_cast<unsigned char>(c) < ' ' || c == 0x7F)
            return false;
    return true;
}

// A row's caption that names a file inside the folder it is extracted into, and nothing else.
bool IsPlainFileName(const AnsiString& caption)
{
    const std::string& name = caption.str();
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

} // namespace

void TMain::ExtractBtnClick(TObject* Sender)
{
    ExtractFiles();
    FocusList();
}

void TMain::DeleteBtnClick(TObject* Sender)
{
    DeleteFiles();
    FocusList();
}

bool TMain::ExtractFiles()
{
    if (ListView->Items->Count == 0) {
        ErrorMsg("Nothing to extract !");
        return false;
    }
    if (!CheckPassword())
        return false;
    const AnsiString folder = GetExtractFolder();
    if (ExtractDialog->Execute(ListView->SelCount, folder))
        return false;
    const AnsiString list = ListFileText(ExtractDialog->AllFiles, ExtractDialog->WildCardFiles,
                                         ExtractDialog->WildCard, ListView);
    const AnsiString destination = DestinationOf(ExtractDialog->ChosenFolder);
    if (destination.IsEmpty()) {
        ErrorMsg("No destination folder given !");
        return false;
    }
    if (!CanBeQuoted(destination)) {
        ErrorMsg("Not a valid destination folder: " + destination);
        return false;
    }
    LastExtractFolder = destination;

    // With folder names the members go to their folders below the destination (x), without
    // them straight into it (e). Files already there are replaced only when the box says so;
    // otherwise Jar32 keeps them, also under the hidden console's -y.
    const AnsiString command = ExtractDialog->FolderNamesCheckBox->Checked ? " x " : " e ";
    AnsiString arguments = ShowConsole ? command : command + "-y ";
    if (!Password.IsEmpty())
        arguments += " -g" + Password + " ";
    arguments += Quoted(CurrentArchive) + " @" + ListFile + " -o" + Quoted(destination);
    arguments += ExtractDialog->OverwriteCheckBox->Checked ? " -jo" : " -jk";
    if (!Written(*this, [&] {
            WriteFile(ArgsFile, arguments);
            WriteFile(ListFile, list);
        }))
        return false;
    DoneOnExit done(*this);
    return RunJob(*this, TempFolder, ShowConsole);
}

bool TMain::DeleteFiles()
{
    if (ListView->Items->Count == 0) {
        ErrorMsg("Nothing to delete !");
        return false;
    }
    if (!CheckPassword())
        return false;
    if (DeleteDialog->Execute(ListView->SelCount))
        return false;
    const AnsiString list =
        ListFileText(DeleteDialog->AllFiles, DeleteDialog->WildCardFiles, DeleteDialog->WildCard, ListView);
    AnsiString arguments = Password.IsEmpty() ? AnsiString(" d ") : " d -g" + Password + " ";
    arguments += ShowConsole ? "\"" : " -y \"";
    arguments += CurrentArchive + "\" @" + ListFile;
    if (!Written(*this, [&] {
            WriteFile(ArgsFile, arguments);
            WriteFile(ListFile, list);
        }))
        return false;
    // In the archive's own folder, so that Jar32 builds the new archive beside the old one.
    AnsiString workingDir = ExtractFilePath(CurrentArchive);
    if (workingDir.IsEmpty())
        workingDir = TempFolder;
    DoneOnExit done(*this);
    if (!RunJob(*this, workingDir, ShowConsole))
        return false; // the member list stays as it was
    return List();
}

void TMain::Test()
{
    const AnsiString arguments = (ShowConsole ? " t " : " t -y ") + Quoted(CurrentArchive);
    if (!Written(*this, [&] { WriteFile(ArgsFile, arguments); }))
        return;
    DoneOnExit done(*this);
    // The two run modes have their own wording of the notice.
    const bool direct = RunDirect;
    if (RunJob(*this, TempFolder, ShowConsole))
        MessageDlg(direct ? "No errors detected !" : "No Errors Detected", mtInformation,
                   TMsgDlgButtons{mbOK}, 0);
}

void TMain::ViewBtnClick(TObject* Sender)
{
    const int selected = ListView->SelCount;
    if (selected <= 0) {
        ErrorMsg("No file selected to view");
        return;
    }
    if (selected >= 2) {
        ErrorMsg("Cannot view multiple files");
        return;
    }
    TListItem* row = NextSelected(ListView, nullptr);
    const AnsiString caption = row->Caption;
    if (!IsPlainFileName(caption)) {
        ErrorMsg("Cannot view \"" + caption + "\": not a plain file name");
        return;
    }
    // A folder of its own for each view, so that nothing already in the temporary folder (a job
    // file, an earlier view, a link someone put there) is written over or opened. Neither sweep of
    // the job files matches its name; the viewed file stays in it.
    const std::optional<std::string> made = win32::MakePrivateFolder(TempFolder.str(), "kvview-");
    if (!made) {
        ErrorMsg("Cannot make a folder to view the file in: " + TempFolder);
        return;
    }
    const AnsiString folder(*made);
    if (!Written(*this, [&] {
            WriteFile(ListFile, " " + Quoted(RowName(row)) + " ");
            WriteFile(ArgsFile,
                      " e -y " + Quoted(CurrentArchive) + " @" + ListFile + " -o" + Quoted(folder) + " ");
        })) {
        RemoveDirectoryA(folder.c_str());
        return;
    }
    bool extracted = false;
    {
        DoneOnExit done(*this);
        extracted = Execute(Jar32CommandLine(), TempFolder, false);
    }
    // Jar32 also counts a name that matched nothing as success: open only what this job wrote,
    // a regular file of its own, made unable to run.
    const AnsiString file = folder + caption;
    if (!extracted || !win32::PrepareForOpening(file.str())) {
        RemoveDirectoryA(folder.c_str()); // when it is empty
        return;
    }
    ShellExecuteA(Handle, nullptr, file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
