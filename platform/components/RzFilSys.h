// The Raize Components' folder list and drive picker.
//
// TRzDirectoryListBox shows the folders of one drive from its root down to the current folder,
// and the folders inside that one; opening an entry (double click or Enter) moves there. Every
// move, from code or by the user, makes the folder the process's current folder and runs
// OnChange, also when the folder was shown already. A folder that cannot be reached raises
// EInOutError and leaves the list where it was.
//
// TRzDriveComboBox lists the drives (GetLogicalDrives). Setting Drive, from code or by picking
// an item, runs OnChange when the drive changes and moves the linked folder list (DirList) to that
// drive's current folder. Drives keep their own current folder, as on Windows: the last folder
// the list showed on that drive, else its root.
#pragma once

#include <vector>

#include "platform/vcl/ComCtrls.h" // PointerProperty
#include "platform/vcl/Controls.h"

class QListWidget;
class QComboBox;
class TRzDriveComboBox;

class TRzDirectoryListBox : public TWinControl {
    AnsiString GetDirectory() const { return directory_; }
    void SetDirectory(const AnsiString& v);
    char GetDrive() const;
    void SetDrive(char v);
    TRzDriveComboBox* GetDriveCombo() const { return driveCombo_; }
    void SetDriveCombo(TRzDriveComboBox* v);

public:
    explicit TRzDirectoryListBox(TComponent* AOwner);
    ~TRzDirectoryListBox() override;

    // The folder shown, in Windows form, full, without a trailing '\' except at a drive root.
    Property<&TRzDirectoryListBox::GetDirectory, &TRzDirectoryListBox::SetDirectory> Directory{this};
    // The drive letter (upper case); setting it moves to that drive's current folder.
    Property<&TRzDirectoryListBox::GetDrive, &TRzDirectoryListBox::SetDrive> Drive{this};
    // The linked drive picker (the two forget each other when either is deleted).
    PointerProperty<&TRzDirectoryListBox::GetDriveCombo, &TRzDirectoryListBox::SetDriveCombo> DriveCombo{
        this};
    TNotifyEvent OnChange;

    // The entries as shown: the folders from the root down, then the folders inside.
    int EntryCount() const;
    AnsiString EntryPath(int index) const;
    // Opens an entry as a double click does.
    void OpenEntry(int index);

    // The folder a path means, as the list would show it; raises EInOutError when it cannot be
    // reached.
    static AnsiString Resolve(const AnsiString& path);
    // The current folder a drive keeps ("C:\" when none).
    static AnsiString DriveFolder(char drive);

private:
    friend class TRzDriveComboBox;
    void Fill();
    QListWidget* list_;
    AnsiString directory_;
    std::vector<AnsiString> paths_;
    TRzDriveComboBox* driveCombo_ = nullptr;
};

enum TTextCase { tcLowerCase, tcUpperCase };

class TRzDriveComboBox : public TWinControl {
    char GetDrive() const { return drive_; }
    void SetDrive(char v);
    TRzDirectoryListBox* GetDirList() const { return dirList_; }
    void SetDirList(TRzDirectoryListBox* v);
    TTextCase GetTextCase() const { return textCase_; }
    void SetTextCase(TTextCase v);

public:
    explicit TRzDriveComboBox(TComponent* AOwner);
    ~TRzDriveComboBox() override;

    Property<&TRzDriveComboBox::GetDrive, &TRzDriveComboBox::SetDrive> Drive{this};
    PointerProperty<&TRzDriveComboBox::GetDirList, &TRzDriveComboBox::SetDirList> DirList{this};
    Property<&TRzDriveComboBox::GetTextCase, &TRzDriveComboBox::SetTextCase> TextCase{this};
    TNotifyEvent OnChange;

    // Reads the drives again.
    void Refresh();
    int ItemCount() const;
    AnsiString ItemText(int index) const;

private:
    friend class TRzDirectoryListBox;
    // The list moved to another drive: show it without moving the list back.
    void ShowDrive(char drive);
    QComboBox* combo_;
    std::vector<char> drives_;
    char drive_ = 0;
    TRzDirectoryListBox* dirList_ = nullptr;
    TTextCase textCase_ = tcLowerCase;
    bool showing_ = false;
};
