// The window layer's demonstration form: every control in one real window, built the way the
// program's forms are built (published controls, handlers bound in the constructor).
//
//     vcldemo [--ready FILE] [--close FILE]
// With --ready, writes "ready" to FILE (a pipe the smoke test reads) once the window is on the
// screen and painted. With --close, a line read from FILE (a pipe the smoke test writes) closes
// the window as its close box does, so the test sees the program end by itself.
#include <cstring>
#include <string>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/PageControl.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/winuser.h"
#include "tests/platform/vcl/demo/test_pipes.h"

namespace {

// Puts a form full of controls on the screen and lets a test follow and end it through two files.
// The constructor creates the controls with the form as owner and gives each visible one its place
// through Parent or PageControl, with small helpers for the repeated kinds. main creates the form
// through Application, attaches the ready report to its activation, starts a thread that waits for
// the close line, and then enters the message loop. That thread only posts WM_CLOSE; Dispatch
// turns it into Close on the window thread, the same call that the menu item and the buttons make.
class TDemoForm : public TForm {
public:
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* Quit1;
    TMenuItem* Options1;
    TMenuItem* SaveOnExit1;
    TPanel* ToolPanel;
    TSpeedButton* ListBtn;
    TSpeedButton* DetailsBtn;
    TGroupBox* GroupBox1;
    TRadioButton* AllFiles;
    TRadioButton* SelFiles;
    TEdit* WildCard;
    TRadioGroup* RadioGroup1;
    TCheckBox* CheckBox1;
    TComboBox* Action;
    TEdit* Password;
    TLabel* Label5;
    TPageControl* PageControl1;
    TTabSheet* OptionsSheet;
    TTabSheet* OutputSheet;
    TRichEdit* Memo1;
    TBevel* Bevel1;
    TImage* IdleImage;
    TListView* ListView;
    TStatusBar* StatusBar1;
    TButton* OKBtn;
    TBitBtn* CancelBtn;
    TPopupMenu* PopupMenu1;

