// Edit boxes with a browse button (the RX Library's TFilenameEdit and TDirectoryEdit). The button
// sits inside the edit at its right end; pressing it (or calling DoClick) opens the file or folder
// dialog through the dialog service and puts the choice into the edit.
#pragma once

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

class QAction;

class TCustomComboEdit : public TCustomEdit {
    AnsiString GetButtonHint() const { return buttonHint_; }
    void SetButtonHint(const AnsiString& v);

public:
    explicit TCustomComboEdit(TComponent* AOwner);
    Property<&TCustomComboEdit::GetButtonHint, &TCustomComboEdit::SetButtonHint> ButtonHint{this};
    // Runs before the dialog opens and after it closed (Action false when cancelled).
    TNotifyEvent OnBeforeDialog;
    std::function<void(TObject* Sender, AnsiString& Name, bool& Action)> OnAfterDialog;
    // What pressing the button does.
    virtual void DoClick() = 0;

private:
    QAction* button_;
    AnsiString buttonHint_;
};

class TFilenameEdit : public TCustomComboEdit {
    std::unique_ptr<TOpenDialog> dialog_; // before the properties that reach it
    AnsiString GetFileName() const { return Text; }
    void SetFileName(const AnsiString& v) { Text = v; }
    AnsiString GetFilter() const { return dialog_->Filter; }
    void SetFilter(const AnsiString& v) { dialog_->Filter = v; }
    AnsiString GetInitialDir() const { return dialog_->InitialDir; }
    void SetInitialDir(const AnsiString& v) { dialog_->InitialDir = v; }
    AnsiString GetDialogTitle() const { return dialog_->Title; }
    void SetDialogTitle(const AnsiString& v) { dialog_->Title = v; }
    AnsiString GetDefaultExt() const { return dialog_->DefaultExt; }
    void SetDefaultExt(const AnsiString& v) { dialog_->DefaultExt = v; }
    TOpenOptions GetDialogOptions() const { return dialog_->Options; }
    void SetDialogOptions(TOpenOptions v) { dialog_->Options = v; }

public:
    explicit TFilenameEdit(TComponent* AOwner);
    ~TFilenameEdit() override;

    Property<&TFilenameEdit::GetFileName, &TFilenameEdit::SetFileName> FileName{this};
    Property<&TFilenameEdit::GetFilter, &TFilenameEdit::SetFilter> Filter{this};
    Property<&TFilenameEdit::GetInitialDir, &TFilenameEdit::SetInitialDir> InitialDir{this};
    Property<&TFilenameEdit::GetDialogTitle, &TFilenameEdit::SetDialogTitle> DialogTitle{this};
    Property<&TFilenameEdit::GetDefaultExt, &TFilenameEdit::SetDefaultExt> DefaultExt{this};
    Property<&TFilenameEdit::GetDialogOptions, &TFilenameEdit::SetDialogOptions> DialogOptions{this};
    // The file dialog itself.
    TOpenDialog* Dialog() const { return dialog_.get(); }

    // Opens the file dialog in InitialDir (or, when that is empty, in the folder of the name in
    // the edit) with the name in the edit; a confirmed choice becomes the edit's text.
    void DoClick() override;
};

enum TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
using TSelectDirOpts = Set<TSelectDirOpt>;

class TDirectoryEdit : public TCustomComboEdit {
public:
    explicit TDirectoryEdit(TComponent* AOwner);

    // Where the folder dialog starts when the edit is empty (else at the edit's folder).
    AnsiString InitialDir;
    // The dialog's caption.
    AnsiString DialogText = "Select folder";
    TSelectDirOpts DialogOptions;

    void DoClick() override;
};
