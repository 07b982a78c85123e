// listviewcomp: the file browser list view, FilesListView.
//
// A list view that shows the entries of one folder with the shell's icons and type names, folders
// first and then files, each group by name without regard to case; lets the user walk the folder
// tree (a double click on a folder enters it, GoUp goes one level up) and opens a double-clicked
// file with the desktop's program for it. Above the drive roots it shows the machine's drives
// (the drive view, "My Computer"). It knows nothing of archives: the add dialog reads the
// captions and the selection of its rows.
//
// Folders are in Windows form ("C:\windows", "Z:\home\ann"), as everywhere in the program.
// Errors travel as thrown plain texts: a non-empty text is a message still to be shown, the empty
// text means that the message box has been shown already. Every box of the control is an error
// box with an OK button.
//
// Sizes are 64-bit: files and drives beyond 4 GiB show their real size. Types and icons come from
// the entries' names and kinds, so a listing never opens a file (a FIFO or a device cannot hold
// it up).
//
// The class library's list view and control come unchanged (ComCtrls.h and Controls.h say what
// each does): the events OnChange, OnChanging, OnColumnClick, OnDeletion, OnEdited, OnEditing and
// OnInsert run for the rows a listing makes and removes as for any others; ColumnClick, AllocBy,
// BorderStyle, HideSelection, IconOptions, MultiSelect, ReadOnly, ShowColumnHeaders, SortType,
// ViewStyle (vsIcon at first), Ctl3D, TabOrder, TabStop, Align, Color, Cursor, DragCursor,
// DragMode, Enabled, Font, Height, Hint, Left, ParentShowHint, PopupMenu, ShowHint, Top, Visible,
// Width, Name and Tag. ReadOnly starts false: a caption edited in place changes the row only,
// nothing on disk is renamed. The compare and double-click events are the control's own.
#pragma once

#include <cstdint>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/win32/crt.h"
#include "platform/win32/fileapi.h" // the DRIVE_ types
#include "platform/win32/shellapi.h"

class FilesListView : public TCustomListView {
    AnsiString GetInitialDir() const { return FInitialDir; }
    bool GetViewNow() const { return FViewNow; }
    bool GetHideWhenLoading() const { return FHideWhenLoading; }
    bool GetUpDateOnNewFile() const { return FUpDateOnNewFile; }
    bool GetDriveMode() const { return FDriveMode; }

public:
    // Builds the control with the start folder "c:\" set but not listed, and the shell's system
    // image lists as its large and small image lists.
    explicit FilesListView(TComponent* Owner);
    ~FilesListView() override;

    // The setters of the published properties below.
    void SetInitialDir(const AnsiString& Folder);
    void SetViewNow(bool Value);
    void SetHideWhenLoading(bool Value);
    void SetUpDateOnNewFile(bool Value);

    // Published properties of its own.
    // Empty, or a folder that passed the folder test when it was set.
    Property<&FilesListView::GetInitialDir, &FilesListView::SetInitialDir> InitialDir{this};
    // Setting true lists CurrentDir (a failure keeps the old value); false removes every row.
    Property<&FilesListView::GetViewNow, &FilesListView::SetViewNow> ViewNow{this};
    // Hide the control while a folder is read.
    Property<&FilesListView::GetHideWhenLoading, &FilesListView::SetHideWhenLoading> HideWhenLoading{this};
    // Repaint the control after each row added.
    Property<&FilesListView::GetUpDateOnNewFile, &FilesListView::SetUpDateOnNewFile> UpDateOnNewFile{this};
    // True while the drive view is shown.
    Property<&FilesListView::GetDriveMode> DriveMode{this};

