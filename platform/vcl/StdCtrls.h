// The standard controls: buttons, check boxes, radio buttons, edits, memos, labels, group boxes
// and drop-down boxes.
//
// Behaviour kept from the class library where programs rely on it:
//  - TButton: a click sets the form's ModalResult to the button's ModalResult (before OnClick);
//    Enter presses the form's Default button and Esc its Cancel button.
//  - TCheckBox: setting Checked (or State) from code runs OnClick when the state changes, as a
//    click does; setting it to the state it has runs nothing.
//  - TRadioButton: checking one from code unchecks the radio buttons with the same Parent and
//    runs its OnClick; unchecking from code runs nothing. A click by the user does the same.
//  - TComboBox: ItemIndex set from code runs no handler; a pick from the list by the user sets
//    ItemIndex and runs OnClick then OnChange; typing runs OnChange and leaves ItemIndex -1 (no
//    item chosen). Items keep their blanks. Setting Text from code chooses the item whose text
//    equals it exactly, else none.
//  - TEdit: PasswordChar (e.g. '#') masks the text with that character and can change at any
//    time; '\0' shows it in clear. OnChange runs on every change of Text.
//  - TLabel and TMemo show text as given, "\n" (or CR LF) breaking lines; TMemo's Lines read and
//    write the lines.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QLabel;
class QGroupBox;

class TButtonControl : public TWinControl {
public:
    explicit TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}
};

class TButton : public TButtonControl {
    bool GetDefault() const { return default_; }
    void SetDefault(bool v);
    bool GetCancel() const { return cancel_; }
    void SetCancel(bool v) { cancel_ = v; }
    TModalResult GetModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult v) { modalResult_ = v; }

protected:
    AnsiString GetText() const override;
    void SetText(const AnsiString& v) override;
    // For subclasses with their own button widget (TBitBtn).
    TButton(TComponent* AOwner, QAbstractButton* widget);

public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    Property<&TButton::GetDefault, &TButton::SetDefault> Default{this};
    Property<&TButton::GetCancel, &TButton::SetCancel> Cancel{this};
    Property<&TButton::GetModalResult, &TButton::SetModalResult> ModalResult{this};

    // What a press does: the form's ModalResult, then OnClick.
    void Click() override;

private:
    void Connect();
    QAbstractButton* button_;
    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TButtonControl {
    bool GetChecked() const { return state_ == cbChecked; }
    void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
    TCheckBoxState GetState() const { return state_; }
    void SetState(TCheckBoxState v);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment v);

protected:
    AnsiString GetText() const override;
    void SetText(const AnsiString& v) override;

public:
    explicit TCheckBox(TComponent* AOwner);
    Property<&TCheckBox::GetChecked, &TCheckBox::SetChecked> Checked{this};
    Property<&TCheckBox::GetState, &TCheckBox::SetState> State{this};
    Property<&TCheckBox::GetAlignment, &TCheckBox::SetAlignment> Alignment{this};
    bool AllowGrayed = false;

private:
    void ApplyState();
    TCheckBoxState state_ = cbUnchecked;
    TAlignment alignment_ = taRightJustify;
};

class TRadioButton : public TButtonControl {
    bool GetChecked() const { return checked_; }
    void SetChecked(bool v);

protected:
    AnsiString GetText() const override;
    void SetText(const AnsiString& v) override;

public:
    explicit TRadioButton(TComponent* AOwner);
    Property<&TRadioButton::GetChecked, &TRadioButton::SetChecked> Checked{this};

private:
    void ApplyChecked();
    bool checked_ = false;
};

class TCustomEdit : public TWinControl {
    char GetPasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char v);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    int GetMaxLength() const { return maxLength_; }
    void SetMaxLength(int v);
    bool GetModified() const { return modified_; }
    void SetModified(bool v) { modified_ = v; }

protected:
    AnsiString GetText() const override;
    void SetText(const AnsiString& v) override;

public:
    explicit TCustomEdit(TComponent* AOwner);
    ~TCustomEdit() override;

    Property<&TCustomEdit::GetPasswordChar, &TCustomEdit::SetPasswordChar> PasswordChar{this};
    Property<&TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly> ReadOnly{this};
    Property<&TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength> MaxLength{this};
    Property<&TCustomEdit::GetModified, &TCustomEdit::SetModified> Modified{this};
    bool AutoSelect = true;
    TNotifyEvent OnChange;

    void Clear() { Text = ""; }
    void SelectAll();

