// The main form as designed: its controls, menus, state and start-up pictures, and the small
// queries the other parts of the window share.
#include "mainwin/Main_unit.h"

#include "mainwin/filedrag.h"
#include "platform/components/ExtListView.h"
#include "platform/components/FormStorage.h"
#include "platform/components/MSOfficeCaption.h"
#include "platform/components/SpeedBar.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/crt.h"
#include "platform/win32/windows.h"

// Builds the main window in code and keeps its commands and status picture in step with its state.
// The constructor creates the tool bar, then the list and status bar, then the menus, and binds
// the two start-up events last. Buttons and menu items come from tables whose rows name the TMain
// member that receives the new object, so handlers and later code reach them through those
// members. The tables describe a window with no archive open, and SetButtonsTo switches the
// archive commands from there. FormCreate loads the two pictures between which StatusBar1DrawPanel
// chooses by Running.
TMain* Main = nullptr;

TMain::TMain(TComponent* Owner) : TForm(Owner)
{
    // The form storage keys its values by these names.
    Name = "Main";
    Caption = "Kavrum 1.23 - ";
    ClientWidth = 498;
    ClientHeight = 422;
    Font->Name = "Arial";
    Font->Height = -11;
    Position = poScreenCenter;
    Scaled = false;

    CreateToolBar();
    CreateListAndStatusBar();
    CreateMenus();

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->DefaultExt = "j";
    OpenDialog1->Filter = "Jar files (*.j)|*.j|All files (*.*)|*.*";
    OpenDialog1->InitialDir = "c:\\";
    FontDialog1 = new TFontDialog(this);
    FontDialog1->Font->Name = "MS Sans Serif";
    FontDialog1->Font->Height = -11;
    FileDrag1 = new TFileDrag(this);
    FileDrag1->EnableDrop = false;
    FormStorage1 = new TFormStorage(this);
    FormStorage1->Options = TPlacementOptions{};
    FormStorage1->MinMaxInfo.MaxSizeWidth = 480;
    FormStorage1->MinMaxInfo.MaxSizeHeight = 640;
    MSOfficeCaption1 = new TMSOfficeCaption(this);
    MSOfficeCaption1->NumColors = 80;
    MSOfficeCaption1->AppNameText->Caption = "Kavrum 1.23 -";
    MSOfficeCaption1->AppNameText->Font->Style = TFontStyles{fsBold};
    MSOfficeCaption1->CompanyText->Caption = "";

    RecentList = std::make_unique<TStringList>();
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    if (length > 0 && length < MAX_PATH)
        SystemTempPath = temp;

    BindCommands();
}

// Nothing is deleted by hand: the controls were created with this form as their Owner, and the
// recent list and the two bitmaps are held by unique_ptr.
TMain::~TMain() = default;

