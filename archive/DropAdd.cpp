// Adding files dropped on the main window or pasted from the clipboard: the drag-and-drop add
// dialog chooses the archive and the options, the main window builds Jar32's switches from its
// boxes and the list file from the names, and the add job runs.
#include "archive/DoneOnExit.h"
#include "dialogs/AddDialog2_unit.h"
#include "dialogs/AddSwitches.h"
#include "mainwin/Main_unit.h"
#include "mainwin/filedrag.h"
#include "platform/components/ExtListView.h"
#include "platform/components/SpeedBar.h"
#include "platform/components/ToolEdit.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/paths.h"
#include "platform/win32/shellapi.h"

namespace {

enum class Road { Drop, Paste };

// Whether the names lie in more than one folder.
bool SeveralFolders(TStringList* NameWithPath, int Count)
{
    for (int i = 1; i < Count; ++i)
        if (ExtractFilePath(NameWithPath->Strings[i]) != ExtractFilePath(NameWithPath->Strings[0]))
            return true;
    return false;
}

// The drop and paste roads from the drag-and-drop add dialog to the end of their job: true when
// the job ran and Jar32 reported success. The busy look is left to the caller.
bool AddNames(TMain& main, TStringList* NameWithPath, TStringList* NameOnly, int Count, Road road)
{
    if (Count <= 0)
        return false;
    TAddDialog2* dialog = AddDialog2;
    const AnsiString firstFolder = ExtractFilePath(NameWithPath->Strings[0]);
    dialog->Action->ItemIndex = 0;
    dialog->Compression->ItemIndex = 0;
    dialog->Spandisksize->ItemIndex = 1;
    dialog->DirectoryEdit1->Text = firstFolder;
    const bool open = main.AddBtn->Enabled;
    if (open ? dialog->Execute(main.CurrentArchive, ExtractFilePath(main.CurrentArchive), Count)
             : dialog->Execute(firstFolder, firstFolder, Count))
        return false;

    // The chosen archive is current from now on, whatever becomes of the job, and its commands
    // with it, as for an archive begun with New.
    main.SetCurrentFile(dialog->ArchiveName);
    main.SetButtonsTo(true);
    const AnsiString archive = "\"" + main.CurrentArchive + "\"";
    const char* action = SwitchOf(AddActionSwitches, dialog->Action->ItemIndex);
    const char* compression = SwitchOf(CompressionSwitches, dialog->Compression->ItemIndex);
    const char* span =
        dialog->SpandiskBox->Checked ? SwitchOf(SpanSizeSwitches, dialog->Spandisksize->ItemIndex) : "";
    if (action == nullptr || compression == nullptr || span == nullptr) {
        ShowNoSwitchError();
        return false;
    }
    AnsiString switches = AnsiString(action) + compression + span;
    if (road == Road::Drop && !main.ShowConsole)
        switches += " -y ";

    // The folder as typed (a Linux path too); empty when the user emptied the edit.
    const AnsiString folder(win32::FromTypedPath(dialog->DirectoryEdit1->Text.Get().str()));
    main.LastAddFolder = folder;
    const bool folderNames = dialog->FolderNamesCheckBox->Checked;
    const AnsiString workingDir =
        folderNames || folder.IsEmpty() ? main.TempFolder : AnsiString(win32::AbsolutePath(folder.str()));
    if (dialog->RecurseFolders->Checked)
        switches += "-r ";

    // Bare names are looked up in the working folder: when that is not the one folder they all
    // come from (no folder given, or names from several folders), only their full names find them,
    // and Move then never deletes a namesake in the temporary folder.
    const bool fullNames = folderNames || folder.IsEmpty() || SeveralFolders(NameWithPath, Count);
    AnsiString list;
    for (int i = 0; i < Count; ++i) {
        const AnsiString name = NameWithPath->Strings[i];
        list += " \"" + (fullNames ? name : AnsiString(NameOnly->Strings[i]));
        list += main.isDirAndExists(name) ? "\\*\"" : "\"";
    }
    const AnsiString arguments = switches + archive + " @" + main.ListFile;
    return main.RunAddJob(list, arguments, workingDir, road == Road::Drop ? main.ShowConsole : true);
}

// After a drop or paste that made another archive current: unless that archive was listed, its
// title must not stand over the rows and totals of the archive before (a delete would then act on
// the new archive with their names). It is listed when its file is there and no listing of it has
// failed already; otherwise the list is emptied.
void ShowOnlyTheCurrentArchive(TMain& main, const AnsiString& previous, bool listed, bool listingFailed)
{
    if (listed || main.CurrentArchive == previous)
        return;
    if (!listingFailed && IsRegularFile(main.CurrentArchive) && main.List())
        return;
    main.ListView->Items->Clear();
    main.SetStatusBar("", "", "");
}

} // namespace

bool TMain::AddDroppedFiles()
{
    DoneOnExit done(*this);
    return AddNames(*this, FileDrag1->NameWithPath, FileDrag1->NameOnly, FileDrag1->FileCount, Road::Drop);
}

void TMain::FileDrag1Drop(TObject* Sender)
{
    if (FileDrag1->FileCount == 1 && LowerCase(FileDrag1->Extension->Strings[0]) == "j") {
        OpenJarFile(FileDrag1->NameWithPath->Strings[0], true);
        return;
    }
    const AnsiString previous = CurrentArchive;
    bool listed = false;
    bool listingFailed = false;
    if (AddFiles(CurrentArchive, true)) {
        listed = List();
        listingFailed = !listed;
    }
    ShowOnlyTheCurrentArchive(*this, previous, listed, listingFailed);
}

bool TMain::PasteFilesFromClipboard(TStringList* NameWithPath, TStringList* NameOnly, TStringList* Extension,
                                    int& Count)
{
    TClipboard* clipboard = Clipboard();
    if (!clipboard->HasFormat(CF_HDROP))
        return false;
    clipboard->Open();
    // The handle stays the clipboard's.
    try {
        Count = ReadDropNames(static_cast<HDROP>(clipboard->GetAsHandle(CF_HDROP)), NameWithPath, NameOnly,
                              Extension);
    } catch (...) {
        clipboard->Close();
        throw;
    }
    clipboard->Close();
    // A list that changed since the check into one without a file of this machine gives no names.
    return Count > 0;
}

void TMain::PasteFiles1Click(TObject* Sender)
{
    TStringList names, parts, extensions;
    int count = 0;
    if (!PasteFilesFromClipboard(&names, &parts, &extensions, count))
        return;
    const AnsiString previous = CurrentArchive;
    bool listed = false;
    bool listingFailed = false;
    {
        // The busy look ends however the paste ends, also when the listing gives up early.
        DoneOnExit done(*this);
        if (AddNames(*this, &names, &parts, count, Road::Paste)) {
            listed = List();
            listingFailed = !listed;
        }
    }
    ShowOnlyTheCurrentArchive(*this, previous, listed, listingFailed);
}
