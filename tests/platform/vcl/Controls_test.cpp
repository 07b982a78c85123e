// The controls' behaviour that the program relies on, on real widgets (offscreen).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Testing.h"
#include "platform/win32/winuser.h"

namespace {

// Drives the controls from both ends: tests set a property and look at the Qt widget behind it, or
// act on the widget and look at the property and the handler calls. Each test gets a fresh form,
// which owns the controls made on it and deletes those still alive when the test ends. The aliases
// of this fixture give each group of tests its own suite name. Tests that simulate input show the
// form first.
struct Fixture : ::testing::Test {
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
    // The owner passed to the constructor decides who deletes the control, and Parent decides
    // where its widget sits. Tests that nest controls set the two apart by hand.
    template <class T> T* Make()
    {
        auto* c = new T(form.get());
        c->Parent = form.get();
        return c;
    }
    void ShowForm()
    {
        form->Visible = true;
        // Lets Qt handle the events that showing the form has queued before a test sends input.
        QCoreApplication::processEvents();
    }
};

using CheckBox = Fixture;

TEST_F(CheckBox, CheckedFromCodeRunsOnClickOnlyWhenTheStateChanges)
{
    struct Step {
        bool set;
        int clicks;
    };
    // clicks is the running total after each step. Setting true twice leaves it at 1, and the
    // change to false brings it to 2.
    const Step steps[] = {{true, 1}, {true, 1}, {false, 2}, {false, 2}, {true, 3}};
    auto* box = Make<TCheckBox>();
    int clicks = 0;
    std::vector<bool> seen;
    box->OnClick = [&](TObject* sender) {
        EXPECT_EQ(box, sender);
        ++clicks;
        seen.push_back(box->Checked); // the handler sees the new state
    };
    for (const Step& s : steps) {
        box->Checked = s.set;
        EXPECT_EQ(s.clicks, clicks) << "after Checked = " << s.set;
        // The Qt box must agree after every step, also after those that change nothing.
        EXPECT_EQ(s.set, static_cast<QCheckBox*>(box->Widget())->isChecked());
    }
    EXPECT_EQ((std::vector<bool>{true, false, true}), seen);
}

TEST_F(CheckBox, AUserClickTogglesAndRunsOnClick)
{
    auto* box = Make<TCheckBox>();
    box->Caption = "Use Folder names";
    ShowForm();
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    // Goes in through the Qt widget instead of the Checked setter, so the control has to pick up
    // the new state from Qt.
    static_cast<QCheckBox*>(box->Widget())->click();
    EXPECT_TRUE(box->Checked);
    EXPECT_EQ(1, clicks);
}

TEST_F(CheckBox, AnExceptionFromTheHandlerReachesCodeThatSetChecked)
{
    auto* box = Make<TCheckBox>();
    box->OnClick = [](TObject*) { throw Exception("from the handler"); };
    // The handler runs inside the assignment, and its exception must come out there instead of
    // being swallowed on the way.
    EXPECT_THROW(box->Checked = true, Exception);
}

using RadioButton = Fixture;

TEST_F(RadioButton, CheckingFromCodeClearsSiblingsAndRunsItsOnClick)
{
    auto* all = Make<TRadioButton>();
    auto* sel = Make<TRadioButton>();
    auto* wild = Make<TRadioButton>();
    std::vector<AnsiString> log;
    // The inner lambda copies the name pointer, because the parameter is gone once handler
    // returns. The string literals it points to last for the whole program.
    auto handler = [&](const char* name) { return [&log, name](TObject*) { log.push_back(name); }; };
    all->OnClick = handler("all");
    sel->OnClick = handler("sel");
    wild->OnClick = handler("wild");
    EXPECT_FALSE(all->Checked || sel->Checked || wild->Checked); // all may start unchecked

    sel->Checked = true;
    // Checking wild clears sel but must not run sel's OnClick, so the log ends with two entries
    // and not three.
    wild->Checked = true;
    wild->Checked = true; // already checked: nothing
    EXPECT_EQ((std::vector<AnsiString>{"sel", "wild"}), log);
    EXPECT_FALSE(sel->Checked);
    EXPECT_TRUE(wild->Checked);
    EXPECT_FALSE(static_cast<QRadioButton*>(sel->Widget())->isChecked());

    wild->Checked = false; // unchecking from code runs nothing and leaves none checked
    EXPECT_EQ(2u, log.size());
    EXPECT_FALSE(static_cast<QRadioButton*>(wild->Widget())->isChecked());
}

TEST_F(RadioButton, ButtonsUnderAnotherParentAreNotSiblings)
{
    auto* panel = Make<TPanel>();
    auto* a = Make<TRadioButton>();
    // Same owner as a but another parent: the grouping follows the parent, so both buttons can be
    // checked at once.
    auto* b = new TRadioButton(form.get());
    b->Parent = panel;
    a->Checked = true;
    b->Checked = true;
    EXPECT_TRUE(a->Checked);
    EXPECT_TRUE(b->Checked);
}

TEST_F(RadioButton, AUserClickChecksItAndRunsOnClickOnce)
{
    auto* a = Make<TRadioButton>();
    auto* b = Make<TRadioButton>();
    ShowForm();
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    // Starting with a checked means that the first click on b also has to clear a sibling.
    a->Checked = true;
    static_cast<QRadioButton*>(b->Widget())->click();
    static_cast<QRadioButton*>(b->Widget())->click(); // already checked
    EXPECT_TRUE(b->Checked);
    EXPECT_FALSE(a->Checked);
    EXPECT_EQ(1, clicks);
}

using RadioGroup = Fixture;

TEST_F(RadioGroup, ItemIndexClampsAndRunsOnClickOnEveryChange)
{
    struct Case {
        int set;
        int expected;
        int clicks;
    };
    // Each row holds the index set, the index expected and the running click total. With three
    // items 7 is cut to 2, which is already chosen, so the total stays at 2. Then -5 is raised to
    // -1, which is a change and makes it 3.
    const Case cases[] = {{0, 0, 1}, {0, 0, 1}, {2, 2, 2}, {7, 2, 2}, {-5, -1, 3}, {-1, -1, 3}, {1, 1, 4}};
    auto* group = Make<TRadioGroup>();
    group->Caption = "Start-up Folder";
    group->Items->Add("&System Default");
    group->Items->Add("Last &Open Archive");
    group->Items->Add("&Folder:");
    EXPECT_EQ(-1, group->ItemIndex.Get());
    int clicks = 0;
    group->OnClick = [&](TObject*) { ++clicks; };
    for (const Case& c : cases) {
        group->ItemIndex = c.set;
        EXPECT_EQ(c.expected, group->ItemIndex.Get()) << "set " << c.set;
        EXPECT_EQ(c.clicks, clicks) << "set " << c.set;
        // For an expected index of -1 no i matches, so all three buttons must be unchecked.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(i == c.expected, group->Button(i)->isChecked()) << "set " << c.set << " item " << i;
    }
}

TEST_F(RadioGroup, AUserClickSelectsTheItem)
{
    auto* group = Make<TRadioGroup>();
    group->SetBounds(0, 0, 200, 100);
    for (const char* s : {"O&pen Archive Folder", "Last &Extract Folder", "Fol&der:"})
        group->Items->Add(s);
    ShowForm();
    int clicks = 0;
    group->OnClick = [&](TObject*) { ++clicks; };
    group->Button(2)->click();
    EXPECT_EQ(2, group->ItemIndex.Get());
    EXPECT_EQ(1, clicks);
    // The mark stays in the button's text, because Qt uses the same ampersand for mnemonics.
    EXPECT_EQ(QStringLiteral("Fol&der:"), group->Button(2)->text());
}

using ComboBox = Fixture;

TEST_F(ComboBox, ItemIndexFromCodeRunsNoHandlerAndShowsTheItem)
{
    auto* box = Make<TComboBox>();
    for (const char* s : {"Add", "Freshen", "Move", "Update"})
        box->Items->Add(s);
    int changes = 0;
    box->OnChange = [&](TObject*) { ++changes; };
    box->ItemIndex = 2;
    EXPECT_EQ(2, box->ItemIndex.Get());
    EXPECT_EQ(AnsiString("Move"), box->Text.Get());
    // Unlike the radio group, which cuts 7 down to its last item, the combo box turns an index
    // past the end into -1.
    box->ItemIndex = 9; // out of range: no item
    EXPECT_EQ(-1, box->ItemIndex.Get());
    EXPECT_EQ(0, changes);
}

TEST_F(ComboBox, AUsersPickRunsOnChangeAndTypingLeavesNoItemChosen)
{
    auto* box = Make<TComboBox>();
    for (const char* s : {"Best", "Better", "Normal", "Fast"})
        box->Items->Add(s);
    ShowForm();
    std::vector<int> indexes;
    box->OnChange = [&](TObject*) { indexes.push_back(box->ItemIndex); };
    QComboBox* q = box->Box();
    // Emitting the signal doesn't move the Qt box's own current index, so the control has to take
    // the 3 from the signal's argument.
    emit q->activated(3); // what a pick from the list emits
    EXPECT_EQ(3, box->ItemIndex.Get());
    // The x lands after the picked "Fast", and "Fastx" is no item, so the index falls to -1 and
    // OnChange runs a second time.
    QTest::keyClicks(q->lineEdit(), "x");
    EXPECT_EQ(-1, box->ItemIndex.Get());
    EXPECT_EQ(AnsiString("Fastx"), box->Text.Get());
    EXPECT_EQ((std::vector<int>{3, -1}), indexes);
}

TEST_F(ComboBox, ItemsKeepTheirBlanksAndTextChoosesAnExactMatch)
{
    auto* box = Make<TComboBox>();
    // The blanks before and after are part of the item and must survive both storing and choosing
    // it.
    for (const char* s : {"    2880 kb", "    1440 kb", "      720 kb", "      360 kb ", "Autodetect"})
        box->Items->Add(s);
    EXPECT_EQ(AnsiString("      360 kb "), AnsiString(box->Items->Strings[3]));
    box->ItemIndex = 3;
    EXPECT_EQ(AnsiString("      360 kb "), box->Text.Get());
    // Setting the text looks for an item equal to it: "Action" is not in the list and gives -1,
    // while "Autodetect" is the fifth item and gives 4.
    box->Text = "Action";
    EXPECT_EQ(-1, box->ItemIndex.Get());
    box->Text = "Autodetect";
    EXPECT_EQ(4, box->ItemIndex.Get());
}

TEST_F(ComboBox, DeletingItemsKeepsTheChosenItem)
{
    auto* box = Make<TComboBox>();
    for (const char* s : {"a", "b", "c"})
        box->Items->Add(s);
    box->ItemIndex = 2;
    // The choice follows the item and not the number: "c" was at 2 and is now at 1.
    box->Items->Delete(0);
    EXPECT_EQ(1, box->ItemIndex.Get());
    // This deletes the chosen item itself, so nothing is chosen. One item is left, and index 5
    // below must raise.
    box->Items->Delete(1);
    EXPECT_EQ(-1, box->ItemIndex.Get());
    EXPECT_THROW(box->Items->Delete(5), EStringListError);
}

using Edit = Fixture;

TEST_F(Edit, PasswordCharMasksWithThatCharacterAndSwitchesAtRunTime)
{
    auto* edit = Make<TEdit>();
    edit->Text = "secret99";
    auto* q = static_cast<QLineEdit*>(edit->Widget());
    EXPECT_EQ(QLineEdit::Normal, q->echoMode());
    edit->PasswordChar = '#';
    EXPECT_EQ(QLineEdit::Password, q->echoMode());
    // A QLineEdit has no property for its mask character; it asks the style, so the hint is
    // queried for this very widget.
    EXPECT_EQ('#', q->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, q));
    // Masking changes what is shown and not what Text returns.
    EXPECT_EQ(AnsiString("secret99"), edit->Text.Get());
    // A zero character switches the masking off again.
    edit->PasswordChar = '\0';
    EXPECT_EQ(QLineEdit::Normal, q->echoMode());
}

