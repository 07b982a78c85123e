// The main window's command surface: what each tool button, menu item, key, click and drop
// reaches, the busy guard over the handlers that may not act while a job runs, and the handlers
// that belong to the surface itself (quit, about, the tool bar's layout, the list's font, the
// last output, the paste items).
#include <memory>

#include "dialogs/About_unit.h"
#include "dialogs/ErrorForm_unit.h"
#include "mainwin/Main_unit.h"
#include "mainwin/filedrag.h"
#include "platform/components/ExtListView.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/Clipbrd.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/fileapi.h"

namespace {

// The handler bound so that it returns at once, with no message and no other effect, while a
// job runs. The window thread keeps handling messages during a job, so without it a second job,
// or a change of the archive, the settings or the selection, could start inside the first.
template <class... Args> auto Guarded(TMain* main, void (TMain::*handler)(Args...))
{
    return [main, handler](Args... args) {
        if (main->Running)
            return;
        (main->*handler)(args...);
    };
}

// Makes handler the OnClick of each of the tool buttons, menu items and bars.
template <class Handler, class... Controls> void Reach(const Handler& handler, Controls*... controls)
{
    ((controls->OnClick = handler), ...);
}

} // namespace

void TMain::BindCommands()
{
    // Guarded: while a job runs, each of these does nothing from anything that reaches it (a
    // shortcut of such an item is used up all the same).
    Reach(Guarded(this, &TMain::NewBtnClick), NewBtn, New1, Newarchive1);
    Reach(Guarded(this, &TMain::OpenBtnClick), OpenBtn, Open1, Openarchive1);
    Reach(Guarded(this, &TMain::Close1Click), Close1, Closearchive1);
    Reach(Guarded(this, &TMain::RecentClick), Recent1, Recent2, Recent3, Recent4);
    Reach(Guarded(this, &TMain::Quit1Click), Quit1);
    Reach(Guarded(this, &TMain::AddBtnClick), AddBtn, Add1, Addfiles1);
    Reach(Guarded(this, &TMain::PasteFiles1Click), PasteAdd1, PasteFiles1);
    // A drop during a job still fills the dropped-file lists; nothing acts on them.
    FileDrag1->OnDrop = Guarded(this, &TMain::FileDrag1Drop);
    Reach(Guarded(this, &TMain::ExtractBtnClick), ExtractBtn, Extract1, Extractfiles1);
    Reach(Guarded(this, &TMain::DeleteBtnClick), DeleteBtn, Delete1, Deletefiles1);
    Reach(Guarded(this, &TMain::ViewBtnClick), ViewBtn, Viewfile2, ViewFile1);
    Reach(Guarded(this, &TMain::Selectall1Click), Selectall1);
    Reach(Guarded(this, &TMain::Deselectall1Click), Deselectall1);
    ListView->OnMouseDown = Guarded(this, &TMain::ListViewMouseDown);
    ListView->OnKeyUp = Guarded(this, &TMain::ListViewKeyUp);
    Reach(Guarded(this, &TMain::Configure1Click), Configure1);
    Reach(Guarded(this, &TMain::SaveSettingsnow1Click), SaveSettingsnow1);
    Reach(Guarded(this, &TMain::Customizetoolbar1Click), Customizetoolbar1);
    Reach(Guarded(this, &TMain::Font1Click), Font1);
    Reach(Guarded(this, &TMain::Password1Click), Password1);
    Reach(Guarded(this, &TMain::ViewLastOutput1Click), ViewLastOutput1);
    Reach(Guarded(this, &TMain::About1Click), About1, SpeedItem1);
    Reach(Guarded(this, &TMain::StatusBar1Click), StatusBar1, SpeedBar1, ReuseWindows1);

    // Not guarded: these act while a job runs too.
    ListView->OnColumnClick = Bind(this, &TMain::ListViewColumnClick);
    ListView->OnCompare = Bind(this, &TMain::ListViewCompare);
    Reach(Bind(this, &TMain::ByName1Click), ByName1);
    Reach(Bind(this, &TMain::BySize1Click), BySize1);
    Reach(Bind(this, &TMain::ByAttributes1Click), ByAttributes1);
    Reach(Bind(this, &TMain::ByModified1Click), ByModified1);
    Reach(Bind(this, &TMain::ByPath1Click), ByPath1);
    // Opening a menu item's submenu runs its OnClick.
    PopupMenu1->OnPopup = Actions1->OnClick = Bind(this, &TMain::PopupMenu1Popup);
    StatusBar1->OnDrawPanel = Bind(this, &TMain::StatusBar1DrawPanel);
    OnCreate = Bind(this, &TMain::FormCreate);
    OnActivate = Bind(this, &TMain::FormActivate);
    OnCloseQuery = Bind(this, &TMain::FormCloseQuery);
    OnClose = Bind(this, &TMain::FormClose);

    // "&Information...", "Cop&y Archive", "&Delete Archive", "&Move Archive", "&Rename Archive",
    // "&Test" and "Help" have no handler: choosing them, or pressing their shortcuts, does nothing.
}

void TMain::Quit1Click(TObject* Sender)
{
    Close();
}

void TMain::About1Click(TObject* Sender)
{
    auto box = std::make_unique<TAboutBox>(this);
    box->ShowModal();
    box.reset();
    FocusList();
}

void TMain::Customizetoolbar1Click(TObject* Sender)
{
    // The layout the user makes is kept by FormStorage1 when the window closes.
    SpeedBar1->Customize();
    FocusList();
}

void TMain::Font1Click(TObject* Sender)
{
    // The dialog keeps the last choice, so it offers that again for the rest of the run.
    if (FontDialog1->Execute())
        ListView->Font = FontDialog1->Font;
}

void TMain::ViewLastOutput1Click(TObject* Sender)
{
    if (GetFileAttributesA(OutputFile.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    if (FileSize(OutputFile) == 0) {
        ErrorMsg("No Output!");
        return;
    }
    auto form = std::make_unique<TErrorForm>(Application);
    form->Caption = "Last Output";
    form->Execute(OutputFile);
}

void TMain::PopupMenu1Popup(TObject* Sender)
{
    PasteFiles1->Enabled = Clipboard()->HasFormat(CF_HDROP);
    PasteAdd1->Enabled = PasteFiles1->Enabled;
}

void TMain::StatusBar1Click(TObject* Sender) {}
