// Menus on QMenuBar, QMenu and QAction.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/qt/bridge.h"
#include "platform/win32/winuser.h"

using vcl_qt::Guarded;
using vcl_qt::ToQ;

// ---- shortcuts ----

TShortCut ShortCut(WORD Key, TShiftState Shift)
{
    // Only the low byte of Key is kept, so ShortCutToText can mask the key out again after the
    // modifier flags are or'ed in: 'S' with ssCtrl gives 0x53 | scCtrl.
    TShortCut s = static_cast<TShortCut>(Key & 0xFF);
    if (Shift.Contains(ssShift))
        s |= scShift;
    if (Shift.Contains(ssCtrl))
        s |= scCtrl;
    if (Shift.Contains(ssAlt))
        s |= scAlt;
    return s;
}

namespace {
// Serves both directions: ShortCutToText prints this name and TextToShortCut searches by it. An
// empty result means the key has no name. Names must stay distinct regardless of case, because the
// search takes the first match.
AnsiString KeyName(WORD key)
{
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return AnsiString(static_cast<char>(key));
    // The function keys have consecutive codes, so VK_F1 + 11 gives 11 + 1, "F12"; the range ends
    // at F24.
    if (key >= VK_F1 && key <= VK_F1 + 23)
        return "F" + AnsiString(key - VK_F1 + 1);
    switch (key) {
    case VK_BACK:
        return "BkSp";
    case VK_TAB:
        return "Tab";
    case VK_RETURN:
        return "Enter";
    case VK_ESCAPE:
        return "Esc";
    case VK_SPACE:
        return "Space";
    case VK_PRIOR:
        return "PgUp";
    case VK_NEXT:
        return "PgDn";
    case VK_END:
        return "End";
    case VK_HOME:
        return "Home";
    case VK_LEFT:
        return "Left";
    case VK_UP:
        return "Up";
    case VK_RIGHT:
        return "Right";
    case VK_DOWN:
        return "Down";
    case VK_INSERT:
        return "Ins";
    case VK_DELETE:
        return "Del";
    case VK_OEM_2:
        return "/";
    case VK_OEM_5:
        return "\\";
    case 0xBA:
        return ";";
    case 0xBB:
        return "=";
    case 0xBC:
        return ",";
    case 0xBD:
        return "-";
    case 0xBE:
        return ".";
    case 0xC0:
        return "`";
    case 0xDB:
        return "[";
    case 0xDD:
        return "]";
    case 0xDE:
        return "'";
    default:
        return "";
    }
}
} // namespace

// A key without a name gives an empty text even when modifiers are set. The prefixes come in a
// fixed order, so 'S' with scCtrl and scShift reads "Shift+Ctrl+S".
AnsiString ShortCutToText(TShortCut sc)
{
    AnsiString name = KeyName(static_cast<WORD>(sc & 0xFF));
    if (name.IsEmpty())
        return "";
    AnsiString prefix;
    if (sc & scShift)
        prefix += "Shift+";
    if (sc & scCtrl)
        prefix += "Ctrl+";
    if (sc & scAlt)
        prefix += "Alt+";
    return prefix + name;
}

// Strips modifiers in whatever order and case they come, then looks the rest up by name.
// "ctrl+shift+s" loses "ctrl+", then "shift+", and "s" matches key 0x53.
TShortCut TextToShortCut(const AnsiString& text)
{
    AnsiString t = text;
    TShortCut mods = 0;
    for (;;) {
        AnsiString lower = t.LowerCase();
        if (lower.Pos("shift+") == 1) {
            mods |= scShift;
            // Positions count from 1, so the text after the six characters of "shift+" starts at
            // 7.
            t = t.SubString(7, t.Length());
        } else if (lower.Pos("ctrl+") == 1) {
            mods |= scCtrl;
            t = t.SubString(6, t.Length());
        } else if (lower.Pos("alt+") == 1) {
            mods |= scAlt;
            t = t.SubString(5, t.Length());
        } else {
            break;
        }
    }
    // Unnamed keys are skipped, so an empty remainder, as in "Ctrl+", matches nothing and the
    // result is 0 without the modifiers.
    for (int key = 1; key < 256; ++key) {
        AnsiString n = KeyName(static_cast<WORD>(key));
        if (!n.IsEmpty() && n.LowerCase() == t.LowerCase())
            return static_cast<TShortCut>(key | mods);
    }
    return 0;
}

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner)
{
    vcl_qt::EnsureApp();
    action_ = std::make_unique<QAction>();
    // Qt flips a checkable action before it emits triggered, so the tick is first put back to
    // checked_ and Click then decides. The action is also the connection's context, which ends the
    // connection with it.
    QObject::connect(action_.get(), &QAction::triggered, action_.get(), [this] {
        action_->setChecked(checked_); // the tick changes only through Checked or AutoCheck
        Guarded(this, [this] { Click(); });
    });
}