    // The order of creation matters in places: Speed reads ToolPanel and Radio reads GroupBox1 to
    // set the Parent, so each container has to exist before its helper is called.
    explicit TDemoForm(TComponent* owner) : TForm(owner)
    {
        Caption = "Kavrum window layer";
        Font->Name = "Arial";
        // As in the VCL, a negative height counts the character height without the internal
        // leading, so -11 asks for characters 11 pixels high.
        Font->Height = -11;
        ClientWidth = 560;
        ClientHeight = 420;
        Position = poScreenCenter;
        ShowHint = true;

        MainMenu1 = new TMainMenu(this);
        File1 = Item(MainMenu1->Items, "&File");
        Quit1 = Item(File1, "&Exit", ShortCut(VK_F4, TShiftState{ssAlt}));
        Quit1->OnClick = [this](TObject*) { Close(); };
        Options1 = Item(MainMenu1->Items, "&Options");
        SaveOnExit1 = Item(Options1, "Save Settings On Exit");
        SaveOnExit1->Checked = true;
        Menu = MainMenu1;

        ToolPanel = new TPanel(this);
        ToolPanel->Parent = this;
        ToolPanel->Align = alTop;
        ToolPanel->Height = 34;
        // Speed makes buttons 54 wide, so the first covers 4 to 58 and the second, at 60, leaves a
        // gap of two pixels.
        ListBtn = Speed("List", 4);
        DetailsBtn = Speed("Details", 60);
        // Both buttons have the same GroupIndex, so they act as a pair in which pressing one
        // releases the other; List starts as the pressed one.
        ListBtn->Down = true;

        StatusBar1 = new TStatusBar(this);
        StatusBar1->Parent = this;
        StatusBar1->Align = alBottom;
        StatusBar1->Height = 19;
        // std::pair deduces const char* from each literal, so texts of different lengths still
        // give pairs of one type, which the braced list needs. The loops over columns and files
        // below rely on the same deduction.
        for (auto [text, width] :
             {std::pair{"3 files", 100}, std::pair{"1.2 Mb", 100}, std::pair{"ready", 150}}) {
            TStatusPanel* p = StatusBar1->Panels->Add();
            p->Text = text;
            p->Width = width;
        }

        GroupBox1 = new TGroupBox(this);
        GroupBox1->Parent = this;
        GroupBox1->Caption = "Extract What ?";
        GroupBox1->SetBounds(8, 40, 180, 96);
        // Positions inside the box are relative to the box and not to the form. The rows start at
        // 20, 42 and 66, and the last one ends at 66 + 21 = 87, within the height of 96.
        AllFiles = Radio("All files", 20);
        SelFiles = Radio("Selected files", 42);
        WildCard = new TEdit(this);
        WildCard->Parent = GroupBox1;
        WildCard->SetBounds(10, 66, 160, 21);
        WildCard->Text = "*.txt *.doc";
        WildCard->Hint = "File names or wildcards";
        // Set once both radio buttons are in the box, since buttons with the same parent exclude
        // each other.
        SelFiles->Checked = true;

        RadioGroup1 = new TRadioGroup(this);
        RadioGroup1->Parent = this;
        RadioGroup1->Caption = "Start-up Folder";
        RadioGroup1->SetBounds(196, 40, 170, 96);
        for (const char* s : {"&System Default", "Last &Open Archive", "&Folder:"})
            RadioGroup1->Items->Add(s);
        // The index counts from 0, so 1 selects "Last Open Archive". It is set after the loop
        // because the entry has to exist before it can be selected.
        RadioGroup1->ItemIndex = 1;

        CheckBox1 = new TCheckBox(this);
        CheckBox1->Parent = this;
        CheckBox1->Caption = "Use Folder names";
        CheckBox1->SetBounds(8, 144, 150, 17);
        CheckBox1->Checked = true;

        Action = new TComboBox(this);
        Action->Parent = this;
        Action->SetBounds(8, 168, 120, 21);
        for (const char* s : {"Add", "Freshen", "Move", "Update"})
            Action->Items->Add(s);
        Action->ItemIndex = 0;
        Action->Hint = "What to do ?";

        Password = new TEdit(this);
        Password->Parent = this;
        Password->SetBounds(136, 168, 110, 21);
        Password->Text = "secret99";
        // The edit shows this character in place of each real one, while Text keeps the real
        // string.
        Password->PasswordChar = '#';

        Label5 = new TLabel(this);
        Label5->Parent = this;
        Label5->Alignment = taCenter;
        Label5->SetBounds(374, 40, 100, 60);
        Label5->Caption = "Warning: Not\nall options \nhave been\ntested yet !";

        IdleImage = new TImage(this);
        IdleImage->Parent = this;
        IdleImage->SetBounds(480, 44, 33, 18);
        IdleImage->AccessibleName = "Idle: no job is running";
        // The bounds of 33 by 18 are the size of the picture itself. A name that is not among the
        // program's resources makes this call throw EResNotFound.
        IdleImage->Picture->Bitmap->LoadFromResourceName(HInstance, "DEMO_IDLE");

        Bevel1 = new TBevel(this);
        Bevel1->Parent = this;
        // The right edge is 374 + 178 = 552, which leaves a margin of 8 in the client width of
        // 560. The page control (254 + 298), the list (8 + 544) and the Cancel button (477 + 75)
        // end on the same line, so a change of width has to touch them all.
        Bevel1->SetBounds(374, 106, 178, 2);
        Bevel1->Shape = bsTopLine;

        PageControl1 = new TPageControl(this);
        PageControl1->Parent = this;
        PageControl1->SetBounds(254, 140, 298, 64);
        // The page in OptionsSheet has the caption Output and holds the memo; the page in
        // OutputSheet has the caption More switches and holds no control.
        OptionsSheet = new TTabSheet(this);
        OptionsSheet->PageControl = PageControl1;
        OptionsSheet->Caption = "&Output";
        Memo1 = new TRichEdit(this);
        Memo1->Parent = OptionsSheet;
        Memo1->Align = alClient;
        Memo1->ReadOnly = true;
        Memo1->ScrollBars = ssBoth;
        // Without wrapping, a long listing line runs on to the right, which is what gives the
        // horizontal scroll bar a use.
        Memo1->WordWrap = false;
        Memo1->Lines->Add("JAR32 listing of archive backup.j");
        Memo1->Lines->Add("    1234  A    2026-12-22 10:00  readme.txt");
        OutputSheet = new TTabSheet(this);
        OutputSheet->PageControl = PageControl1;
        OutputSheet->Caption = "&More switches";

        ListView = new TListView(this);
        ListView->Parent = this;
        // The list ends at 210 + 150 = 360, the buttons take 368 to 393, and the status bar begins
        // at 420 - 19 = 401.
        ListView->SetBounds(8, 210, 544, 150);
        ListView->ViewStyle = vsReport;
        // The widths add up to 150 + 65 + 35 + 120 + 124 = 494, so all five columns fit in the
        // list's width of 544 without scrolling.
        for (auto [caption, width] :
             {std::pair{"FileName", 150}, std::pair{"Size", 65}, std::pair{"Attr", 35},
              std::pair{"Modified", 120}, std::pair{"Path", 124}}) {
            TListColumn* c = ListView->Columns->Add();
            c->Caption = caption;
            c->Width = width;
        }
        for (auto [name, size] : {std::pair{"readme.txt", "1234"}, std::pair{"photo.jpg", "98765"},
                                  std::pair{"notes.doc", "4321"}}) {
            TListItem* item = ListView->Items->Add();
            // Caption fills the first column and the SubItems fill the rest in the order they are
            // added, here Size, Attr, Modified and Path. A new column in the middle therefore
            // needs a new SubItem at the same place.
            item->Caption = name;
            item->SubItems->Add(size);
            item->SubItems->Add("A");
            item->SubItems->Add("2026-12-22 10:00");
            item->SubItems->Add("\\");
        }
        PopupMenu1 = new TPopupMenu(this);
        Item(PopupMenu1->Items, "Paste Files", ShortCut('V', TShiftState{ssCtrl}));
        ListView->PopupMenu = PopupMenu1;

        OKBtn = new TButton(this);
        OKBtn->Parent = this;
        OKBtn->Caption = "&OK";
        // The default button answers the Enter key when no other button has the focus.
        OKBtn->Default = true;
        OKBtn->SetBounds(396, 368, 75, 25);
        OKBtn->OnClick = [this](TObject*) { Close(); };
        CancelBtn = new TBitBtn(this);
        CancelBtn->Parent = this;
        CancelBtn->Kind = bkCancel;
        CancelBtn->SetBounds(477, 368, 75, 25);
        CancelBtn->OnClick = [this](TObject*) { Close(); };
    }

