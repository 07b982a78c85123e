// Menus: the main menu bar, pop-up menus and their items.
//
// Items are components (the form owns them) arranged in a tree: `File1->Add(Open1)`,
// `MainMenu1->Items->Add(File1)`. Deleting an item deletes the items under it. A Caption of "-"
// makes a separator; "&" marks the underlined letter ("&&" is a literal "&").
//
// Shortcuts work as in the class library: a key pressed in a form is first offered to the
// pop-up menus of the focused control and its parents, then to the form's main menu; the first
// enabled item with that ShortCut runs its OnClick and the key is used up, whatever the handler
// does. A disabled item's shortcut is not used up. Opening a menu (a top-level item's or any
// submenu) runs that item's OnClick first; opening a pop-up menu runs its OnPopup.
//
// Checked set from code changes the tick only. A click by the user runs OnClick and changes the
// tick only when AutoCheck is set. Checking a RadioItem unticks the other radio items of the
// same GroupIndex under the same parent.
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Property.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// A key with its modifiers: the virtual key in the low byte, plus scShift, scCtrl and scAlt.
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCut(WORD Key, TShiftState Shift);
// "Ctrl+A", "Del", "F1", "Alt+F4", "Ctrl+/" and "Ctrl+\" as menus show them; "" for none.
AnsiString ShortCutToText(TShortCut ShortCut);
// The reverse of ShortCutToText (case-insensitive); 0 for a text that names no shortcut.
TShortCut TextToShortCut(const AnsiString& Text);

class TMenu;

// A misuse of a menu (an item inserted twice, an index out of range).
class EMenuError : public Exception {
public:
    using Exception::Exception;
};

class TMenuItem : public TComponent {
    AnsiString GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& v);
    TShortCut GetShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut v);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool v);
    bool GetChecked() const { return checked_; }
    void SetChecked(bool v);
    bool GetRadioItem() const { return radioItem_; }
    void SetRadioItem(bool v);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool v);
    AnsiString GetHint() const { return hint_; }
    void SetHint(const AnsiString& v);
    int GetCount() const { return static_cast<int>(items_.size()); }
    TMenuItem* GetItem(int index) const;
    TMenuItem* GetParent() const { return parent_; }
    int GetMenuIndex() const;

public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    Property<&TMenuItem::GetCaption, &TMenuItem::SetCaption> Caption{this};
    Property<&TMenuItem::GetShortCut, &TMenuItem::SetShortCut> ShortCut{this};
    Property<&TMenuItem::GetEnabled, &TMenuItem::SetEnabled> Enabled{this};
    Property<&TMenuItem::GetChecked, &TMenuItem::SetChecked> Checked{this};
    Property<&TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem> RadioItem{this};
    Property<&TMenuItem::GetVisible, &TMenuItem::SetVisible> Visible{this};
    Property<&TMenuItem::GetHint, &TMenuItem::SetHint> Hint{this};
    Property<&TMenuItem::GetCount> Count{this};
    IndexedProperty<&TMenuItem::GetItem> Items{this};
    Property<&TMenuItem::GetParent> Parent{this};
    Property<&TMenuItem::GetMenuIndex> MenuIndex{this};
    int GroupIndex = 0;
    bool AutoCheck = false;
    int Tag = 0;
    TNotifyEvent OnClick;

    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    // Takes the item out of this menu (it is not deleted).
    void Remove(TMenuItem* Item);
    void Delete(int Index);
    // Deletes every item under this one.
    void Clear();
    int IndexOf(const TMenuItem* Item) const;
    // Runs OnClick (with AutoCheck, inverts the tick first).
    virtual void Click();
    // The first enabled item at or under this one with the shortcut; nullptr when none.
    TMenuItem* FindShortCut(TShortCut shortCut);
    bool IsLine() const { return caption_ == "-"; }

    // The layer's Qt objects: the item's action, and the menu of its sub-items (created when the
    // first sub-item arrives).
    QAction* Action() const { return action_.get(); }
    QMenu* SubMenu() const { return subMenu_.get(); }

private:
    friend class TMenu;
    void UpdateAction();
    void InsertAction(TMenuItem* item);
    QWidget* Container();
    void EnsureSubMenu();
    std::unique_ptr<QAction> action_;
    std::unique_ptr<QMenu> subMenu_;
    QWidget* container_ = nullptr; // a menu bar or a pop-up's menu, for root items
    TMenu* menu_ = nullptr;        // for root items: the menu they are the Items of
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
    AnsiString caption_;
    AnsiString hint_;
    TShortCut shortCut_ = 0;
    bool enabled_ = true;
    bool checked_ = false;
    bool radioItem_ = false;
    bool visible_ = true;
};

class TMenu : public TComponent {
    std::unique_ptr<TMenuItem> root_; // declared before Items, which refers to it

public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    // The root item; its sub-items are the menu's entries.
    ObjectProperty<TMenuItem> Items{root_.get()};
    // Runs the first enabled item with the shortcut; true when one ran (the key is used up).
    bool IsShortCut(TShortCut shortCut);

protected:
    void SetContainer(QWidget* container);
};

class TMainMenu : public TMenu {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;
    // The menu bar that a form shows (TForm::Menu).
    QMenuBar* MenuBar() const;

private:
    std::unique_ptr<QMenuBar> bar_;
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    // Runs OnPopup and shows the menu at a screen position. Returns at once; the chosen item's
    // OnClick runs from the message loop.
    virtual void Popup(int X, int Y);
    TNotifyEvent OnPopup;
    // The control whose context menu this is, while it pops up.
    TComponent* PopupComponent = nullptr;
    bool AutoPopup = true;

    QMenu* MenuWidget() const { return menu_.get(); }
    // Used by TControl::PopupMenu so that deleting the menu leaves no control pointing at it.
    void RememberControl(TControl* c);
    void ForgetControl(TControl* c);

private:
    std::unique_ptr<QMenu> menu_;
    std::vector<TControl*> users_;
};