void TMain::CreateToolBar()
{
    SpeedBar1 = new TSpeedBar(this);
    SpeedBar1->Name = "SpeedBar1";
    SpeedBar1->Parent = this;
    SpeedBar1->Align = alTop;
    SpeedBar1->Height = 64;
    SpeedBar1->BtnWidth = 50;
    SpeedBar1->BtnHeight = 56;
    SpeedBar1->BtnOffsetHorz = 4;
    SpeedBar1->BtnOffsetVert = 4;
    SpeedBar1->Locked = true;
    SpeedBar1->Wallpaper->LoadFromResourceName(HInstance, "WALLPAPER");
    const int actions = SpeedBar1->AddSection("Actions");
    const int help = SpeedBar1->AddSection("Help");

    // Each picture comes from the desktop's icon theme by its freedesktop name, else from the
    // program's own; those of the four buttons that need an archive carry their disabled look.
    struct ItemDesign {
        TSpeedItem* TMain::*member;
        const char* buttonText;
        const char* caption;
        const char* hint;
        int section;
        bool enabled;
        const char* iconName;
        const char* glyph;
        int glyphs;
    };
    const ItemDesign items[] = {
        {&TMain::NewBtn, "New", "New archive", "Make a new archive", actions, true, "document-new", "NEWBTN",
         1},
        {&TMain::OpenBtn, "Open", "Open archive", "Open an archive", actions, true, "document-open",
         "OPENBTN", 1},
        {&TMain::AddBtn, "Add", "Add file(s)", "Add new file(s) to current archive", actions, false,
         "list-add", "ADDBTN", 2},
        {&TMain::ExtractBtn, "Extract", "Extract file(s)", "Extract files from the archive", actions, false,
         "archive-extract", "EXTRACTBTN", 2},
        {&TMain::DeleteBtn, "Delete", "Delete file(s)", "Delete files from the archive", actions, false,
         "edit-delete", "DELETEBTN", 2},
        {&TMain::ViewBtn, "View", "ViewBtn", "View current selected file.", actions, false,
         "document-preview", "VIEWBTN", 2},
        {&TMain::SpeedItem1, "About", "About", "About", help, true, "help-about", "ABOUTBTN", 1},
    };
    for (const ItemDesign& design : items) {
        auto* item = new TSpeedItem(this);
        item->BtnCaption = design.buttonText;
        item->Caption = design.caption;
        item->Hint = design.hint;
        item->Enabled = design.enabled;
        item->Glyph->LoadFromResourceName(HInstance, design.glyph);
        item->NumGlyphs = design.glyphs;
        item->IconName = design.iconName;
        SpeedBar1->AddItem(design.section, item);
        this->*design.member = item;
    }
}

void TMain::CreateListAndStatusBar()
{
    StatusBar1 = new TStatusBar(this);
    StatusBar1->Parent = this;
    StatusBar1->Align = alBottom;
    StatusBar1->Height = 19;
    StatusBar1->SizeGrip = false;
    const int widths[] = {50, 100, 50, 150, 50};
    for (int i = 0; i < 5; ++i) {
        TStatusPanel* panel = StatusBar1->Panels->Add();
        panel->Width = widths[i];
        if (i <= 2 || i == 4)
            panel->Alignment = taRightJustify;
    }
    StatusBar1->Panels->Items[4]->Style = psOwnerDraw;
    StatusBar1->Panels->Items[4]->Bevel = pbNone;

    ListView = new TExtListView(this);
    ListView->Parent = this;
    ListView->Align = alClient;
    ListView->ViewStyle = vsReport;
    ListView->ReadOnly = true;
    ListView->MultiSelect = true;
    ListView->RowSelect = true;
    ListView->ColumnClick = true;
    ListView->HeaderDragDrop = true;
    ListView->AllocBy = 150;
    struct ColumnDesign {
        const char* caption;
        int width;
        TAlignment alignment;
    };
    const ColumnDesign columns[] = {{"FileName", 150, taLeftJustify},
                                    {"Size", 65, taRightJustify},
                                    {"Attr", 35, taLeftJustify},
                                    {"Modified", 120, taLeftJustify},
                                    {"Path", 124, taLeftJustify}};
    for (const ColumnDesign& design : columns) {
        TListColumn* column = ListView->Columns->Add();
        column->Caption = design.caption;
        column->Width = design.width;
        column->Alignment = design.alignment;
    }
}

namespace {

// One designed menu item: its member, caption, shortcut and start state.
struct MenuDesign {
    TMenuItem* TMain::*member;
    const char* caption;
    TShortCut shortCut;
    bool enabled;
};

// Letter keys have virtual key codes equal to their upper-case ASCII codes, so key must be a
// capital: 'N' is 0x4E, the N key, while 'n' is 0x6E, the decimal key of the number pad.
constexpr TShortCut Ctrl(char key)
{
    return scCtrl | static_cast<TShortCut>(key);
}

} // namespace

