// The file browser in a window of its own, for trying it by hand and for the screenshots of the
// end-to-end test: view style buttons, one level up, the folder shown, and the browser.
//
//     browserdemo [--folder LINUX_FOLDER] [--view icon|small|list|report] [--drives]
//                 [--ready FILE] [--close FILE]
// --drives starts in the drive view. With --ready, writes "ready" to FILE (a pipe the test reads)
// once the window is on the screen and painted; with --close, a line read from FILE closes the
// window.
#include <filesystem>
#include <string>

#include "filelist/listviewcomp.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/paths.h"
#include "platform/win32/winuser.h"
#include "tests/platform/vcl/demo/test_pipes.h"

namespace {

class TBrowserForm : public TForm {
public:
    TPanel* ToolPanel;
    TSpeedButton* UpBtn;
    TSpeedButton* IconBtn;
    TSpeedButton* SmallBtn;
    TSpeedButton* ListBtn;
    TSpeedButton* DetailsBtn;
    TLabel* FolderLabel;
    FilesListView* Browser;

    explicit TBrowserForm(TComponent* Owner) : TForm(Owner)
    {
        Caption = "File browser";
        SetBounds(60, 40, 660, 440);
        ToolPanel = new TPanel(this);
        ToolPanel->Parent = this;
        ToolPanel->Align = alTop;
        ToolPanel->Height = 34;
        ToolPanel->Caption = "";
        UpBtn = Speed("Up", 4, 0);
        UpBtn->OnClick = [this](TObject*) {
            try {
                Browser->GoUp();
            } catch (const AnsiString&) {
                // the browser has shown why
            }
        };
        IconBtn = Speed("Icons", 70, 1);
        SmallBtn = Speed("Small", 136, 1);
        ListBtn = Speed("List", 202, 1);
        DetailsBtn = Speed("Details", 268, 1);
        IconBtn->OnClick = [this](TObject*) { Browser->ViewStyle = vsIcon; };
        SmallBtn->OnClick = [this](TObject*) { Browser->ViewStyle = vsSmallIcon; };
        ListBtn->OnClick = [this](TObject*) { Browser->ViewStyle = vsList; };
        DetailsBtn->OnClick = [this](TObject*) { Browser->ViewStyle = vsReport; };
        FolderLabel = new TLabel(this);
        FolderLabel->Parent = ToolPanel;
        FolderLabel->SetBounds(340, 9, 310, 17);

        Browser = new FilesListView(this);
        Browser->Parent = this;
        Browser->Align = alClient;
        Browser->MultiSelect = true;
        Browser->SortType = stText;
        Browser->AfterChangeDir = [this](TObject*) { FolderLabel->Caption = Browser->CurrentDir; };
        Browser->TopLevelError = [this](TObject*) { FolderLabel->Caption = "My Computer is the top"; };
    }

    void Start(const std::string& folder, TViewStyle style, bool drives)
    {
        Browser->ViewStyle = style;
        TSpeedButton* down[] = {IconBtn, SmallBtn, ListBtn, DetailsBtn};
        down[style]->Down = true;
        try {
            Browser->SetDirectory(win32::ToWindowsPath(folder).c_str());
            if (drives)
                Browser->ShowDrives();
            else
                Browser->Reload();
        } catch (const AnsiString&) {
            // shown by the browser
        }
        FolderLabel->Caption = Browser->CurrentDir;
    }

    void Dispatch(TMessage& Message) override
    {
        if (Message.Msg == WM_CLOSE) {
            Close();
            return;
        }
        TForm::Dispatch(Message);
    }

private:
    TSpeedButton* Speed(const char* caption, int left, int group)
    {
        auto* b = new TSpeedButton(this);
        b->Parent = ToolPanel;
        b->Caption = caption;
        b->GroupIndex = group;
        b->Flat = true;
        b->SetBounds(left, 4, 62, 26);
        return b;
    }
};

TBrowserForm* BrowserForm = nullptr;

TViewStyle StyleNamed(const std::string& name)
{
    if (name == "icon")
        return vsIcon;
    if (name == "small")
        return vsSmallIcon;
    if (name == "list")
        return vsList;
    return vsReport;
}

} // namespace

int main(int argc, char** argv)
{
    std::string ready, close, folder = ".", view = "report";
    bool drives = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string next = i + 1 < argc ? argv[i + 1] : "";
        if (arg == "--drives") {
            drives = true;
            continue;
        }
        if (arg == "--ready")
            ready = next;
        else if (arg == "--close")
            close = next;
        else if (arg == "--folder")
            folder = next;
        else if (arg == "--view")
            view = next;
        ++i;
    }
    try {
        Application->Initialize();
        Application->Title = "File browser";
        Application->CreateForm(BrowserForm);
        BrowserForm->Start(std::filesystem::absolute(folder).lexically_normal().string(), StyleNamed(view),
                           drives);
        kvtest::AttachTestPipes(BrowserForm, ready, close);
        Application->Run();
    } catch (Exception& e) {
        Application->ShowException(&e);
    }
    return 0;
}
