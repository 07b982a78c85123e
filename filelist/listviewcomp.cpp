// FilesListView: the control, its folder rows, walking the folders and the texts of a row.
#include "filelist/listviewcomp.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/crt.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/pathparts.h"
#include "platform/win32/winuser.h"

namespace {

constexpr const char* kMyComputer = "My Computer";

void ShowError(const AnsiString& text)
{
    MessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0);
}

// Shows a caught text unless it is the empty one (its message was shown already).
void ShowUnlessShown(const AnsiString& text)
{
    if (!text.IsEmpty())
        ShowError(text);
}

// Sub-item 3 of a folder row: the shell's attribute flags as a signed decimal number.
int AttributesOf(const TListItem* item)
{
    std::string_view text = item->Field(4);
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Compares two captions turned to lower case with the system's locale, byte by byte as unsigned
// characters: negative, zero or positive. Plain ASCII is compared in place; from the first byte
// beyond it on, the rest of both is lowered as a whole.
int CompareLowered(std::string_view a, std::string_view b)
{
    auto lower = [](unsigned char c) {
        return static_cast<unsigned char>(win32::AsciiLower(static_cast<char>(c)));
    };
    std::size_t i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80)
            break;
        if (lower(x) != lower(y))
            return lower(x) < lower(y) ? -1 : 1;
    }
    if (i == a.size() || i == b.size())
        return (i == a.size() ? 0 : 1) - (i == b.size() ? 0 : 1);
    AnsiString restA = AnsiLowerCase(AnsiString(a.substr(i)));
    AnsiString restB = AnsiLowerCase(AnsiString(b.substr(i)));
    return restA.str().compare(restB.str()); // std::string compares as unsigned characters
}

} // namespace

// ---- Construction ----

FilesListView::FilesListView(TComponent* Owner) : TCustomListView(Owner)
{
    OnCompare = Bind(this, &FilesListView::CompareItems);
    OnDblClick = Bind(this, &FilesListView::ItemDblClick);
    try {
        SetDirectory("c:\\");
    } catch (const AnsiString& text) {
        // The box has said why; the control starts without a folder, and the first listing
        // says "Empty name given".
        ShowUnlessShown(text);
    }
    auto makeList = [this](UINT size) {
        auto* list = new TImageList(this);
        list->ShareImages = true; // the shell's list is never destroyed here
        list->ImageType = itImage;
        list->DrawingStyle = dsNormal;
        list->Masked = true;
        list->BkColor = Color;
        list->BlendColor = Color;
        list->Handle = reinterpret_cast<HIMAGELIST>(QueryShell("", SHGFI_SYSICONINDEX | size));
        return list;
    };
    SmallIcons = makeList(SHGFI_SMALLICON);
    LargeIcons = makeList(SHGFI_LARGEICON);
    LargeImages = LargeIcons;
    SmallImages = SmallIcons;
}

FilesListView::~FilesListView() = default;

void FilesListView::CreateWnd()
{
    TCustomListView::CreateWnd();
    if (Columns->Count > 0)
        return; // columns a form defined stay as they are
    struct Column {
        const char* caption;
        int width;
        TAlignment alignment;
    } columns[] = {
        {"Filename", 90, taLeftJustify},
        {"Size", 55, taRightJustify},
        {"File type", 85, taLeftJustify},
        {"Modified", 100, taLeftJustify},
    };
    for (const auto& c : columns) {
        TListColumn* column = Columns->Add();
        column->Caption = c.caption;
        column->Width = c.width;
        column->Alignment = c.alignment;
    }
}

ULONGLONG FilesListView::QueryShell(const AnsiString& Path, UINT Flags)
{
    // A failed query must not lend the next row this one's icon, type or folder flag.
    FileInfo = SHFILEINFO{};
    return SHGetFileInfoA(Path.c_str(), 0, &FileInfo, sizeof FileInfo, Flags);
}

// ---- Folders ----