    // The folder test: true when the folder's listing can be opened (so a file, a missing or
    // unreadable folder and a drive root without any entry test false). Throws "Cannot access: "
    // or "Unable to close: " followed by the folder when the listing raises an error.
    bool DirExists(const AnsiString& Folder);
    // Makes Folder the current folder, as given, without listing it. Throws "Empty name given"
    // (unshown) for an empty text; otherwise shows why the folder is refused and throws "".
    void SetDirectory(const AnsiString& Folder);
    // Sets Folder as current (leaving the drive view) and fills the rows with its entries. Throws
    // "" when SetDirectory refused it (the message shown), "Unable to open: " or "Error closing: "
    // followed by the folder (unshown). A failure in the middle of the listing puts the control's
    // visibility and sort type back before it goes on.
    void LoadDirectory(const AnsiString& Folder);
    // Lists CurrentDir again (also after the drive view), showing its own failures; throws "" on
    // failure.
    void Reload();
    // One level up; from a drive root into the drive view (then AfterChangeDir); in the drive
    // view it only raises TopLevelError. On failure the previous folder stays current, the
    // message has been shown, and it throws "".
    void GoUp();
    // The current folder is a drive root ("c:\").
    bool IsRoot();
    // The full name of an entry of the current folder.
    AnsiString MakePath(const AnsiString& Name);

    // The drive view: one row per drive, with its display name, type text and, for fixed drives,
    // total and free space. ShowDrives replaces the rows and enters it; ShowFiles leaves it and
    // lists CurrentDir (errors shown, none thrown).
    void ShowDrives();
    void ShowFiles();
    void EnterDriveMode();
    void LeaveDriveMode();

    // The list view's compare and double-click events, bound at construction.
    void CompareItems(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare);
    void ItemDblClick(TObject* Sender);

protected:
    // The class library's window creation, then the four file columns when there are none.
    void CreateWnd() override;

private:
    // Bound to CompareItems and ItemDblClick for good: not for others to set.
    using TControl::OnDblClick;
    using TCustomListView::OnCompare;

    // Columns 1 to 3 as the folder or drive view shows them (the control's window and four
    // columns made first: a form may have given it fewer).
    void CaptionColumns(bool drives);
    // Adds a row for each entry of an open listing ("." and ".." left out).
    void AddEntries(crt::DIR* Dir);
    // One shell query, from a cleared record.
    ULONGLONG QueryShell(const AnsiString& Path, UINT Flags);

    // Share the shell's system image lists of small and large icons; owned by the control.
    TImageList* SmallIcons = nullptr;
    TImageList* LargeIcons = nullptr;
    // The record of the shell queries.
    SHFILEINFO FileInfo{};
    // The sort type in force before the drive view was entered.
    TSortType SavedSortType = stNone;

public:
    // The folder shown, exactly as it was given to SetDirectory or derived by GoUp; "My
    // Computer" while the drive view is shown.
    AnsiString CurrentDir;

private:
    AnsiString FInitialDir;
    bool FViewNow = false;
    bool FHideWhenLoading = false;
    bool FUpDateOnNewFile = false;
    bool FDriveMode = false;

public:
    // Raised after the control changed its folder on its own (double click, one level up).
    TNotifyEvent AfterChangeDir;
    // Raised when one level up is asked while the drive view is shown.
    TNotifyEvent TopLevelError;
};

// The size text of a folder row: up to 1024 bytes the count and "  b" ("1,024  b"), up to 102400
// kb the kb rounded ("3 kb"), above that the Mb rounded ("100 Mb"); thousands grouped with the
// locale's separator, halves rounded away from zero.
AnsiString FormatFileSize(std::int64_t Size);
// The size text of a drive row: up to 1024 bytes the count and " b", up to 1048576 bytes the kb,
// above that the Mb, each with two decimals below 10 ("4.88 kb", "1,907 Mb"); -1 gives "-1 b".
AnsiString FormatDriveSize(std::int64_t Size);
// The modification time text, local time in the C runtime's ctime form with a two-digit day of
// the month and the line feed ("Mon Jan 05 14:03:09 1998\n"); "" for a time that cannot be shown.
AnsiString FormatFileTime(std::int64_t Time);
// The root of a drive row's caption: the character before its first ":)" and ":\" ("Local Disk
// (C:)" gives "C:\"); a caption without ":)" its first character and ":\"; "" for an empty
// caption or one that starts with ":)", so that no folder is made up.
AnsiString DriveRootFromCaption(const AnsiString& Caption);
// The drive view's text for a GetDriveTypeA result ("Fixed media"); "" for the types that get no
// row (unknown, no root).
AnsiString DriveTypeText(UINT DriveType);
