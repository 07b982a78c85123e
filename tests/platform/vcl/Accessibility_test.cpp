// What assistive technology sees of the controls, menus and message boxes (through Qt's
// accessibility interfaces, which the desktop's accessibility bus reads).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"

namespace {

// Gives the accessibility interface of the control's Qt widget, or null when Qt has none. Qt keeps
// and frees these interfaces, so callers must not delete them.
QAccessibleInterface* A(TControl* c)
{
    return QAccessible::queryAccessibleInterface(c->Widget());
}
// Accepts null and then gives an empty text, so a missing interface shows up as a failed
// comparison and not as a crash.
QString Name(QAccessibleInterface* i)
{
    return i ? i->text(QAccessible::Name) : QString();
}

// GoogleTest makes a new fixture object for each test, so every test starts with an empty form of
// its own. The tests fill it through Make and then make it visible before they query it.
struct A11y : ::testing::Test {
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    // Owner and parent do different jobs here: the owner frees the control, the parent gives it
    // its place in the window. Both are the form, so tests need not delete what they make.
    template <class T> T* Make()
    {
        auto* c = new T(form.get());
        c->Parent = form.get();
        return c;
    }
    void SetUp() override
    {
        form->Caption = "Add dialog";
        form->SetBounds(0, 0, 400, 300);
    }
};

TEST_F(A11y, EveryControlHasItsRoleTextAndState)
{
    auto* button = Make<TButton>();
    button->Caption = "&Add";
    auto* check = Make<TCheckBox>();
    check->Caption = "Recurse folders";
    check->Checked = true;
    auto* radio = Make<TRadioButton>();
    radio->Caption = "All files";
    auto* edit = Make<TEdit>();
    edit->Text = "*.*";
    auto* label = Make<TLabel>();
    label->Caption = "Files:";
    auto* combo = Make<TComboBox>();
    combo->Items->Add("Add");
    combo->ItemIndex = 0;
    auto* memo = Make<TMemo>();
    memo->ReadOnly = true;
    memo->Lines->Add("line");
    form->Visible = true;

    struct Case {
        TControl* control;
        QAccessible::Role role;
        QString name;
    };
    const Case cases[] = {
        {button, QAccessible::Button, "Add"},           {check, QAccessible::CheckBox, "Recurse folders"},
        {radio, QAccessible::RadioButton, "All files"}, {label, QAccessible::StaticText, "Files:"},
        {combo, QAccessible::ComboBox, "Add"},          {edit, QAccessible::EditableText, ""},
        {memo, QAccessible::EditableText, ""},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* i = A(c.control);
        ASSERT_NE(nullptr, i) << c.name.toStdString();
        EXPECT_EQ(c.role, i->role()) << c.name.toStdString();
        if (!c.name.isEmpty()) {
            EXPECT_EQ(c.name, Name(i).remove(u'&'));
        }
    }
    EXPECT_EQ(QStringLiteral("Add"), A(combo)->text(QAccessible::Value));
    EXPECT_TRUE(A(check)->state().checked);
    EXPECT_FALSE(A(radio)->state().checked);
    EXPECT_TRUE(A(memo)->state().readOnly);
    ASSERT_NE(nullptr, A(edit)->textInterface());
    EXPECT_EQ(QStringLiteral("*.*"), A(edit)->textInterface()->text(0, 3));
    button->Enabled = false;
    EXPECT_TRUE(A(button)->state().disabled);
}

TEST_F(A11y, APasswordEditSaysSoAndKeepsItsTextToItself)
{
    auto* edit = Make<TEdit>();
    edit->Text = "secret99";
    edit->PasswordChar = '#';
    QAccessibleInterface* i = A(edit);
    EXPECT_TRUE(i->state().passwordEdit);
    // Checks only that the plain text is not handed out; what is given in its place is left open.
    EXPECT_NE(QStringLiteral("secret99"), i->text(QAccessible::Value));
}

TEST_F(A11y, PicturesAndGroupsCarryNames)
{
    auto* idle = Make<TImage>();
    // A picture has no text of its own that could serve as a name, so one is set explicitly.
    idle->AccessibleName = "Idle: no job is running";
    auto* group = Make<TRadioGroup>();
    group->Caption = "Temp Folder";
    group->Items->Add("&System Default");
    group->Items->Add("&Folder:");
    auto* panel = Make<TPanel>();
    panel->Caption = "Kavrum 1.23";
    auto* pages = Make<TPageControl>();
    auto* sheet = new TTabSheet(form.get());
    // A sheet joins its page control through this property and not through Parent, which is why
    // Make is not used for it.
    sheet->PageControl = pages;
    sheet->Caption = "&Options";
    auto* speed = Make<TSpeedButton>();
    speed->Hint = "Up one level";
    speed->AccessibleName = "Up one level";
    // Has to come before Down: as in the VCL, a speed button stays down only when it belongs to a
    // group, and group 0 means none.
    speed->GroupIndex = 1;
    speed->Down = true;
    form->Visible = true;

    EXPECT_EQ(QStringLiteral("Idle: no job is running"), Name(A(idle)));
    QAccessibleInterface* g = A(group);
    EXPECT_EQ(QAccessible::Grouping, g->role());
    EXPECT_EQ(QStringLiteral("Temp Folder"), Name(g));
    // The two entries of Items become two radio buttons, so child 1 is the "&Folder:" entry.
    ASSERT_EQ(2, g->childCount());
    EXPECT_EQ(QAccessible::RadioButton, g->child(1)->role());
    EXPECT_EQ(QStringLiteral("Folder:"), Name(g->child(1)).remove(u'&'));
    EXPECT_EQ(QStringLiteral("Kavrum 1.23"), Name(A(panel)));
    EXPECT_EQ(QStringLiteral("Up one level"), Name(A(speed)));
    EXPECT_TRUE(A(speed)->state().checked);
    QAccessibleInterface* tabs = A(pages);
    ASSERT_NE(nullptr, tabs);
    // The tabs are not direct children of the page control but sit one level deeper, so both
    // levels are searched by name instead of relying on fixed positions.
    bool found = false;
    for (int k = 0; k < tabs->childCount(); ++k) {
        QAccessibleInterface* child = tabs->child(k);
        // The test of child in the condition skips a null child without a separate branch.
        for (int j = 0; child && j < child->childCount(); ++j)
            if (Name(child->child(j)).remove(u'&') == QStringLiteral("Options"))
                found = true;
    }
    EXPECT_TRUE(found);
}

// Fixes which source wins: a caption comes before the hint, and with an empty caption
// AccessibleName comes before the hint. The hint stays set throughout, so it is a possible name at
// each step.
TEST_F(A11y, AButtonWithoutCaptionIsNamedByItsHint)
{
    auto* up = Make<TSpeedButton>();
    up->Hint = "Up one level|Goes to the folder above";
    form->Visible = true;
    // Only the short part before the bar is used; the longer text after it is left out.
    EXPECT_EQ(QStringLiteral("Up one level"), Name(A(up)));
    up->Caption = "Up";
    EXPECT_EQ(QStringLiteral("Up"), Name(A(up))); // a caption of its own comes first
    up->Caption = "";
    up->AccessibleName = "Parent folder";
    EXPECT_EQ(QStringLiteral("Parent folder"), Name(A(up)));
}

TEST_F(A11y, MenuItemsShowTheirCaptionsAndState)
{
    auto* menu = new TMainMenu(form.get());
    auto* options = new TMenuItem(form.get());
    options->Caption = "&Options";
    menu->Items->Add(options);
    auto* save = new TMenuItem(form.get());
    save->Caption = "Save Settings On Exit";
    save->Checked = true;
    options->Add(save);
    auto* help = new TMenuItem(form.get());
    help->Caption = "Help";
    help->Enabled = false;
    options->Add(help);
    form->Menu = menu;
    form->Visible = true;
    // The query goes to the popup of "&Options", not to the menu bar, so its children are the two
    // entries in the order they were added.
    QAccessibleInterface* m = QAccessible::queryAccessibleInterface(options->SubMenu());
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(2, m->childCount());
    EXPECT_EQ(QAccessible::MenuItem, m->child(0)->role());
    EXPECT_EQ(QStringLiteral("Save Settings On Exit"), Name(m->child(0)));
    EXPECT_TRUE(m->child(0)->state().checked);
    EXPECT_TRUE(m->child(1)->state().disabled);
}

TEST_F(A11y, AFormReadsAsANamedFrameAndAsADialogWhileModalOrWithADialogsBorder)
{
    QWidget* window = form->Widget();
    form->Visible = true;
    EXPECT_EQ(QAccessible::Window, A(form.get())->role()) << "a frame, not a filler";
    EXPECT_EQ(QStringLiteral("Add dialog"), Name(A(form.get())));
    form->Visible = false;

    // While ShowModal runs, as a script of the dialog service sees it.
    QAccessible::Role modalRole = QAccessible::NoRole;
    QString modalName;
    {
        TScriptedDialogs script;
        script.ExpectModal("Add dialog", [&](TCustomForm& shown) {
            modalRole = QAccessible::queryAccessibleInterface(shown.Widget())->role();
            modalName = Name(QAccessible::queryAccessibleInterface(shown.Widget()));
            shown.ModalResult = mrOk;
        });
        form->ShowModal();
        EXPECT_TRUE(script.Done()) << script.Report();
    }
    EXPECT_EQ(QAccessible::Dialog, modalRole);
    EXPECT_EQ(QStringLiteral("Add dialog"), modalName);
    EXPECT_EQ(QAccessible::Window, QAccessible::queryAccessibleInterface(window)->role()) << "after it";

    TForm dialog(nullptr);
    dialog.Caption = "Customize Toolbar";
    dialog.BorderStyle = bsDialog;
    dialog.Visible = true;
    EXPECT_EQ(QAccessible::Dialog, A(&dialog)->role());
    EXPECT_EQ(QStringLiteral("Customize Toolbar"), Name(A(&dialog)));
}

TEST_F(A11y, TheStatusBarReadsAsANamedStatusBar)
{
    auto* bar = Make<TStatusBar>();
    bar->Panels->Add()->Text = " 3";
    form->Visible = true;
    EXPECT_EQ(QAccessible::StatusBar, A(bar)->role());
    EXPECT_EQ(QStringLiteral("Status bar"), Name(A(bar)));
    ASSERT_EQ(1, A(bar)->childCount());
    EXPECT_EQ(QStringLiteral(" 3"), Name(A(bar)->child(0)));
}

TEST(A11yBoxes, AMessageBoxShowsItsTextAndButtons)
{
    Application->Initialize();
    QString role;
    QString title;
    QStringList names;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, box);
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(box);
        role = i->role() == QAccessible::AlertMessage ? "alert" : "other";
        title = Name(i);
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* n) {
            for (int k = 0; k < n->childCount(); ++k) {
                QAccessibleInterface* c = n->child(k);
                if (!c)
                    continue;
                if (!c->state().invisible)
                    names << Name(c).remove(u'&');
                walk(c);
            }
        };
        walk(i);
        box->reject();
    });
    MessageDlg("No file specified !", mtError, TMsgDlgButtons{mbCancel, mbRetry});
    EXPECT_EQ(QStringLiteral("alert"), role);
    EXPECT_EQ(QStringLiteral("Error"), title) << "named by its caption";
    EXPECT_TRUE(names.contains(QStringLiteral("Retry"))) << names.join(",").toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Cancel"))) << names.join(",").toStdString();
    bool text = false;
    for (const QString& n : names)
        text = text || n.contains(QStringLiteral("No file specified !"));
    EXPECT_TRUE(text) << names.join(",").toStdString();
}

TEST(A11yBoxes, TheInputBoxReadsAsANamedDialog)
{
    Application->Initialize();
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(nullptr, box);
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(box);
        role = i->role();
        name = Name(i);
        box->close();
    });
    AnsiString value = "secret99";
    PasswordQuery("Password", "Give password: ", value);
    EXPECT_EQ(QAccessible::Dialog, role);
    EXPECT_EQ(QStringLiteral("Password"), name);
}

} // namespace