void TMain::CreateMenus()
{
    MainMenu1 = new TMainMenu(this);
    PopupMenu1 = new TPopupMenu(this);
    auto build = [this](TMenuItem* parent, std::initializer_list<MenuDesign> designs) {
        for (const MenuDesign& design : designs) {
            auto* item = new TMenuItem(this);
            item->Caption = design.caption;
            item->ShortCut = design.shortCut;
            item->Enabled = design.enabled;
            parent->Add(item);
            this->*design.member = item;
        }
    };
    build(MainMenu1->Items, {{&TMain::File1, "&File", 0, true},
                             {&TMain::Actions1, "&Actions", 0, true},
                             {&TMain::Options1, "&Options", 0, true},
                             {&TMain::Help1, "&Help", 0, true}});
    build(File1, {{&TMain::New1, "&New Archive...", Ctrl('N'), true},
                  {&TMain::Open1, "&Open Archive...", Ctrl('O'), true},
                  {&TMain::Close1, "&Close Archive...", Ctrl('C'), false},
                  {&TMain::N1, "-", 0, true},
                  {&TMain::Information1, "&Information...", Ctrl('I'), false},
                  {&TMain::N5, "-", 0, true},
                  {&TMain::CopyArchive1, "Cop&y Archive", Ctrl('K'), false},
                  {&TMain::Deletearchive1, "&Delete Archive", Ctrl('D'), false},
                  {&TMain::Movearchive1, "&Move Archive", Ctrl('M'), false},
                  {&TMain::Renamearchive1, "&Rename Archive", Ctrl('R'), false},
                  {&TMain::N4, "-", 0, true},
                  {&TMain::Quit1, "&Exit", scAlt | VK_F4, true},
                  {&TMain::N8, "-", 0, true},
                  {&TMain::Recent1, "&1", 0, true},
                  {&TMain::Recent2, "&2", 0, true},
                  {&TMain::Recent3, "&3", 0, true},
                  {&TMain::Recent4, "&4", 0, true}});
    build(Actions1, {{&TMain::Add1, "&Add...", Ctrl('A'), false},
                     {&TMain::Delete1, "&Delete...", VK_DELETE, false},
                     {&TMain::Extract1, "&Extract...", Ctrl('E'), false},
                     {&TMain::N2, "-", 0, true},
                     {&TMain::PasteAdd1, "&Paste Files...", Ctrl('V'), true},
                     {&TMain::N12, "-", 0, true},
                     {&TMain::Selectall1, "&Select All", scCtrl | VK_OEM_2, true},
                     {&TMain::Deselectall1, "Deselect All", scCtrl | VK_OEM_5, true},
                     {&TMain::N6, "-", 0, true},
                     {&TMain::Test1, "&Test", Ctrl('T'), false},
                     {&TMain::Viewfile2, "View file", Ctrl('F'), false}});
    build(Options1, {{&TMain::Configure1, "&Configuration...", 0, true},
                     {&TMain::Customizetoolbar1, "&Customize &toolbar", VK_F3, true},
                     {&TMain::Font1, "&Font...", 0, true},
                     {&TMain::Password1, "&Password...", 0, true},
                     {&TMain::Sort1, "&Sort", 0, true},
                     {&TMain::N7, "-", 0, true},
                     {&TMain::ReuseWindows1, "&Reuse Kavrum Windows", 0, false},
                     {&TMain::N9, "-", 0, true},
                     {&TMain::SaveSettingsnow1, "Save Settings now", 0, true},
                     {&TMain::SaveSettingsOnExit1, "Save Settings On Exit", 0, true},
                     {&TMain::N11, "-", 0, true},
                     {&TMain::ViewLastOutput1, "&View Last Output", 0, false}});
    build(Sort1, {{&TMain::ByName1, "By Name", 0, true},
                  {&TMain::BySize1, "By Size", 0, true},
                  {&TMain::ByAttributes1, "By Attributes", 0, true},
                  {&TMain::ByModified1, "By Modified", 0, true},
                  {&TMain::ByPath1, "By Path", 0, true}});
    build(Help1, {{&TMain::Help2, "Help", VK_F1, false}, {&TMain::About1, "&About", VK_F2, true}});
    build(PopupMenu1->Items, {{&TMain::PasteFiles1, "Paste Files", Ctrl('V'), true},
                              {&TMain::N10, "-", 0, true},
                              {&TMain::Addfiles1, "Add Files", 0, false},
                              {&TMain::Deletefiles1, "Delete Files", 0, false},
                              {&TMain::Extractfiles1, "Extract Files", 0, false},
                              {&TMain::ViewFile1, "View File", 0, false},
                              {&TMain::N3, "-", 0, true},
                              {&TMain::Newarchive1, "New Archive", 0, true},
                              {&TMain::Openarchive1, "Open Archive", 0, true},
                              {&TMain::Closearchive1, "Close Archive", 0, false}});
    for (TMenuItem* item : {ByName1, BySize1, ByAttributes1, ByModified1, ByPath1})
        item->RadioItem = true;
    ByName1->Checked = true;
    SaveSettingsOnExit1->Checked = true;
    SaveSettingsOnExit1->AutoCheck = true; // choosing it inverts the tick

    Menu = MainMenu1;
    ListView->PopupMenu = PopupMenu1;
}

