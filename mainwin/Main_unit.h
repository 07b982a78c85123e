// The main window: the member list of the current archive, its tool bar, menus and status bar,
// and the state every archive command shares. One class, its operations defined in the folder
// of the subsystem that owns them: job running, exit codes and the listing in archive/, opening
// and closing archives in mainwin/.
#pragma once

#include <cstdint>
#include <memory>

#include "dialogs/PasswordRule.h" // IsPasswordValid, the rule CheckPassword applies
#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Messages.h"

class TSpeedBar;
class TSpeedItem;
class TExtListView;
class TStatusBar;
class TStatusPanel;
class TMainMenu;
class TMenuItem;
class TPopupMenu;
class TOpenDialog;
class TFontDialog;
class TFormStorage;
class TMSOfficeCaption;
class TBitmap;
class TFileDrag;
class TPZExecute;
class TListItem;
class TListColumn;
struct TRect;

// Posted by the worker to the main window when Jar32 has ended; lParam is the exit code.
constexpr UINT WM_JOBDONE = WM_USER + 900;
// The exit code the worker reports when a redirect file cannot be made or closed.
constexpr int RedirectErrorCode = 100;

// The start-up folder choice: 0 the current folder, 1 the last open archive's folder, 2 the
// configured folder (other values count as 1).
using TStartUpFolderMode = std::int32_t;
// The default extract and add folder choice: 0 the archive's folder, 1 the last folder, 2 the
// configured folder (other values count as 0).
using TDefaultFolderMode = std::int32_t;
// The temporary folder choice: 0 the system's, any other value the configured one.
using TTempFolderMode = std::int32_t;

class TMain : public TForm {
public:
    // Tool bar.
    TSpeedBar* SpeedBar1;
    TSpeedItem* NewBtn;
    TSpeedItem* OpenBtn;
    TSpeedItem* AddBtn;
    TSpeedItem* ExtractBtn;
    TSpeedItem* DeleteBtn;
    TSpeedItem* ViewBtn;
    TSpeedItem* SpeedItem1;
    // The member list and the status bar.
    TExtListView* ListView;
    TStatusBar* StatusBar1;
    // Main menu.
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* New1;
    TMenuItem* Open1;
    TMenuItem* Close1;
    TMenuItem* N1;
    TMenuItem* Information1;
    TMenuItem* N5;
    TMenuItem* CopyArchive1;
    TMenuItem* Deletearchive1;
    TMenuItem* Movearchive1;
    TMenuItem* Renamearchive1;
    TMenuItem* N4;
    TMenuItem* Quit1;
    TMenuItem* N8;
    TMenuItem* Recent1;
    TMenuItem* Recent2;
    TMenuItem* Recent3;
    TMenuItem* Recent4;
    TMenuItem* Actions1;
    TMenuItem* Add1;
    TMenuItem* Delete1;
    TMenuItem* Extract1;
    TMenuItem* N2;
    TMenuItem* PasteAdd1;
    TMenuItem* N12;
    TMenuItem* Selectall1;
    TMenuItem* Deselectall1;
    TMenuItem* N6;
    TMenuItem* Test1;
    TMenuItem* Viewfile2;
    TMenuItem* Options1;
    TMenuItem* Configure1;
    TMenuItem* Customizetoolbar1;
    TMenuItem* Font1;
    TMenuItem* Password1;
    TMenuItem* Sort1;
    TMenuItem* ByName1;
    TMenuItem* BySize1;
    TMenuItem* ByAttributes1;
    TMenuItem* ByModified1;
    TMenuItem* ByPath1;
    TMenuItem* N7;
    TMenuItem* ReuseWindows1;
    TMenuItem* N9;
    TMenuItem* SaveSettingsnow1;
    TMenuItem* SaveSettingsOnExit1;
    TMenuItem* N11;
    TMenuItem* ViewLastOutput1;
    TMenuItem* Help1;
    TMenuItem* Help2;
    TMenuItem* About1;
    // The list's pop-up menu.
    TPopupMenu* PopupMenu1;
    TMenuItem* PasteFiles1;
    TMenuItem* N10;
    TMenuItem* Addfiles1;
    TMenuItem* Deletefiles1;
    TMenuItem* Extractfiles1;
    TMenuItem* ViewFile1;
    TMenuItem* N3;
    TMenuItem* Newarchive1;
    TMenuItem* Openarchive1;
    TMenuItem* Closearchive1;
    // Dialogs and non-visual components.
    TOpenDialog* OpenDialog1;
    TFontDialog* FontDialog1;
    TFileDrag* FileDrag1;
    TFormStorage* FormStorage1;
    TMSOfficeCaption* MSOfficeCaption1;