    // A WM_CLOSE posted from another thread closes the form on the window thread.
    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == WM_CLOSE) {
            Close();
            return;
        }
        // WM_CLOSE has returned above and does not reach the base class. Everything else must be
        // passed on, or the form would lose its inherited message handling.
        TForm::Dispatch(Message);
    }

private:
    // Appends a new item under a menu's root or under another item, so the same helper builds the
    // menu bar, its submenus and the pop-up. A shortcut of 0 means none. The form owns the item,
    // so a caller may ignore the returned pointer.
    TMenuItem* Item(TMenuItem* parent, const char* caption, TShortCut sc = 0)
    {
        auto* item = new TMenuItem(this);
        item->Caption = caption;
        item->ShortCut = sc;
        parent->Add(item);
        return item;
    }
    // Needs ToolPanel to exist. The shared GroupIndex ties together all buttons made here, and the
    // hint repeats the caption.
    TSpeedButton* Speed(const char* caption, int left)
    {
        auto* b = new TSpeedButton(this);
        b->Parent = ToolPanel;
        b->Caption = caption;
        b->GroupIndex = 1;
        b->Flat = true;
        b->Hint = caption;
        b->SetBounds(left, 4, 54, 26);
        return b;
    }
    // Needs GroupBox1 to exist; having that one parent is what makes the buttons exclude each
    // other.
    TRadioButton* Radio(const char* caption, int top)
    {
        auto* b = new TRadioButton(this);
        b->Parent = GroupBox1;
        b->Caption = caption;
        b->SetBounds(10, top, 150, 17);
        return b;
    }
};

// Set by CreateForm in main and read later by the activation handler, which does not capture the
// form.
TDemoForm* DemoForm = nullptr;

} // namespace

int main(int argc, char** argv)
{
    std::string ready, close;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--ready") == 0)
            ready = argv[i + 1];
        else if (std::strcmp(argv[i], "--close") == 0)
            close = argv[i + 1];
    }
    try {
        Application->Initialize();
        Application->Title = "Kavrum window layer";
        Application->CreateForm(DemoForm);
        kvtest::AttachTestPipes(DemoForm, ready, close);
        Application->Run();
    } catch (Exception& e) {
        Application->ShowException(&e);
    }
    return 0;
}