// Until this has run both bitmap pointers are null, a case StatusBar1DrawPanel allows for by
// drawing nothing.
void TMain::FormCreate(TObject* Sender)
{
    IdleBitmap = std::make_unique<TBitmap>();
    BusyBitmap = std::make_unique<TBitmap>();
    IdleBitmap->LoadFromResourceName(HInstance, "BITMAP_1");
    BusyBitmap->LoadFromResourceName(HInstance, "BITMAP_2");
    // Gives the picture panel a readable name before its first paint; from then on
    // StatusBar1DrawPanel updates it.
    StatusBar1->Panels->Items[4]->AccessibleName = "Idle";
}

// Switches every command that needs an open archive, on the tool bar, in the main menu and in the
// popup menu. An item added to these lists should also start disabled in its design table, or it
// will be out of step until the first real change.
void TMain::SetButtonsTo(bool Enabled)
{
    // AddBtn stands for the whole group, so the rest is skipped when it already has the wanted
    // state. This holds only while the group is switched together: changing AddBtn alone elsewhere
    // would leave the others stale.
    if (AddBtn->Enabled == Enabled)
        return;
    AddBtn->Enabled = Enabled;
    DeleteBtn->Enabled = Enabled;
    ExtractBtn->Enabled = Enabled;
    for (TMenuItem* item :
         {Add1, Delete1, Extract1, Close1, CopyArchive1, Deletearchive1, Movearchive1, Renamearchive1, Test1})
        item->Enabled = Enabled;
    ViewBtn->Enabled = Enabled;
    for (TMenuItem* item :
         {ViewLastOutput1, Viewfile2, ViewFile1, Addfiles1, Deletefiles1, Extractfiles1, Closearchive1})
        item->Enabled = Enabled;
}

bool TMain::isDirAndExists(const AnsiString& Path)
{
    // The C runtime's listing searches Path followed by "\*.*" and fails when nothing matches.
    crt::DIR* listing = crt::opendir(Path.c_str());
    if (listing == nullptr)
        return false;
    // A listing that opened but cannot be closed is reported to the user and counts as no folder,
    // so GetStartUpFolder then falls back to the current archive's folder.
    if (crt::closedir(listing) != 0) {
        ErrorMsg("Unable to close: " + Path);
        return false;
    }
    return true;
}

// Returns the size in bytes, or -1 when the file cannot be opened. Sharing is for reading only, so
// a file that another program holds open for writing also gives -1.
std::int64_t TMain::FileSize(const AnsiString& FileName)
{
    HANDLE file = CreateFileA(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    CloseHandle(file);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        return -1;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // With high 1 and low 0 the result is 4294967296, which is 4 GB.
    return (static_cast<std::int64_t>(high) << 32) | low;
}

void TMain::StatusBar1DrawPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)
{
    // Running is read at paint time, so a change of state shows only once the panel is painted
    // again; the accessible name below follows at the same moment. On a bar 498 wide the picture
    // starts at x = 465.
    const TBitmap* picture = Running ? BusyBitmap.get() : IdleBitmap.get();
    // Against the bar's right end, whatever the panel's rectangle.
    if (picture != nullptr)
        StatusBar->Canvas->Draw(StatusBar->Width - 33, 0, picture);
    Panel->AccessibleName = Running ? "Busy" : "Idle";
}