TMenuItem::~TMenuItem()
{
    while (!items_.empty())
        delete items_.back(); // each removes itself from items_
    // The parent keeps plain pointers, so the item must leave its list before it goes. Remove
    // still needs action_, which lives until this body has finished.
    if (parent_)
        parent_->Remove(this);
}

void TMenuItem::UpdateAction()
{
    // A separator shows no text: some styles draw a separator's text as a heading beside its line.
    const bool line = caption_ == "-";
    QString text = line ? QString() : ToQ(caption_);
    action_->setSeparator(line);
    AnsiString sc = ShortCutToText(shortCut_);
    if (!sc.IsEmpty() && !line)
        text += QStringLiteral("\t") + ToQ(sc);
    action_->setText(text);
    action_->setEnabled(enabled_);
    action_->setVisible(visible_);
    action_->setCheckable(checked_ || radioItem_ || AutoCheck || action_->isCheckable());
    action_->setChecked(checked_);
}

void TMenuItem::SetCaption(const AnsiString& v)
{
    caption_ = v;
    UpdateAction();
}

void TMenuItem::SetShortCut(TShortCut v)
{
    shortCut_ = v;
    UpdateAction();
}

void TMenuItem::SetEnabled(bool v)
{
    enabled_ = v;
    UpdateAction();
}

void TMenuItem::SetChecked(bool v)
{
    checked_ = v;
    // Ticking a radio item unticks the ticked radio siblings with the same GroupIndex; unticking
    // one leaves the others alone. An item without a parent has no siblings to visit.
    if (v && radioItem_ && parent_) {
        for (TMenuItem* sibling : parent_->items_)
            if (sibling != this && sibling->radioItem_ && sibling->GroupIndex == GroupIndex &&
                sibling->checked_) {
                sibling->checked_ = false;
                sibling->UpdateAction();
            }
    }
    UpdateAction();
}

void TMenuItem::SetRadioItem(bool v)
{
    radioItem_ = v;
    UpdateAction();
}

void TMenuItem::SetVisible(bool v)
{
    visible_ = v;
    UpdateAction();
}

void TMenuItem::SetHint(const AnsiString& v)
{
    hint_ = v;
}

TMenuItem* TMenuItem::GetItem(int index) const
{
    if (index < 0 || index >= static_cast<int>(items_.size()))
        throw EMenuError("Menu index out of range");
    return items_[static_cast<std::size_t>(index)];
}

int TMenuItem::GetMenuIndex() const
{
    return parent_ ? parent_->IndexOf(this) : -1;
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::EnsureSubMenu()
{
    // The submenu is made only when a first child needs it, so leaf items stay plain actions. An
    // item with a container_ shows its children there instead.
    if (subMenu_ || container_)
        return;
    subMenu_ = std::make_unique<QMenu>();
    subMenu_->setTitle(ToQ(caption_));
    action_->setMenu(subMenu_.get());
    // Opening a submenu runs its item's OnClick first, as the class library does.
    QObject::connect(subMenu_.get(), &QMenu::aboutToShow, subMenu_.get(),
                     [this] { Guarded(this, [this] { Click(); }); });
}

QWidget* TMenuItem::Container()
{
    if (container_)
        return container_;
    EnsureSubMenu();
    return subMenu_.get();
}

// The item must already be in items_, because its position there decides the widget position.
// Putting X at 1 in [A, B] gives [A, X, B], so X goes before B's action; for the last item, before
// stays null and Qt appends.
void TMenuItem::InsertAction(TMenuItem* item)
{
    QWidget* c = Container();
    int index = IndexOf(item);
    QAction* before = nullptr;
    if (index + 1 < static_cast<int>(items_.size()))
        before = items_[static_cast<std::size_t>(index + 1)]->action_.get();
    c->insertAction(before, item->action_.get());
}

void TMenuItem::Add(TMenuItem* item)
{
    Insert(static_cast<int>(items_.size()), item);
}

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item)
        return;
    // An item belongs to one parent at a time, and the check comes before any change, so a throw
    // leaves both menus as they were.
    if (item->parent_)
        throw EMenuError("Menu inserted twice");
    // An index outside the list is moved to the nearest end: with two items, -1 becomes 0 and 9
    // becomes 2.
    index = std::clamp(index, 0, static_cast<int>(items_.size()));
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    InsertAction(item);
}

