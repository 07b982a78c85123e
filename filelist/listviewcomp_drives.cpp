// FilesListView: the drive view ("My Computer"), the top level above the drive roots.
#include <cstdint>

#include "filelist/listviewcomp.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win32/fileapi.h"

namespace {

// Hides a control while its columns change, and shows it as it was afterwards.
class HiddenWhile {
public:
    explicit HiddenWhile(TControl& control) : control_(control), visible_(control.Visible)
    {
        control_.Hide();
    }
    HiddenWhile(const HiddenWhile&) = delete;
    HiddenWhile& operator=(const HiddenWhile&) = delete;
    ~HiddenWhile() { control_.Visible = visible_; }

private:
    TControl& control_;
    bool visible_;
};

// A drive's total and free bytes, -1 each when the query fails. The 64-bit call: the 32-bit one
// stops at 2 GiB.
void DriveSpace(const AnsiString& root, std::int64_t& total, std::int64_t& free)
{
    ULARGE_INTEGER available{}, all{};
    if (!GetDiskFreeSpaceExA(root.c_str(), &available, &all, nullptr)) {
        total = free = -1;
        return;
    }
    auto clamp = [](std::uint64_t bytes) {
        return static_cast<std::int64_t>(bytes > INT64_MAX ? INT64_MAX : bytes);
    };
    total = clamp(all.QuadPart);
    free = clamp(available.QuadPart);
}

} // namespace

void FilesListView::ShowDrives()
{
    Items->Clear();
    EnterDriveMode();
    AllocBy = 5;
    DWORD mask = GetLogicalDrives();
    for (int index = 0; mask != 0; mask >>= 1, ++index) {
        if (!(mask & 1u))
            continue;
        AnsiString root = AnsiString(static_cast<char>('a' + index)) + ":\\";
        UINT type = GetDriveTypeA(root.c_str());
        if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR)
            continue;
        if (QueryShell(root, SHGFI_SYSICONINDEX | SHGFI_DISPLAYNAME) == 0)
            continue;
        TListItem* item = Items->Add();
        item->Caption = FileInfo.szDisplayName;
        item->ImageIndex = FileInfo.iIcon;
        item->SubItems->Add(DriveTypeText(type));
        switch (type) {
        case DRIVE_FIXED: {
            std::int64_t total = 0, free = 0;
            DriveSpace(root, total, free);
            item->SubItems->Add(FormatDriveSize(total));
            item->SubItems->Add(FormatDriveSize(free));
            break;
        }
        case DRIVE_REMOVABLE:
        case DRIVE_REMOTE:
        case DRIVE_CDROM:
        case DRIVE_RAMDISK:
            // Not asked for their space: a drive without a medium or a slow share would hold
            // the window.
            item->SubItems->Add("");
            item->SubItems->Add("");
            break;
        default:
            break; // "Unknown": the type text alone
        }
    }
    AllocBy = 0;
}

void FilesListView::EnterDriveMode()
{
    if (FDriveMode)
        return;
    CurrentDir = "My Computer";
    SavedSortType = SortType;
    HiddenWhile hidden(*this);
    SortType = stNone;
    CaptionColumns(true);
    FDriveMode = true;
}

void FilesListView::LeaveDriveMode()
{
    if (!FDriveMode)
        return;
    HiddenWhile hidden(*this);
    CaptionColumns(false);
    FDriveMode = false;
    // The sort type stays: the callers remove the drive rows first, since the folder view's rule
    // reads a sub-item that drive rows do not have.
}

void FilesListView::CaptionColumns(bool drives)
{
    HandleNeeded(); // the window's creation adds the four columns
    while (Columns->Count < 4)
        Columns->Add();
    struct Column {
        const char* caption;
        int width;
        TAlignment alignment;
    };
    static constexpr Column driveColumns[] = {
        {"Type", 105, taLeftJustify}, {"Total size", 85, taRightJustify}, {"Free space", 85, taRightJustify}};
    static constexpr Column fileColumns[] = {
        {"Size", 55, taRightJustify}, {"Type", 85, taLeftJustify}, {"Modified", 100, taLeftJustify}};
    const Column* columns = drives ? driveColumns : fileColumns;
    for (int i = 0; i < 3; ++i) {
        TListColumn* column = Columns->Items[i + 1];
        column->Caption = columns[i].caption;
        column->Width = columns[i].width;
        column->Alignment = columns[i].alignment;
    }
}

void FilesListView::ShowFiles()
{
    LeaveDriveMode();
    Items->Clear();
    SortType = SavedSortType;
    try {
        Reload();
    } catch (const AnsiString& text) {
        // Reload has shown its own failures; the folder view stays with what was listed.
        if (!text.IsEmpty())
            MessageDlg(text, mtError, TMsgDlgButtons{mbOK}, 0);
    }
}

AnsiString FormatDriveSize(std::int64_t Size)
{
    const double bytes = static_cast<double>(Size);
    auto scaled = [](double value, const char* unit) {
        return FormatFloat(value < 10 ? "0,.00" : "0,", value) + unit;
    };
    if (bytes <= 1024)
        return FormatFloat("0,", bytes) + " b";
    if (bytes <= 1048576)
        return scaled(bytes / 1024, " kb");
    return scaled(bytes / 1048576, " Mb");
}

AnsiString DriveRootFromCaption(const AnsiString& Caption)
{
    int at = Caption.Pos(":)");
    if (at == 1 || Caption.IsEmpty())
        return ""; // no letter before it, or no text at all: no root to make up
    char letter = at > 1 ? Caption[at - 1] : Caption[1];
    return AnsiString(letter) + ":\\";
}

AnsiString DriveTypeText(UINT DriveType)
{
    switch (DriveType) {
    case DRIVE_UNKNOWN:
    case DRIVE_NO_ROOT_DIR:
        return "";
    case DRIVE_REMOVABLE:
        return "Removeable media";
    case DRIVE_FIXED:
        return "Fixed media";
    case DRIVE_REMOTE:
        return "Remote media";
    case DRIVE_CDROM:
        return "CD-Rom Disk";
    case DRIVE_RAMDISK:
        return "Ramdisk";
    default:
        return "Unknown";
    }
}
