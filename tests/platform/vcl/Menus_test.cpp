// Menus: shortcuts, ticks, radio items, opening menus, pop-up menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/winuser.h"

namespace {

TEST(ShortCutText, NamesTheKeysTheMenusUse)
{
    struct Case {
        TShortCut sc;
        const char* text;
    };
    const Case cases[] = {
        {ShortCut('A', TShiftState{ssCtrl}), "Ctrl+A"},
        {ShortCut(VK_DELETE, TShiftState{}), "Del"},
        {ShortCut(VK_F1, TShiftState{}), "F1"},
        {ShortCut(VK_F2, TShiftState{}), "F2"},
        {ShortCut(VK_F3, TShiftState{}), "F3"},
        {ShortCut(VK_F4, TShiftState{ssAlt}), "Alt+F4"},
        {ShortCut(VK_OEM_2, TShiftState{ssCtrl}), "Ctrl+/"},
        {ShortCut(VK_OEM_5, TShiftState{ssCtrl}), "Ctrl+\\"},
        {ShortCut('V', TShiftState{ssCtrl, ssShift}), "Shift+Ctrl+V"},
        {0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnsiString(c.text), ShortCutToText(c.sc));
        if (c.sc) {
            EXPECT_EQ(c.sc, TextToShortCut(c.text)) << c.text;
        }
    }
    EXPECT_EQ(0, TextToShortCut("Ctrl+Nothing"));
    EXPECT_EQ(scCtrl | 0xBF, ShortCut(VK_OEM_2, TShiftState{ssCtrl}));
}

// A form with a main menu and an edit that has its own pop-up menu. Items are made through Item,
// whose handler logs the caption, so a test reads from the log which item answered. Ctrl+V is
// deliberately given to two items, PasteAdd1 in the main menu and PasteFiles1 in the pop-up menu.
class TMenuForm : public TForm {
public:
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* Close1;
    TMenuItem* Quit1;
    TMenuItem* Options1;
    TMenuItem* Sort1;
    TMenuItem* ByName1;
    TMenuItem* BySize1;
    TMenuItem* SaveOnExit1;
    TMenuItem* Actions1;
    TMenuItem* Selectall1;
    TMenuItem* Delete1;
    TMenuItem* Unselectall1;
    TMenuItem* Contents1;
    TMenuItem* Rename1;
    TMenuItem* Find1;
    TEdit* Edit1;
    TPopupMenu* PopupMenu1;
    TMenuItem* PasteFiles1;
    TMenuItem* PasteAdd1;
    // Captions of the clicked items in click order. Tests compare the whole vector, so an extra
    // click fails just as a missing one does.
    std::vector<AnsiString> log;
    // While true, the item handlers return before they log anything.
    bool running = false;

    // The form owns the item and frees it, while parent only decides where it appears. The default
    // shortcut of 0 means none.
    TMenuItem* Item(TMenuItem* parent, const char* caption, TShortCut sc = 0)
    {
        auto* item = new TMenuItem(this);
        item->Caption = caption;
        item->ShortCut = sc;
        // The lambda keeps the caption pointer and not a copy of the text, so the string must live
        // as long as the item. The literals passed below do.
        item->OnClick = [this, caption, item](TObject* sender) {
            // Checked ahead of the busy guard, so a wrong sender is noticed even when the handler
            // refuses.
            EXPECT_EQ(item, sender);
            if (running)
                return; // the busy guard: refuses, but the key is used up all the same
            log.push_back(caption);
        };
        parent->Add(item);
        return item;
    }

