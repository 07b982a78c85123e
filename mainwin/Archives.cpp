// Opening, creating and closing archives, the title, and the list of recent archives.
#include "mainwin/Main_unit.h"
#include "platform/components/ExtListView.h"
#include "platform/components/MSOfficeCaption.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/crt.h"
#include "platform/win32/paths.h"

namespace {

constexpr int RecentMax = 4;

} // namespace

void TMain::FocusList()
{
    // The class library refuses to focus a control that cannot take it (the window is not shown
    // yet, or is hidden): that is no reason to abandon the command that asked.
    if (ListView->CanFocus())
        ListView->SetFocus();
}

// Only a regular file can be an archive: a folder, a FIFO or a device counts as missing, so none
// of them is ever opened for reading.
bool IsRegularFile(const AnsiString& Name)
{
    struct crt::stat status {};
    return crt::stat(Name.c_str(), &status) == 0 && (status.st_mode & crt::ST_IFMT) == crt::ST_IFREG;
}

bool ListContains(const AnsiString& Text, TStringList* List)
{
    for (int i = 0; i < List->Count; ++i)
        if (List->Strings[i] == Text)
            return true;
    return false;
}

AnsiString ShortenPath(const AnsiString& Path)
{
    if (Path.Length() <= 20)
        return Path;
    return Path.SubString(1, 3) + "...\\" + ExtractFileName(Path);
}

bool TMain::OpenJarFile(const AnsiString& Name, bool addToRecent)
{
    if (!IsRegularFile(Name)) {
        if (MessageDlg("File: \"" + Name +
                           "\" doesn't exists!\nDo you want to make a new archive with this name ?",
                       mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
            return false;
        CloseFile();
        if (Name.IsEmpty())
            return false; // no name, no archive: the items stay off
        SetCurrentFile(Name);
        SetButtonsTo(true);
    } else {
        if (UseInternalCheck && !IsJARHeader(Name)) {
            ErrorMsg("File: \"" + Name + "\" is not a jar archive");
            return false;
        }
        const AnsiString previous = CurrentArchive;
        const AnsiString previousCaption = MSOfficeCaption1->CaptionText->Caption;
        ListingReplacedRows = false;
        SetCurrentFile(Name);
        if (!List()) {
            if (CloseAfterJob)
                return false; // abandoned: the window closes
            ErrorMsg("Could not open archive: " + Name);
            // The previous archive comes back only with its own rows still shown.
            if (!previous.IsEmpty() && !ListingReplacedRows && ListView->Items->Count > 0) {
                SetCurrentFile(previous);
                MSOfficeCaption1->CaptionText->Caption = previousCaption; // its protection mark too
            } else {
                // No archive: nothing of the failed listing may stay for a later command to act on.
                ListView->Items->Clear();
                SetCurrentFile("");
                SetButtonsTo(false);
                SetStatusBar("", "", "");
            }
            return false;
        }
    }
    if (addToRecent)
        Add2Recent(CurrentArchive);
    LastOpenArchive = CurrentArchive;
    StartUpFolder = ExtractFilePath(CurrentArchive);
    return true;
}

void TMain::SetCurrentFile(const AnsiString& Name)
{
    // A relative name is made absolute, so that a job run in another folder acts on the same file.
    CurrentArchive = win32::AbsolutePath(Name.str());
    MSOfficeCaption1->CaptionText->Caption = CurrentArchive;
    OpenDialog1->InitialDir = GetStartUpFolder();
}

void TMain::CloseFile()
{
    ListView->Items->Clear();
    SetCurrentFile("");
    SetButtonsTo(false);
    SetStatusBar("", "", "");
    FocusList();
}

AnsiString TMain::GetStartUpFolder()
{
    AnsiString pick;
    switch (StartUpFolderMode) {
    case 0:
        pick = win32::CurrentDirectory();
        break;
    case 2:
        pick = StartUpFolder;
        break;
    default:
        pick = ExtractFilePath(LastOpenArchive);
        break;
    }
    if (!isDirAndExists(pick))
        return ExtractFilePath(CurrentArchive);
    return pick;
}

void TMain::Add2Recent(const AnsiString& Name)
{
    if (Name.IsEmpty())
        return;
    if (RecentList->Count == 0) {
        RecentList->Add(Name);
    } else {
        if (ListContains(Name, RecentList.get()))
            return;
        RecentList->Insert(0, Name);
        if (RecentList->Count > RecentMax)
            RecentList->Delete(RecentMax);
    }
    TMenuItem* const items[RecentMax] = {Recent1, Recent2, Recent3, Recent4};
    for (int i = 0; i < RecentList->Count && i < RecentMax; ++i)
        items[i]->Caption = "&" + AnsiString(i + 1) + " " + ShortenPath(RecentList->Strings[i]);
}

void TMain::NewBtnClick(TObject* Sender)
{
    OpenDialog1->Title = "New file dialog";
    const bool chosen = OpenDialog1->Execute();
    OpenDialog1->Title = "Open file";
    const AnsiString name = OpenDialog1->FileName;
    if (!chosen || name.IsEmpty())
        return; // no name chosen: no archive to begin
    if (IsRegularFile(name)) {
        if (MessageDlg("File: \"" + name + "\" exists, do you want to open it ?", mtConfirmation,
                       TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
            return;
        if (OpenJarFile(name, true)) {
            OpenDialog1->InitialDir = GetStartUpFolder();
            FocusList();
            return;
        }
    }
    SetCurrentFile(name);
    SetButtonsTo(true);
    ListView->Items->Clear();
    FocusList();
}

void TMain::OpenBtnClick(TObject* Sender)
{
    if (OpenDialog1->Execute() && OpenJarFile(OpenDialog1->FileName, true))
        OpenDialog1->InitialDir = GetStartUpFolder();
    FocusList();
}

void TMain::Close1Click(TObject* Sender)
{
    CloseFile();
}

void TMain::RecentClick(TObject* Sender)
{
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    if (item == nullptr)
        return;
    const AnsiString caption = item->Caption;
    if (caption.Length() < 2)
        return;
    const int index = caption[2] - '1';
    if (index < 0 || index >= RecentList->Count)
        return;
    const AnsiString entry = RecentList->Strings[index];
    if (OpenJarFile(entry, false)) {
        OpenDialog1->InitialDir = GetStartUpFolder();
        OpenDialog1->FileName = ExtractFileName(CurrentArchive);
    }
}