bool FilesListView::DirExists(const AnsiString& Folder)
{
    crt::DIR* dir = nullptr;
    try {
        dir = crt::opendir(Folder.c_str());
    } catch (const std::exception&) {
        throw AnsiString("Cannot access: " + Folder);
    }
    if (!dir)
        return false;
    if (crt::closedir(dir) != 0)
        throw AnsiString("Unable to close: " + Folder);
    return true;
}

void FilesListView::SetDirectory(const AnsiString& Folder)
{
    if (Folder.IsEmpty())
        throw AnsiString("Empty name given");
    bool exists = false;
    try {
        exists = DirExists(Folder);
    } catch (const AnsiString& text) {
        ShowError(text);
        throw AnsiString();
    }
    if (!exists) {
        ShowError(Folder + " does not exist!");
        throw AnsiString();
    }
    CurrentDir = Folder;
}

void FilesListView::LoadDirectory(const AnsiString& Folder)
{
    try {
        SetDirectory(Folder);
    } catch (const AnsiString& text) {
        ShowUnlessShown(text);
        throw AnsiString();
    }
    if (FDriveMode) {
        LeaveDriveMode();
        Items->Clear();
        SortType = SavedSortType;
    }
    Items->Clear();
    crt::DirPtr dir = crt::OpenDir(Folder.c_str());
    if (!dir)
        throw AnsiString("Unable to open: " + Folder);
    const bool wasVisible = Visible;
    const TSortType sortType = SortType;
    if (FHideWhenLoading)
        Hide();
    SortType = stNone; // rows are not sorted while they are added
    // Put back at the end, which sorts the rows once, and also when the listing fails half-way.
    auto restore = [&] {
        SortType = sortType;
        if (FHideWhenLoading)
            Visible = wasVisible;
    };
    try {
        AddEntries(dir.get());
    } catch (...) {
        restore();
        throw;
    }
    restore();
    if (crt::closedir(dir.release()) != 0)
        throw AnsiString("Error closing: " + Folder);
}

void FilesListView::AddEntries(crt::DIR* Dir)
{
    UINT flags = SHGFI_SYSICONINDEX | SHGFI_TYPENAME | SHGFI_ATTRIBUTES;
    if (ViewStyle != vsIcon)
        flags |= SHGFI_SMALLICON;
    while (crt::dirent* entry = crt::readdir(Dir)) {
        std::string_view name = entry->d_name;
        if (win32::IsDotOrDotDot(name))
            continue;
        AnsiString full = MakePath(AnsiString(name));
        TListItem* item = Items->Add();
        struct crt::stat st {};
        bool known = crt::stat(full.c_str(), &st) == 0;
        if (QueryShell(full, flags) == 0) {
            // The shell knows nothing of it (a name the file system refuses, an entry gone since
            // the listing): the row shows what the file system says, by the name alone.
            bool folder = known && (st.st_mode & crt::ST_IFMT) == crt::ST_IFDIR;
            SHGetFileInfoA(full.c_str(), folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL, &FileInfo,
                           sizeof FileInfo, flags | SHGFI_USEFILEATTRIBUTES);
        }
        item->Caption = AnsiString(name);
        item->ImageIndex = FileInfo.iIcon;
        bool folder = (FileInfo.dwAttributes & SFGAO_FOLDER) != 0;
        item->SubItems->Add(folder || !known ? AnsiString() : FormatFileSize(st.st_size));
        item->SubItems->Add(FileInfo.szTypeName);
        item->SubItems->Add(known ? FormatFileTime(st.st_mtime_sec) : AnsiString());
        item->SubItems->Add(AnsiString(static_cast<int>(FileInfo.dwAttributes)));
        if (FUpDateOnNewFile)
            Repaint();
    }
}

void FilesListView::Reload()
{
    try {
        LoadDirectory(CurrentDir);
    } catch (const AnsiString& text) {
        ShowUnlessShown(text);
        throw AnsiString();
    }
}

bool FilesListView::IsRoot()
{
    return CurrentDir.Length() == 3 && CurrentDir[2] == ':' && CurrentDir[3] == '\\';
}

AnsiString FilesListView::MakePath(const AnsiString& Name)
{
    if (Name.IsEmpty())
        return CurrentDir;
    if (IsRoot())
        return CurrentDir + Name;
    return CurrentDir + "\\" + Name;
}