// Unlinks the item without destroying it, and does nothing if it is not a child of this one.
void TMenuItem::Remove(TMenuItem* item)
{
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return;
    items_.erase(it);
    item->parent_ = nullptr;
    // Reads the two fields directly, as Container() would create a submenu just to remove
    // something from it.
    if (QWidget* c = container_ ? container_ : subMenu_.get())
        c->removeAction(item->action_.get());
}

// Takes the item out but leaves it alive, unlike Clear. A bad index throws in GetItem before
// anything changes.
void TMenuItem::Delete(int index)
{
    TMenuItem* item = GetItem(index);
    Remove(item);
}

void TMenuItem::Clear()
{
    // The loop ends because each item's destructor calls Remove on this parent and so shortens
    // items_.
    while (!items_.empty())
        delete items_.back();
}

void TMenuItem::Click()
{
    // The tick changes before OnClick runs, so the handler sees the new state.
    if (AutoCheck)
        SetChecked(!checked_);
    if (OnClick)
        OnClick(this);
}

TMenuItem* TMenuItem::FindShortCut(TShortCut sc)
{
    // Zero means no shortcut; without this test it would match the first enabled item that has
    // none.
    if (sc == 0)
        return nullptr;
    for (TMenuItem* item : items_) {
        // The search goes depth first in menu order, and the first match wins. A disabled item is
        // passed over, but its children are still searched.
        if (item->shortCut_ == sc && item->enabled_)
            return item;
        if (TMenuItem* found = item->FindShortCut(sc))
            return found;
    }
    return nullptr;
}

// ---- TMenu ----

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), root_(std::make_unique<TMenuItem>(nullptr))
{
    root_->menu_ = this;
}

TMenu::~TMenu()
{
    // The root deletes the items under it; they leave the owner's list as they go.
    root_.reset();
}

void TMenu::SetContainer(QWidget* container)
{
    // Has to be set before the first item is added, or Container() would give the root a submenu
    // of its own.
    root_->container_ = container;
}

bool TMenu::IsShortCut(TShortCut sc)
{
    TMenuItem* item = root_->FindShortCut(sc);
    if (!item)
        return false;
    item->Click();
    return true;
}

// ---- TMainMenu ----

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner), bar_(std::make_unique<QMenuBar>())
{
    bar_->setNativeMenuBar(false);
    SetContainer(bar_.get());
}

TMainMenu::~TMainMenu()
{
    // Items go before the bar they sit in.
    Items->Clear();
    // A form still using this menu must let go of it; the comparison keeps a different menu
    // assigned since then in place.
    if (QWidget* form = bar_->parentWidget()) {
        if (TControl* c = TControl::FromWidget(form))
            if (auto* f = dynamic_cast<TCustomForm*>(c); f && f->Menu.Get() == this)
                f->Menu = nullptr;
    }
}

QMenuBar* TMainMenu::MenuBar() const
{
    return bar_.get();
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner), menu_(std::make_unique<QMenu>())
{
    SetContainer(menu_.get());
}

TPopupMenu::~TPopupMenu()
{
    // Runs over a copy, so that users_ may shrink through ForgetControl while PopupMenu is being
    // cleared.
    for (TControl* c : std::vector<TControl*>(users_))
        c->PopupMenu = nullptr;
    // menu_ is destroyed before the base class's root_, so the items must leave it here, while
    // removeAction still has a widget to work on.
    Items->Clear();
}

void TPopupMenu::RememberControl(TControl* c)
{
    if (std::find(users_.begin(), users_.end(), c) == users_.end())
        users_.push_back(c);
}

void TPopupMenu::ForgetControl(TControl* c)
{
    users_.erase(std::remove(users_.begin(), users_.end(), c), users_.end());
}

void TPopupMenu::Popup(int X, int Y)
{
    // Runs before the menu is shown, so the handler can still adjust the items.
    if (OnPopup)
        OnPopup(this);
    // Not a nested loop: the chosen item's OnClick runs from the window thread's loop.
    menu_->popup(QPoint(X, Y));
}