TEST_F(Edit, OnKeyDownSeesEnterAndOnChangeSeesEveryChange)
{
    auto* edit = Make<TEdit>();
    ShowForm();
    std::vector<WORD> keys;
    // The key comes by reference, so that a handler can change it; this one just records it.
    edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    edit->Text = "abc";
    EXPECT_EQ(1, changes);
    edit->Text = "abc"; // the same text: no change
    EXPECT_EQ(1, changes);
    QTest::keyClick(edit->Widget(), Qt::Key_Return);
    // The handler sees the virtual key 'D' in upper case, while the text receives a small d.
    // Return adds no text, so OnChange goes from 1 to 2 and not to 3.
    QTest::keyClick(edit->Widget(), Qt::Key_D);
    EXPECT_EQ((std::vector<WORD>{VK_RETURN, 'D'}), keys);
    EXPECT_EQ(AnsiString("abcd"), edit->Text.Get());
    EXPECT_EQ(2, changes);
}

TEST_F(Edit, AHandlerThatClearsTheKeyUsesItUp)
{
    auto* edit = Make<TEdit>();
    ShowForm();
    // Zeroing the key must also stop the character that would follow, so the edit stays empty.
    edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { key = 0; };
    QTest::keyClick(edit->Widget(), Qt::Key_X);
    EXPECT_EQ(AnsiString(""), edit->Text.Get());
}