void FilesListView::GoUp()
{
    if (CurrentDir == kMyComputer) {
        if (TopLevelError)
            TopLevelError(this);
        return;
    }
    if (IsRoot()) {
        ShowDrives();
        if (AfterChangeDir)
            AfterChangeDir(this);
        return;
    }
    AnsiString previous = CurrentDir;
    // UTF-8 holds no '\' inside a character, so the last one is a separator.
    if (int cut = CurrentDir.LastDelimiter("\\"); cut > 0)
        CurrentDir = CurrentDir.SubString(1, cut - 1);
    if (CurrentDir.Length() == 2)
        CurrentDir += "\\";
    try {
        LoadDirectory(CurrentDir);
    } catch (const AnsiString& text) {
        ShowUnlessShown(text);
        CurrentDir = previous;
        throw AnsiString();
    }
    if (AfterChangeDir)
        AfterChangeDir(this);
}

// ---- Events ----

void FilesListView::CompareItems(TObject*, TListItem* Item1, TListItem* Item2, int, int& Compare)
{
    if (!FDriveMode) {
        bool folder1 = (AttributesOf(Item1) & SFGAO_FOLDER) != 0;
        bool folder2 = (AttributesOf(Item2) & SFGAO_FOLDER) != 0;
        if (folder1 != folder2) {
            Compare = folder2 ? 1 : 0;
            return;
        }
    }
    Compare = CompareLowered(Item1->Field(0), Item2->Field(0)) > 0 ? 1 : 0;
}

void FilesListView::ItemDblClick(TObject*)
{
    TListItem* item = Selected;
    if (!item)
        return;
    if (FDriveMode) {
        try {
            SetDirectory(DriveRootFromCaption(item->Caption));
        } catch (const AnsiString& text) {
            ShowUnlessShown(text);
            return;
        }
        ShowFiles();
        if (AfterChangeDir)
            AfterChangeDir(this);
        return;
    }
    AnsiString full = MakePath(item->Caption);
    bool folder = false;
    try {
        folder = DirExists(full);
    } catch (const AnsiString& text) {
        ShowUnlessShown(text);
        return;
    }
    if (!folder) {
        // The shell's answer is not reported: a file without a program for it just stays shut.
        ShellExecuteA(Handle, nullptr, full.c_str(), nullptr, CurrentDir.c_str(), SW_SHOWNORMAL);
        return;
    }
    try {
        SetDirectory(full);
    } catch (const AnsiString& text) {
        ShowUnlessShown(text);
        return;
    }
    try {
        Reload();
    } catch (const AnsiString& text) {
        ShowUnlessShown(text);
    }
    if (AfterChangeDir)
        AfterChangeDir(this);
}

// ---- Properties ----

void FilesListView::SetViewNow(bool Value)
{
    if (Value)
        Reload();
    else
        Items->Clear();
    FViewNow = Value;
}

void FilesListView::SetInitialDir(const AnsiString& Folder)
{
    bool exists = false;
    try {
        exists = DirExists(Folder);
    } catch (const AnsiString&) {
        exists = false; // a folder that cannot be tested is no initial folder; nothing is shown
    }
    FInitialDir = exists ? Folder : AnsiString();
}

void FilesListView::SetHideWhenLoading(bool Value)
{
    FHideWhenLoading = Value;
}

void FilesListView::SetUpDateOnNewFile(bool Value)
{
    FUpDateOnNewFile = Value;
}

// ---- Texts ----

AnsiString FormatFileSize(std::int64_t Size)
{
    // The thresholds compare the real size; a double holds every byte count up to 2^53 exactly.
    const double bytes = static_cast<double>(Size);
    if (bytes <= 1024)
        return FormatFloat("0,", bytes) + "  b";
    const double kb = bytes / 1024;
    if (kb <= 102400)
        return FormatFloat("#,#", kb) + " kb";
    return FormatFloat("#,#", kb / 1024) + " Mb";
}

AnsiString FormatFileTime(std::int64_t Time)
{
    const char* text = crt::ctime(&Time);
    return text ? AnsiString(text) : AnsiString();
}