    explicit TMenuForm(TComponent* owner) : TForm(owner)
    {
        Caption = "Menus";
        MainMenu1 = new TMainMenu(this);
        File1 = Item(MainMenu1->Items, "&File");
        Close1 = Item(File1, "&Close Archive...", ShortCut('C', TShiftState{ssCtrl}));
        // A caption of "-" makes a separator. It still counts as an item and takes index 1 in the
        // File menu.
        Item(File1, "-");
        Quit1 = Item(File1, "&Exit", ShortCut(VK_F4, TShiftState{ssAlt}));
        Actions1 = Item(MainMenu1->Items, "&Actions");
        Delete1 = Item(Actions1, "&Delete...", ShortCut(VK_DELETE, TShiftState{}));
        PasteAdd1 = Item(Actions1, "&Paste Files...", ShortCut('V', TShiftState{ssCtrl}));
        Selectall1 = Item(Actions1, "&Select All", ShortCut(VK_OEM_2, TShiftState{ssCtrl}));
        Unselectall1 = Item(Actions1, "&Unselect All", ShortCut(VK_OEM_5, TShiftState{ssCtrl}));
        Contents1 = Item(Actions1, "&Contents", ShortCut(VK_F1, TShiftState{}));
        Rename1 = Item(Actions1, "&Rename...", ShortCut(VK_F2, TShiftState{}));
        Find1 = Item(Actions1, "&Find...", ShortCut(VK_F3, TShiftState{}));
        Options1 = Item(MainMenu1->Items, "&Options");
        Sort1 = Item(Options1, "&Sort");
        ByName1 = Item(Sort1, "By Name");
        BySize1 = Item(Sort1, "By Size");
        // Both items need RadioItem and the same GroupIndex before one is ticked, since that is
        // what makes them exclude each other.
        for (TMenuItem* i : {ByName1, BySize1}) {
            i->RadioItem = true;
            i->GroupIndex = 1;
        }
        ByName1->Checked = true;
        SaveOnExit1 = Item(Options1, "Save Settings On Exit");
        SaveOnExit1->Checked = true;
        Menu = MainMenu1;
        PopupMenu1 = new TPopupMenu(this);
        // The same keys as PasteAdd1. This item is reached through the edit's PopupMenu, the other
        // one through the form's main menu.
        PasteFiles1 = Item(PopupMenu1->Items, "Paste Files", ShortCut('V', TShiftState{ssCtrl}));
        Edit1 = new TEdit(this);
        Edit1->Parent = this;
        Edit1->PopupMenu = PopupMenu1;
        // Set after the menu is attached. The client area must still measure 300 by 200 with a
        // menu bar on the form.
        ClientWidth = 300;
        ClientHeight = 200;
    }
};

// The test framework builds a new fixture for each test, so log entries, ticks and disabled items
// do not carry over.
struct MenuFixture : ::testing::Test {
    // With no owner component, the unique_ptr alone deletes the form, and the components owned by
    // the form go with it.
    std::unique_ptr<TMenuForm> form = std::make_unique<TMenuForm>(nullptr);
    void SetUp() override
    {
        // The form is shown before the edit takes the focus, and the pending events are then
        // handled, so that keys meet a settled window.
        form->Visible = true;
        form->Edit1->SetFocus();
        QCoreApplication::processEvents();
    }
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The key goes to the edit's own widget, as typing would. The call returns after delivery,
        // so the log can be read at once.
        QTest::keyClick(form->Edit1->Widget(), key, mods);
    }
};

TEST_F(MenuFixture, ShortcutsOfEnabledItemsReachTheirHandlerAndAreUsedUp)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* item;
    };
    // Alt+F4 can be among the cases because the &Exit handler here only logs and does not close
    // the form.
    const Case cases[] = {
        {Qt::Key_C, Qt::ControlModifier, "&Close Archive..."},
        {Qt::Key_Delete, Qt::NoModifier, "&Delete..."},
        {Qt::Key_F4, Qt::AltModifier, "&Exit"},
        {Qt::Key_Slash, Qt::ControlModifier, "&Select All"},
        {Qt::Key_Backslash, Qt::ControlModifier, "&Unselect All"},
        {Qt::Key_F1, Qt::NoModifier, "&Contents"},
        {Qt::Key_F2, Qt::NoModifier, "&Rename..."},
        {Qt::Key_F3, Qt::NoModifier, "&Find..."},
    };
    form->Edit1->Text = "abc";
    for (const Case& c : cases) {
        // Emptied for each key, so the one-element vector below proves that exactly one handler
        // ran.
        form->log.clear();
        Press(c.key, c.mods);
        EXPECT_EQ((std::vector<AnsiString>{c.item}), form->log) << c.item;
    }
    EXPECT_EQ(AnsiString("abc"), form->Edit1->Text.Get()); // Del never reached the edit
}

TEST_F(MenuFixture, AShortcutIsUsedUpEvenWhenTheHandlerRefuses)
{
    form->Edit1->Text = "abc";
    QLineEdit* q = static_cast<QLineEdit*>(form->Edit1->Widget());
    // With the cursor before the "a", a Del that slipped through to the edit would leave "bc".
    q->setCursorPosition(0);
    form->running = true;
    Press(Qt::Key_Delete);
    EXPECT_TRUE(form->log.empty());
    EXPECT_EQ(AnsiString("abc"), form->Edit1->Text.Get());
}

TEST_F(MenuFixture, ADisabledItemsShortcutGoesToTheControl)
{
    // A disabled item must not claim its key. Del then acts as an editing key and removes the "a"
    // after the cursor, turning "abc" into "bc".
    form->Delete1->Enabled = false;
    form->Edit1->Text = "abc";
    static_cast<QLineEdit*>(form->Edit1->Widget())->setCursorPosition(0);
    Press(Qt::Key_Delete);
    EXPECT_TRUE(form->log.empty());
    EXPECT_EQ(AnsiString("bc"), form->Edit1->Text.Get());
    EXPECT_FALSE(form->Delete1->Action()->isEnabled());
}