    // State, in the order the window's parts rely on it.
    bool FirstActivate = true;
    std::unique_ptr<TStringList> RecentList;
    std::int8_t SortColumn = 0;
    bool SortAscending = true;
    bool Running = false;
    std::int32_t ExitCode = 0;
    std::int32_t SelectionCount = 0;
    // 64 bits: the selected members' sizes add up past 2 GiB easily on Linux.
    std::int64_t SelectionBytes = 0;
    TStartUpFolderMode StartUpFolderMode = 0;
    TDefaultFolderMode ExtractFolderMode = 0;
    TDefaultFolderMode AddFolderMode = 0;
    TTempFolderMode TempFolderMode = 0;
    bool UseInternalCheck = false;
    bool RunDirect = false;
    bool ShowConsole = false;
    AnsiString StartUpFolder;
    AnsiString LastOpenArchive;
    AnsiString ExtractFolder;
    AnsiString LastExtractFolder;
    AnsiString AddFolder;
    AnsiString LastAddFolder;
    AnsiString SystemTempPath;
    AnsiString ConfiguredTempFolder;
    AnsiString TempFolder;
    AnsiString Password;
    AnsiString SelectionText;
    AnsiString Jar32Path;
    AnsiString BatchFile;
    AnsiString ListFile;
    AnsiString ArgsFile;
    AnsiString ErrorFile;
    AnsiString OutputFile;
    AnsiString InputFile;
    AnsiString CurrentArchive;
    std::unique_ptr<TBitmap> IdleBitmap;
    std::unique_ptr<TBitmap> BusyBitmap;

    explicit TMain(TComponent* Owner);
    ~TMain() override;

    void Dispatch(TMessage& Message) override;

    // Main form (mainwin/Main_unit.cpp).
    void SetButtonsTo(bool Enabled);
    bool isDirAndExists(const AnsiString& Path);
    // The file's size in bytes, -1 when it cannot be opened.
    std::int64_t FileSize(const AnsiString& FileName);

    // Job files and running a job (archive/).
    void MakeTempFiles();
    void DeleteTempFile();
    void WriteFile(const AnsiString& FileName, const AnsiString& Text);
    void Start();
    void Done();
    bool Execute(const AnsiString& CommandLine, const AnsiString& WorkingDir, bool ShowConsole);
    // Every job's command line: Jar32Path, " @" and ArgsFile, the path in double quotes when the
    // whole of it names a program (so that a blank in it cannot start a shorter name's program).
    AnsiString Jar32CommandLine() const;
    void JobDone(TMessage& Message);
    bool IsRunning() const { return Running; }

    // Exit codes (archive/ExitCodes.cpp).
    bool HandleError();
    void ErrorMsg(const AnsiString& Msg);

    // Extracting, deleting, testing and viewing members (archive/MemberCommands.cpp).
    bool ExtractFiles();
    bool DeleteFiles();
    void Test();
    void ExtractBtnClick(TObject* Sender);
    void DeleteBtnClick(TObject* Sender);
    void ViewBtnClick(TObject* Sender);

    // Adding files (archive/AddCommand.cpp).
    // One road of adding files to an archive: with fromDrop false the add dialog's, on
    // ArchiveName; with fromDrop true the drop road (AddDroppedFiles), ArchiveName unused. True
    // only when a job ran and Jar32 reported success; the busy look has ended, and nothing has
    // been listed again: the callers list.
    bool AddFiles(const AnsiString& ArchiveName, bool fromDrop);
    // The job every road of adding ends with: writes the list file (List) and then the argument
    // file (Arguments), and runs Jar32 directly or through the batch file as RunDirect says, in
    // WorkingDir, with its own console when Console is set. A job file that cannot be written is
    // reported and nothing runs (false). True when Jar32 reported success. It leaves the busy
    // look on: the caller ends it (Done) or lets the listing that follows end it.
    bool RunAddJob(const AnsiString& List, const AnsiString& Arguments, const AnsiString& WorkingDir,
                   bool Console);
    // The tool-bar button, "&Add..." (Ctrl+A) and the pop-up's "Add Files": the add dialog's road,
    // the archive listed again after a successful add (and closed when that listing fails), and the
    // member list focused.
    void AddBtnClick(TObject* Sender);

    // Adding files dropped on the window or pasted from the clipboard (archive/DropAdd.cpp), each
    // through the drag-and-drop add dialog, whose archive becomes the current one before the job.
    // The drop road of AddFiles: true when Jar32 reported success; the busy look has ended and
    // nothing is listed again.
    bool AddDroppedFiles();
    // The drop: one file whose extension is "j" (either case) is opened, others are added and,
    // after a successful add, the archive is listed again.
    void FileDrag1Drop(TObject* Sender);
    // The clipboard's file list into three lists of the dropped-file lists' form and their count;
    // false when it holds none (also when it changed into one without names since the check).
    bool PasteFilesFromClipboard(TStringList* NameWithPath, TStringList* NameOnly, TStringList* Extension,
                                 int& Count);
    // "&Paste Files..." and "Paste Files" (Ctrl+V): the paste road, Jar32's console always shown,
    // the archive listed again after a successful add.
    void PasteFiles1Click(TObject* Sender);

    // False, after the error box "Password not valid !", when a password is set that breaks the
    // password rule: a command that would pass it on stops there (mainwin/Password.cpp).
    bool CheckPassword();