using Label = Fixture;

TEST_F(Label, ShowsSeveralLinesCentredWithoutMnemonicMarks)
{
    auto* label = Make<TLabel>();
    label->Alignment = taCenter;
    label->Caption = "Warning: Not\nall options \nhave been\ntested yet !";
    auto* q = static_cast<QLabel*>(label->Widget());
    EXPECT_EQ(QStringLiteral("Warning: Not\nall options \nhave been\ntested yet !"), q->text());
    EXPECT_TRUE(q->alignment() & Qt::AlignHCenter);
    // A single ampersand marks a mnemonic and is dropped from the label, and a doubled one shows
    // as one. Caption still returns the text as it was set.
    label->Caption = "&Files && folders";
    EXPECT_EQ(QStringLiteral("Files & folders"), q->text());
    EXPECT_EQ(AnsiString("&Files && folders"), label->Caption.Get());
}

using Memo = Fixture;

TEST_F(Memo, ReadOnlyWithBothScrollBarsAndNoWrapLoadsLines)
{
    auto* memo = Make<TRichEdit>();
    memo->ReadOnly = true;
    memo->ScrollBars = ssBoth;
    memo->WordWrap = false;
    memo->Lines->Add("first line");
    // Longer than the view is wide, yet without wrapping it remains one line, so the block count
    // below is 2.
    memo->Lines->Add(AnsiString(std::string(500, 'x')));
    QPlainTextEdit* q = memo->Editor();
    EXPECT_TRUE(q->isReadOnly());
    EXPECT_EQ(QPlainTextEdit::NoWrap, q->lineWrapMode());
    EXPECT_EQ(Qt::ScrollBarAlwaysOn, q->horizontalScrollBarPolicy());
    EXPECT_EQ(Qt::ScrollBarAlwaysOn, q->verticalScrollBarPolicy());
    // Read-only text must still be selectable with the mouse.
    EXPECT_TRUE(q->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(2, memo->Lines->Count.Get());
    EXPECT_EQ(2, q->document()->blockCount());
    // Both "\r\n" and "\n" end a line, which gives three lines and leaves no "\r" in the editor.
    memo->Lines->Text = "a\r\nb\nc";
    EXPECT_EQ(3, memo->Lines->Count.Get());
    EXPECT_EQ(QStringLiteral("a\nb\nc"), q->toPlainText());
    memo->Lines->Clear();
    // An empty Qt document still has one block, so the line count can't simply be the block count.
    EXPECT_EQ(0, memo->Lines->Count.Get());
    EXPECT_TRUE(q->toPlainText().isEmpty());
    EXPECT_THROW(memo->Lines->LoadFromFile("Z:\\no\\such\\file.txt"), EFOpenError);
}

using SpeedButton = Fixture;

TEST_F(SpeedButton, AGroupKeepsOneButtonDown)
{
    std::vector<TSpeedButton*> b;
    for (int i = 0; i < 4; ++i) {
        b.push_back(Make<TSpeedButton>());
        b.back()->GroupIndex = 1;
    }
    auto* up = Make<TSpeedButton>(); // no group
    int clicks = 0;
    b[1]->OnClick = [&](TObject*) { ++clicks; };
    // Setting Down from code selects the button without running OnClick, whereas Click() below
    // does both.
    b[2]->Down = true; // "List" down as designed, no click
    EXPECT_EQ(0, clicks);
    b[1]->Click();
    EXPECT_TRUE(b[1]->Down);
    EXPECT_FALSE(b[2]->Down);
    EXPECT_TRUE(static_cast<QToolButton*>(b[1]->Widget())->isChecked());
    EXPECT_FALSE(static_cast<QToolButton*>(b[2]->Widget())->isChecked());
    b[1]->Click(); // already down, no AllowAllUp: stays down, still a click
    EXPECT_TRUE(b[1]->Down);
    EXPECT_EQ(2, clicks);
    // A button without a group can't stay down, so setting Down has no effect on it.
    up->Down = true;
    EXPECT_FALSE(up->Down);
}

TEST_F(SpeedButton, OnMouseDownReportsTheButton)
{
    auto* b = Make<TSpeedButton>();
    ShowForm();
    std::vector<TMouseButton> pressed;
    // The presses are recorded and the releases add nothing: two full clicks give two entries,
    // left and then right.
    b->OnMouseDown = [&](TObject*, TMouseButton button, TShiftState, int, int) { pressed.push_back(button); };
    QTest::mousePress(b->Widget(), Qt::LeftButton);
    QTest::mouseRelease(b->Widget(), Qt::LeftButton);
    QTest::mousePress(b->Widget(), Qt::RightButton);
    QTest::mouseRelease(b->Widget(), Qt::RightButton);
    EXPECT_EQ((std::vector<TMouseButton>{mbLeft, mbRight}), pressed);
}

using Pages = Fixture;

TEST_F(Pages, SheetsHoldTheirControlsAndCodeChoosesThePageSilently)
{
    auto* pages = Make<TPageControl>();
    auto* options = new TTabSheet(form.get());
    options->PageControl = pages;
    options->Caption = "&Options";
    auto* more = new TTabSheet(form.get());
    more->PageControl = pages;
    more->Caption = "&More switches";
    auto* box = new TCheckBox(form.get());
    box->Parent = more;
    int changes = 0;
    pages->OnChange = [&](TObject*) { ++changes; };
    EXPECT_EQ(2, pages->PageCount.Get());
    EXPECT_EQ(QStringLiteral("&More switches"), pages->Tabs()->tabText(1));
    // Only the first page shows: the second, its controls with it, waits for its tab.
    form->Visible = true;
    EXPECT_TRUE(options->Widget()->isVisibleTo(form->Widget()));
    EXPECT_FALSE(more->Widget()->isVisibleTo(form->Widget()));
    EXPECT_FALSE(box->Widget()->isVisibleTo(form->Widget()));
    pages->ActivePage = more;
    EXPECT_EQ(1, pages->ActivePageIndex.Get());
    EXPECT_EQ(0, changes);
    EXPECT_EQ(form.get(), box->GetParentForm());
    EXPECT_EQ(more->Widget(), box->Widget()->parentWidget());
    EXPECT_TRUE(box->Widget()->isVisibleTo(form->Widget()));
    EXPECT_FALSE(options->Widget()->isVisibleTo(form->Widget()));
    pages->Tabs()->setCurrentIndex(0); // as a click on the tab does
    EXPECT_EQ(1, changes);
}

using Layout = Fixture;

TEST_F(Layout, AlignedControlsFillTheClientAreaInTheClassLibrarysOrder)
{
    form->ClientWidth = 498;
    form->ClientHeight = 422;
    auto* top = Make<TPanel>();
    top->Height = 64;
    top->Align = alTop;
    auto* bottom = Make<TPanel>();
    bottom->Height = 19;
    bottom->Align = alBottom;
    auto* client = Make<TPanel>();
    client->Align = alClient;
    EXPECT_EQ(QRect(0, 0, 498, 64), top->Widget()->geometry());
    // The bottom panel starts at 422 - 19 = 403. The client panel gets what the other two leave:
    // 422 - 64 - 19 = 339 high, starting at 64.
    EXPECT_EQ(QRect(0, 403, 498, 19), bottom->Widget()->geometry());
    EXPECT_EQ(QRect(0, 64, 498, 339), client->Widget()->geometry());
    EXPECT_EQ(339, client->Height.Get());
    // A new form size must lay the aligned controls out again at once, even though the form is not
    // shown.
    form->ClientWidth = 600;
    EXPECT_EQ(600, client->Width.Get());
}

TEST_F(Layout, CursorHintAndEnabledReachTheWidget)
{
    auto* b = Make<TButton>();
    b->Cursor = crHourGlass;
    EXPECT_EQ(Qt::WaitCursor, b->Widget()->cursor().shape());
    b->Cursor = crDefault;
    // The default cursor takes the widget's own cursor away instead of setting an arrow, so that
    // the parent's cursor applies.
    EXPECT_FALSE(b->Widget()->testAttribute(Qt::WA_SetCursor));
    b->Hint = "Add new file(s) to current archive";
    EXPECT_TRUE(b->Widget()->toolTip().isEmpty()); // ShowHint not in force
    // The hint was stored while hints were off; turning them on at the form must reach the button,
    // which takes the setting from its parent.
    form->ShowHint = true;
    EXPECT_EQ(QStringLiteral("Add new file(s) to current archive"), b->Widget()->toolTip());
    b->Enabled = false;
    EXPECT_FALSE(b->Widget()->isEnabled());
    EXPECT_FALSE(b->Enabled);
}

TEST_F(Layout, FontsAreTakenByPixelHeightAndFollowTheParent)
{
    form->Font->Name = "Arial";
    form->Font->Height = -11;
    auto* b = Make<TButton>();
    EXPECT_EQ(AnsiString("Arial"), b->Font->Name.Get()); // follows the parent's font
    EXPECT_EQ(11, b->Widget()->font().pixelSize());
    auto* arrow = Make<TButton>();
    arrow->Font->Name = "Fixedsys";
    EXPECT_EQ(AnsiString("Fixedsys"), arrow->Font->Name.Get());
    EXPECT_EQ(QStringLiteral("Liberation Mono"), arrow->Widget()->font().family());
    EXPECT_EQ(QStringLiteral("Liberation Sans"), b->Widget()->font().family());
    EXPECT_EQ(8, form->Font->Size.Get());
}

TEST_F(Layout, TheDesignersFontNamesMapToFacesOfTheSameWidths)
{
    // Debian's fonts-liberation, which the build installs.
    const QString sans = QStringLiteral("Liberation Sans");
    const QString mono = QStringLiteral("Liberation Mono");
    ASSERT_TRUE(QFontDatabase::hasFamily(sans) && QFontDatabase::hasFamily(mono)) << "fonts-liberation";
    struct Case {
        const char* name;
        QString family;
    };
    for (const Case& c : {Case{"MS Sans Serif", sans}, Case{"Arial", sans}, Case{"Tahoma", sans},
                          Case{"No Such Face", sans}, Case{"Fixedsys", mono}, Case{"Courier New", mono}}) {
        auto* label = Make<TLabel>();
        label->Font->Name = c.name;
        label->Font->Height = -13;
        EXPECT_EQ(AnsiString(c.name), label->Font->Name.Get()); // the designed name is kept
        EXPECT_EQ(c.family, label->Widget()->font().family()) << c.name;
        EXPECT_EQ(13, label->Widget()->font().pixelSize()) << c.name;
    }
}

TEST_F(Layout, AParentDeletedFirstLeavesItsChildrenWhole)
{
    auto* panel = Make<TPanel>();
    auto* inner = new TButton(form.get());
    inner->Parent = panel;
    // QPointer turns null when the widget is destroyed. Qt deletes child widgets with their
    // parent, so the panel has to let go of the button's widget before its own goes.
    QPointer<QWidget> widget = inner->Widget();
    delete panel;
    ASSERT_FALSE(widget.isNull()); // not deleted with the panel's widget
    EXPECT_EQ(widget.data(), inner->Widget());
    EXPECT_EQ(nullptr, inner->Parent.Get());
    EXPECT_FALSE(widget->isVisible());
    inner->Caption = "still usable";
    inner->Parent = form.get(); // and can be placed again
    // Controls on a form sit in its client widget, so that is the parent to expect here.
    EXPECT_EQ(form->ClientWidget(), widget->parentWidget());
    delete inner;
    EXPECT_TRUE(widget.isNull());
}

// A control made the documented way: the subclass creates its widget and hands it over.
class TPlainControl : public TWinControl {
public:
    explicit TPlainControl(TComponent* owner) : TWinControl(owner) { SetWidget(new QWidget()); }
};

TEST_F(Layout, AWidgetThatQtDeletesIsNoticedByTheBaseClasses)
{
    auto* plain = Make<TPlainControl>();
    auto* child = new TPlainControl(form.get());
    child->Parent = plain;
    delete plain->Widget(); // Qt takes the widget (and the child's) away first
    EXPECT_EQ(nullptr, plain->Widget());
    // Deleting a Qt widget deletes its child widgets too, so child loses its widget without being
    // touched itself.
    EXPECT_EQ(nullptr, child->Widget());
    plain->SetBounds(1, 2, 3, 4); // carries on without a widget
    plain->Visible = false;
    plain->Hint = "x";
    plain->Cursor = crHourGlass;
    // The bounds are kept in the control as well, so the width of 3 can be read back with no
    // widget there.
    EXPECT_EQ(3, plain->Width.Get());
    // The form owns both controls, but plain is child's parent, so it must detach child before
    // child is deleted in turn.
    delete plain; // deletes no widget twice
    delete child;
}

TEST(Picture, BitmapsLoadFromFilesAndMissingResourcesRaise)
{
    TBitmap bmp;
    EXPECT_TRUE(bmp.Empty);
    // A missing resource and a missing file raise different exception types, so a caller can tell
    // them apart.
    EXPECT_THROW(bmp.LoadFromResourceName(HInstance, "NO_SUCH_PICTURE"), EResNotFound);
    EXPECT_THROW(bmp.LoadFromFile("Z:\\no\\such\\picture.bmp"), EFOpenError);
}

} // namespace