TEST_F(MenuFixture, ThePopupMenuOfTheFocusedControlComesFirst)
{
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ((std::vector<AnsiString>{"Paste Files"}), form->log);
    // With the pop-up item disabled, the search goes on to the main menu, where the second Ctrl+V
    // item answers.
    form->PasteFiles1->Enabled = false;
    form->log.clear();
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ((std::vector<AnsiString>{"&Paste Files..."}), form->log);
}

TEST_F(MenuFixture, CheckedFromCodeChangesTheTickOnly)
{
    // Assigning Checked must reach the Qt action without running OnClick, or code that loads
    // settings would set off the handlers.
    form->SaveOnExit1->Checked = false;
    EXPECT_TRUE(form->log.empty());
    EXPECT_FALSE(form->SaveOnExit1->Action()->isChecked());
    form->SaveOnExit1->Action()->trigger(); // a choice by the user: OnClick, tick unchanged
    EXPECT_EQ((std::vector<AnsiString>{"Save Settings On Exit"}), form->log);
    EXPECT_FALSE(form->SaveOnExit1->Checked);
    // With AutoCheck on, a user's choice also flips the tick, here from false to true.
    form->SaveOnExit1->AutoCheck = true;
    form->SaveOnExit1->Action()->trigger();
    EXPECT_TRUE(form->SaveOnExit1->Checked);
}

TEST_F(MenuFixture, CheckingARadioItemUnticksTheOthersOfItsGroup)
{
    EXPECT_TRUE(form->ByName1->Checked);
    // ByName1 was ticked by the constructor. Both share group 1, so it loses its tick in the
    // property and in the Qt action, with no OnClick for either.
    form->BySize1->Checked = true;
    EXPECT_FALSE(form->ByName1->Checked);
    EXPECT_TRUE(form->BySize1->Checked);
    EXPECT_FALSE(form->ByName1->Action()->isChecked());
    EXPECT_TRUE(form->log.empty());
}

TEST_F(MenuFixture, OpeningAMenuRunsItsItemsOnClick)
{
    QMenu* actions = form->Actions1->SubMenu();
    ASSERT_NE(nullptr, actions);
    // QMenu emits this signal just before it is shown. Emitting it by hand runs the parent item's
    // OnClick without putting a menu on the screen.
    emit actions->aboutToShow();
    EXPECT_EQ((std::vector<AnsiString>{"&Actions"}), form->log);
}

TEST_F(MenuFixture, TheMenuBarShowsCaptionsAndShortcutsAndTheClientKeepsItsSize)
{
    QMenuBar* bar = form->MainMenu1->MenuBar();
    EXPECT_EQ(form->Widget(), bar->parentWidget());
    ASSERT_EQ(3, bar->actions().size());
    EXPECT_EQ(QStringLiteral("&File"), bar->actions()[0]->text());
    EXPECT_EQ(QStringLiteral("&Close Archive...\tCtrl+C"), form->Close1->Action()->text());
    EXPECT_TRUE(form->File1->Items[1]->Action()->isSeparator());
    EXPECT_TRUE(form->File1->Items[1]->Action()->text().isEmpty()) << "no text drawn beside the line";
    EXPECT_EQ(300, form->ClientWidth.Get());
    EXPECT_EQ(200, form->ClientHeight.Get());
    EXPECT_GT(form->Height.Get(), 200);
}

TEST_F(MenuFixture, PopupRunsOnPopupAndDeletingItemsLeavesTheMenu)
{
    int popups = 0;
    form->PopupMenu1->OnPopup = [&](TObject*) { ++popups; };
    form->PopupMenu1->Popup(10, 10);
    EXPECT_EQ(1, popups);
    form->PopupMenu1->MenuWidget()->hide();
    // The assignment to int takes the number now, before the deletion changes it.
    int before = form->Actions1->Count;
    // Deleting an item must take it out of the parent's list and its action out of the QMenu, so
    // both counts drop by one.
    delete form->Delete1;
    EXPECT_EQ(before - 1, form->Actions1->Count.Get());
    EXPECT_EQ(before - 1, form->Actions1->SubMenu()->actions().size());
}

TEST(Menu, DeletingTheMenuLeavesNoControlPointingAtIt)
{
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->Parent = &form;
    auto* menu = new TPopupMenu(&form);
    edit->PopupMenu = menu;
    // The edit still refers to the menu here. Its property must go back to null, or a later right
    // click or shortcut would follow a dead pointer.
    delete menu;
    EXPECT_EQ(nullptr, edit->PopupMenu.Get());
    auto* item = new TMenuItem(&form);
    auto* parent = new TMenuItem(&form);
    parent->Add(item);
    // An item can have one parent entry only, so a second Add raises instead of listing it twice.
    EXPECT_THROW(parent->Add(item), EMenuError);
    delete parent; // deletes the item too, which leaves the owner
    // The form owned four components: edit, menu, item and parent. The menu was deleted, then the
    // parent together with its item, which leaves the edit.
    EXPECT_EQ(1, form.ComponentCount.Get());
}

} // namespace