private:
    QLineEdit* edit_;
    char passwordChar_ = 0;
    bool readOnly_ = false;
    int maxLength_ = 0;
    bool modified_ = false;
};

class TEdit : public TCustomEdit {
public:
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line text box (also the base of TRichEdit).
class TCustomMemo : public TWinControl {
    class MemoLines;
    friend class MemoLines;
    std::unique_ptr<MemoLines> lines_; // declared before Lines, which refers to it
    TStrings* LinesObject() const;

    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v);
    TScrollStyle GetScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle v);
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment v) { alignment_ = v; }

protected:
    AnsiString GetText() const override;
    void SetText(const AnsiString& v) override;

public:
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;

    // The lines; LoadFromFile replaces them with a file's lines.
    ObjectProperty<TStrings> Lines{LinesObject()};
    Property<&TCustomMemo::GetReadOnly, &TCustomMemo::SetReadOnly> ReadOnly{this};
    Property<&TCustomMemo::GetScrollBars, &TCustomMemo::SetScrollBars> ScrollBars{this};
    Property<&TCustomMemo::GetWordWrap, &TCustomMemo::SetWordWrap> WordWrap{this};
    Property<&TCustomMemo::GetAlignment, &TCustomMemo::SetAlignment> Alignment{this};
    bool WantReturns = true;
    bool WantTabs = false;
    TNotifyEvent OnChange;

    void Clear() { Lines->Clear(); }
    QPlainTextEdit* Editor() const { return memo_; }

private:
    QPlainTextEdit* memo_;
    bool readOnly_ = false;
    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
    TAlignment alignment_ = taLeftJustify;
};

class TMemo : public TCustomMemo {
public:
    explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TGraphicControl {
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment v);
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool v);
    TTextLayout GetLayout() const { return layout_; }
    void SetLayout(TTextLayout v);
    TWinControl* GetFocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* v);

protected:
    AnsiString GetText() const override { return text_; }
    void SetText(const AnsiString& v) override;
    bool ClickOnRelease() const override { return true; }

public:
    explicit TLabel(TComponent* AOwner);
    Property<&TLabel::GetAlignment, &TLabel::SetAlignment> Alignment{this};
    Property<&TLabel::GetWordWrap, &TLabel::SetWordWrap> WordWrap{this};
    Property<&TLabel::GetLayout, &TLabel::SetLayout> Layout{this};
    Property<&TLabel::GetFocusControl, &TLabel::SetFocusControl> FocusControl{this};
    bool AutoSize = true;
    bool Transparent = false;
    bool ShowAccelChar = true;

private:
    void ApplyAlignment();
    QLabel* label_;
    TAlignment alignment_ = taLeftJustify;
    bool wordWrap_ = false;
    TTextLayout layout_ = tlTop;
    TWinControl* focusControl_ = nullptr;
};

class TGroupBox : public TWinControl {
protected:
    AnsiString GetText() const override;
    void SetText(const AnsiString& v) override;

public:
    explicit TGroupBox(TComponent* AOwner);
    QWidget* ClientWidget() const override;

private:
    QGroupBox* box_;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboBox : public TWinControl {
    class ComboItems;
    friend class ComboItems;
    std::unique_ptr<ComboItems> items_; // declared before Items, which refers to it
    TStrings* ItemsObject() const;

    int GetItemIndex() const { return itemIndex_; }
    void SetItemIndex(int v);
    TComboBoxStyle GetStyle() const { return style_; }
    void SetStyle(TComboBoxStyle v);
    int GetDropDownCount() const { return dropDownCount_; }
    void SetDropDownCount(int v);

protected:
    AnsiString GetText() const override;
    void SetText(const AnsiString& v) override;

public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;

    ObjectProperty<TStrings> Items{ItemsObject()};
    // -1 when no item is chosen (also after the user typed a text).
    Property<&TComboBox::GetItemIndex, &TComboBox::SetItemIndex> ItemIndex{this};
    Property<&TComboBox::GetStyle, &TComboBox::SetStyle> Style{this};
    Property<&TComboBox::GetDropDownCount, &TComboBox::SetDropDownCount> DropDownCount{this};
    TNotifyEvent OnChange;

    void Clear();
    QComboBox* Box() const { return combo_; }

private:
    void ConnectEdit();
    QComboBox* combo_;
    int itemIndex_ = -1;
    TComboBoxStyle style_ = csDropDown;
    int dropDownCount_ = 8;
};
