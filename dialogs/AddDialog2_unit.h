// The drag-and-drop add dialog: where and how to add the files dropped on the main window or
// pasted from the clipboard (the archive, the action, the compression, disk spanning, recursion,
// full paths or else the folder the names are relative to). It builds nothing for Jar32: the
// drop and paste commands preset its boxes and its folder, show it, and read its controls. Made
// once at start and only hidden between uses, so what they do not preset stays as the user left it.
#pragma once

#include "platform/vcl/Forms.h"

class TLabel;
class TPanel;
class TFilenameEdit;
class TDirectoryEdit;
class TButton;
class TComboBox;
class TCheckBox;
class TGroupBox;

class TAddDialog2 : public TForm {
public:
    TLabel* Label5;
    TLabel* Label6;
    TPanel* Panel1;
    TLabel* Label1;
    TFilenameEdit* FilenameEdit1;
    TButton* NewBtn;
    TButton* OpenBtn;
    TButton* AddBtn;
    TButton* CancelBtn;
    TLabel* Label2;
    TComboBox* Action;
    TLabel* Label3;
    TComboBox* Compression;
    TLabel* Label4;
    TComboBox* Spandisksize;
    TCheckBox* SpandiskBox;
    TGroupBox* GroupBox2;
    TCheckBox* RecurseFolders;
    TCheckBox* FolderNamesCheckBox;
    TDirectoryEdit* DirectoryEdit1;

    // The archive name of the last confirmed use (see TypedArchiveName); a cancelled use leaves it.
    AnsiString ArchiveName;
    // Whether the last use was cancelled.
    bool Cancelled = false;

    explicit TAddDialog2(TComponent* Owner);

    // Puts ArchiveName into the archive edit, starts its file dialog in InitialFolder, shows
    // DroppedCount and shows the dialog; true when the user cancelled.
    bool Execute(const AnsiString& ArchiveName, const AnsiString& InitialFolder, int DroppedCount);

    // The archive edit's text as the user meant it: the blanks around it and one pair of double
    // quotes around the whole dropped, a Linux path ("/home/ann/x.j", "~/x.j") in Windows form.
    AnsiString TypedArchiveName() const;

private:
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void NewBtnClick(TObject* Sender);
    void OpenBtnClick(TObject* Sender);
    void ActionChange(TObject* Sender);
    void SpandiskBoxClick(TObject* Sender);
    void FolderNamesCheckBoxClick(TObject* Sender);
    // Runs the archive edit's file dialog under this title.
    void RunFileDialog(const AnsiString& Title);
};

extern TAddDialog2* AddDialog2;