    // The listing and the signature test (archive/Listing.cpp).
    bool List();
    bool ParseStrings(TStringList* Strings);
    bool IsJARHeader(const AnsiString& FileName);
    void SetStatusBar(const AnsiString& Total0, const AnsiString& Total1, const AnsiString& Total2);

    // Opening, creating and closing archives; the recent list (mainwin/Archives.cpp).
    bool OpenJarFile(const AnsiString& Name, bool addToRecent);
    void SetCurrentFile(const AnsiString& Name);
    void CloseFile();
    AnsiString GetStartUpFolder();
    void Add2Recent(const AnsiString& Name);
    void NewBtnClick(TObject* Sender);
    void OpenBtnClick(TObject* Sender);
    void Close1Click(TObject* Sender);
    void RecentClick(TObject* Sender);

    // Gives the member list the focus when it can take it (mainwin/Archives.cpp).
    void FocusList();

    // The settings (mainwin/Settings.cpp): the configuration taken from the configuration form, the
    // temporary folder and job file names chosen anew, the recent list and last folders read from
    // the registry; saving writes the main window's own values.
    void ReadAllSettings();
    void SaveSettings();
    void SaveSettingsnow1Click(TObject* Sender);
    void Configure1Click(TObject* Sender);

    // The handlers of the command surface itself (mainwin/Commands.cpp).
    void Quit1Click(TObject* Sender);
    void About1Click(TObject* Sender);
    void Customizetoolbar1Click(TObject* Sender);
    void Font1Click(TObject* Sender);
    void ViewLastOutput1Click(TObject* Sender);
    // The two paste items follow the clipboard: enabled while it holds a list of files.
    void PopupMenu1Popup(TObject* Sender);
    // The password prompt (mainwin/Password.cpp).
    void Password1Click(TObject* Sender);

    // The folders the extract and add dialogs start in, picked by the configured choice and
    // tested; a pick that is no folder gives the process's current folder (mainwin/Settings.cpp).
    AnsiString GetExtractFolder();
    AnsiString GetAddFolder();

    // First activation and closing (mainwin/FirstActivate.cpp).
    void FormActivate(TObject* Sender);
    // Closing during a job is put off until the job has ended (the command is then abandoned).
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    // Closing: the settings saved while "Save Settings On Exit" is ticked, the job files swept.
    void FormClose(TObject* Sender, TCloseAction& Action);

    // The member list: sorting and the selection status (mainwin/MemberList.cpp).
    void ListViewCompare(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare);
    void ListViewColumnClick(TObject* Sender, TListColumn* Column);
    void SetsortType(int Column);
    void ClearChecked();
    void ByName1Click(TObject* Sender);
    void BySize1Click(TObject* Sender);
    void ByAttributes1Click(TObject* Sender);
    void ByModified1Click(TObject* Sender);
    void ByPath1Click(TObject* Sender);
    void Selectall1Click(TObject* Sender);
    void Deselectall1Click(TObject* Sender);
    void ListViewMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ListViewKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);

    void FormCreate(TObject* Sender);
    void StatusBar1Click(TObject* Sender);
    void StatusBar1DrawPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect);

    // Set when the window was closed during a job: the job's command is abandoned silently once
    // the job has ended (Execute reports a failure and starts no further job), and the window
    // then closes.
    bool CloseAfterJob = false;

private:
    // The add dialog's road: the dialog on the default add folder with the password preset, the
    // password and the folder taken back, then the job (RunAddJob) in the temporary folder for
    // full names, else in the dialog's folder.
    bool AddThroughDialog(const AnsiString& ArchiveName);
    void CreateToolBar();
    void CreateMenus();
    void CreateListAndStatusBar();
    // What each tool button, menu item, key, click and drop reaches, with the busy guard
    // (mainwin/Commands.cpp).
    void BindCommands();

    // Set by the listing parser once it has removed the rows shown: an open whose listing then
    // fails cannot hand those rows back to the archive that was current before.
    bool ListingReplacedRows = false;
    // The job whose WM_JOBDONE is awaited: a message from any other worker is ignored.
    std::uintptr_t CurrentJob = 0;
    // True while the job now running redirected its standard handles (so its error file is its own).
    bool JobRedirected = false;
    // Why the last job's program could not be started; empty when it ran.
    AnsiString StartError;
    // The program named by a command line, for the message when it cannot be started.
    static AnsiString ProgramOf(const AnsiString& CommandLine);
    AnsiString LastCommandLine;
};

extern TMain* Main;

// Adds one row to the selection count and total and gives the text they make; when CurrentText
// is empty (nothing shown yet) the row alone is the selection (mainwin/MemberList.cpp).
void AddToSelection(const AnsiString& CurrentText, TListItem* Item, std::int32_t& Count, std::int64_t& Total,
                    AnsiString& NewText);

// Whether Name is a regular file: a folder, a FIFO or a device is no archive (mainwin/Archives.cpp).
bool IsRegularFile(const AnsiString& Name);

// The recent list's helpers (mainwin/Archives.cpp).
bool ListContains(const AnsiString& Text, TStringList* List);
AnsiString ShortenPath(const AnsiString& Path);
