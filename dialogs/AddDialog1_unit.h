// The add dialog: a file browser to pick the files and folders to add, and Jar32's add options on
// three pages. Unlike the other operation dialogs it builds Jar32's arguments itself: when it
// closes, MakeCommand turns the controls into Switches (the add command and its switches) and
// FileList (the quoted names to add, or one wildcard), which Execute hands to the main window.
//
// Made once at start and only hidden between uses, so every option stays as the user left it;
// only ResetOptions (the main window's first activation) puts four boxes back on their first
// choices.
//
// Confirming with "Add" is refused, and the dialog stays open, while the password box is ticked
// with a password that breaks the password rule (the box says why and the edit is emptied), and
// while "Hide archive contents" is ticked without a password to hide them with.
//
// Folders are in Windows form, as everywhere in the program.
#pragma once

#include "platform/vcl/Forms.h"

class FilesListView;
class TButton;
class TCheckBox;
class TComboBox;
class TDirectoryEdit;
class TEdit;
class TLabel;
class TPageControl;
class TRzDriveComboBox;
class TSpeedButton;
class TTabSheet;

class TAddDialog1 : public TForm {
public:
    // The browser row.
    TLabel* Label3;
    TRzDriveComboBox* RzDriveComboBox1;
    TSpeedButton* SpeedButton5;
    TSpeedButton* SpeedButton1;
    TSpeedButton* SpeedButton2;
    TSpeedButton* SpeedButton3;
    TSpeedButton* SpeedButton4;
    FilesListView* FilesListView1;
    // The three pages.
    TPageControl* PageControl1;
    TTabSheet* TabSheet1;
    TTabSheet* TabSheet2;
    TTabSheet* TabSheet3;
    // "&Options".
    TCheckBox* WilcardCheckBox;
    TEdit* WilcardBox;
    TLabel* Label1;
    TComboBox* Action;
    TLabel* Label2;
    TComboBox* Compression;
    TLabel* Label4;
    TComboBox* Spandisksize;
    TCheckBox* SpandiskBox;
    TCheckBox* RecurseFolders;
    TCheckBox* FolderNamesCheckBox;
    // "&Switches".
    TCheckBox* Archivebits;
    TComboBox* ArchivebitsBox;
    TCheckBox* Timestamp;
    TComboBox* TimestampBox;
    TCheckBox* FreshenCheckBox;
    TComboBox* FreshenOptions;
    TCheckBox* UpdateCheckBox;
    TComboBox* UpdateBox;
    TCheckBox* PasswordCheckBox;
    TEdit* Password;
    TCheckBox* CheckBox1;
    TCheckBox* ExcludeCheckBox;
    TEdit* Exclude;
    TCheckBox* WorkdirCheckBox;
    TDirectoryEdit* Workdir;
    // "&More switches".
    TCheckBox* Onlynewfiles;
    TCheckBox* Queryeachfile;
    TCheckBox* AssumeYesCheckBox;
    TCheckBox* StorefullpathCheckBox;
    TCheckBox* LockarchiveCheckBox;
    TCheckBox* HidearchiveContentsCheckBox;
    // Beside the pages.
    TButton* AddBtn;
    TButton* Button2;
    TLabel* Label5;
    TLabel* Label6;

    // The last Execute: cancelled, or the switches could not be built.
    bool Cancelled = false;
    // While true, changes of the drive picker are ignored (Execute moving it, up to FormShow's end).
    bool DriveSyncing = false;
    // The names to add, built by MakeCommand: for each selected row a blank and the quoted name
    // (a folder's with "\*" after it), or a blank, the quoted wildcard and a blank.
    AnsiString FileList;
    // The add command and its switches, built by MakeCommand.
    AnsiString Switches;
    // The folder the dialog opens in; afterwards the folder the browser showed last ("My
    // Computer" when it showed the drives).
    AnsiString CurrentFolder = "c:\\";

    explicit TAddDialog1(TComponent* Owner);

    // Shows the dialog opened in folder (reset: ResetOptions first) and builds the switches and
    // the file list, after a cancel too; true when the user cancelled or they cannot be built.
    // switches and fileList receive Switches and FileList as they stand after the build.
    bool Execute(const AnsiString& folder, AnsiString& switches, AnsiString& fileList, bool reset);
    // Action, Compression and ArchivebitsBox on their first items, Spandisksize on its second;
    // nothing else changes (the Add button keeps its caption).
    void ResetOptions();
    // Builds Switches and FileList from the controls; false, after an error box, when a drop-down
    // box has no usable item or a value would break the argument line (then FileList is untouched
    // and Switches holds what was built before that step).
    bool MakeCommand();
    // The dialog's folder test: the folder's listing can be opened and closed again ("Unable to
    // close: " and the path in an error box when it cannot be closed, and false).
    bool isDirAndExists(const AnsiString& Path);
    // A drive root: three characters, the second and third ":\".
    bool IsRoot(const AnsiString& Path);

private:
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void DriveComboBoxChange(TObject* Sender);
    // Shows Folder in the browser, else its InitialDir; false when neither could be shown.
    bool ShowFolder(const AnsiString& Folder);
    void ReloadBrowser();
    void PasswordKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void ActionChange(TObject* Sender);
    void WilcardCheckBoxClick(TObject* Sender);
    void SpandiskBoxClick(TObject* Sender);
    void ArchivebitsClick(TObject* Sender);
    void TimestampClick(TObject* Sender);
    void FreshenCheckBoxClick(TObject* Sender);
    void UpdateCheckBoxClick(TObject* Sender);
    void PasswordCheckBoxClick(TObject* Sender);
    void ExcludeCheckBoxClick(TObject* Sender);
    void WorkdirCheckBoxClick(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void SpeedButton1Click(TObject* Sender);
    void SpeedButton2Click(TObject* Sender);
    void SpeedButton3Click(TObject* Sender);
    void SpeedButton4Click(TObject* Sender);
    void IEButton1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FilesListView1TopLevelError(TObject* Sender);
    void Button2Click(TObject* Sender);
};

extern TAddDialog1* AddDialog1;