namespace {

TEST_F(ComboBox, AListOnlyBoxAndBackStillReportsTypingOnce)
{
    auto* box = Make<TComboBox>();
    box->Items->Add("Reset");
    box->Items->Add("Set");
    // A Qt combo box has a line edit only while it is editable. Going to the list-only style and
    // back can therefore bring a new line edit, whose typing has to be connected again.
    box->Style = csDropDownList;
    box->ItemIndex = 1;
    EXPECT_EQ(AnsiString("Set"), box->Text.Get());
    box->Style = csDropDown;
    box->Style = csDropDown; // no second connection
    ShowForm();
    int changes = 0;
    box->OnChange = [&](TObject*) { ++changes; };
    QTest::keyClicks(box->Box()->lineEdit(), "x");
    // One key must give one call; a second connection from the repeated style would make it 2.
    EXPECT_EQ(1, changes);
    EXPECT_EQ(-1, box->ItemIndex.Get());
}

} // namespace

namespace {

TEST_F(Layout, FramesShowTheirCaptionsAndBevels)
{
    auto* group = Make<TGroupBox>();
    group->Caption = "Options";
    EXPECT_EQ(QStringLiteral("Options"), static_cast<QGroupBox*>(group->Widget())->title());
    auto* inGroup = new TCheckBox(form.get());
    inGroup->Parent = group;
    EXPECT_EQ(group->Widget(), inGroup->Widget()->parentWidget());

    struct Case {
        TBevelCut inner, outer;
        QFrame::Shape shape;
        QFrame::Shadow shadow;
    };
    // Two bevels are folded into one Qt frame. Raised inside lowered shows as a raised panel,
    // lowered alone as a sunken one, and no bevels as no frame. A single panel runs through all
    // the rows, so the last one also checks that a frame can be taken away again.
    const Case cases[] = {{bvRaised, bvLowered, QFrame::Panel, QFrame::Raised},
                          {bvNone, bvLowered, QFrame::Panel, QFrame::Sunken},
                          {bvNone, bvNone, QFrame::NoFrame, QFrame::Plain}};
    auto* panel = Make<TPanel>();
    panel->Caption = "Kavrum 1.23";
    for (const Case& c : cases) {
        panel->BevelInner = c.inner;
        panel->BevelOuter = c.outer;
        auto* f = static_cast<QFrame*>(panel->Widget());
        EXPECT_EQ(c.shape, f->frameShape());
        EXPECT_EQ(c.shadow, f->frameShadow());
    }
    auto* bevel = Make<TBevel>();
    bevel->Shape = bsTopLine;
    EXPECT_EQ(QFrame::HLine, static_cast<QFrame*>(bevel->Widget())->frameShape());
    // The shape can change on a live bevel, so the frame must follow from a line to a box.
    bevel->Shape = bsBox;
    EXPECT_EQ(QFrame::Box, static_cast<QFrame*>(bevel->Widget())->frameShape());
}

TEST_F(Layout, ClicksOnPanelsAndLabelsRunOnClick)
{
    auto* panel = Make<TPanel>();
    panel->SetBounds(0, 0, 100, 40);
    auto* label = Make<TLabel>();
    // Placed below the panel, which ends at 40, so that neither covers the other when clicked.
    label->SetBounds(0, 50, 60, 13);
    ShowForm();
    int panelClicks = 0, labelClicks = 0;
    panel->OnClick = [&](TObject*) { ++panelClicks; };
    label->OnClick = [&](TObject*) { ++labelClicks; };
    QTest::mouseClick(panel->Widget(), Qt::LeftButton, {}, QPoint(10, 10));
    // A right click must not run OnClick, so the panel's total stays at 1.
    QTest::mouseClick(panel->Widget(), Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseClick(label->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(1, panelClicks);
    EXPECT_EQ(1, labelClicks);
}

TEST(ScreenCursor, TheApplicationWideCursorComesAndGoes)
{
    // There is no fixture form in this test, and the application has to be set up before its
    // cursor can be overridden.
    Application->Initialize();
    Screen->Cursor = crHourGlass;
    ASSERT_NE(nullptr, QApplication::overrideCursor());
    EXPECT_EQ(Qt::WaitCursor, QApplication::overrideCursor()->shape());
    Screen->Cursor = crDefault;
    // Qt returns null when no override is left, so the hourglass must be removed and not covered
    // by a second cursor.
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

} // namespace
