#include "platform/components/RzFilSys.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sys/stat.h>

#include "platform/vcl/qt/bridge.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/pathparts.h"
#include "platform/win32/paths.h"

namespace {

// The current folder of each drive, process-wide, as Windows keeps one per drive.
std::map<char, AnsiString>& DriveFolders()
{
    // Keys are upper-case letters: DriveOf and DriveFolder both convert the letter before it is
    // used here.
    static std::map<char, AnsiString> folders;
    return folders;
}

char DriveOf(const AnsiString& path)
{
    if (path.Length() >= 2 && path[2] == ':')
        return win32::AsciiUpper(path[1]);
    return 0;
}

std::vector<std::string> SubFolders(const std::string& linux)
{
    std::vector<std::string> out;
    DIR* d = ::opendir(linux.c_str());
    if (!d)
        return out;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (win32::IsDotOrDotDot(name))
            continue;
        std::string full = linux == "/" ? "/" + name : linux + "/" + name;
        struct stat st {};
        if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            out.push_back(name);
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return LowerCase(AnsiString(a)).str() < LowerCase(AnsiString(b)).str();
    });
    return out;
}

class DirList : public QListWidget {
public:
    explicit DirList(TRzDirectoryListBox* owner) : owner_(owner) {}

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Without a current row (-1) the key goes on to the base class.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentRow() >= 0) {
            int row = currentRow();
            vcl_qt::Guarded(owner_, [&] { owner_->OpenEntry(row); });
            return;
        }
        QListWidget::keyPressEvent(e);
    }

private:
    TRzDirectoryListBox* owner_;
};

} // namespace

// ---- TRzDirectoryListBox ----

TRzDirectoryListBox::TRzDirectoryListBox(TComponent* AOwner) : TWinControl(AOwner)
{
    vcl_qt::EnsureApp();
    list_ = new DirList(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    SetWidget(list_);
    QObject::connect(list_, &QListWidget::itemDoubleClicked, Context(), [this](QListWidgetItem* item) {
        // The row number is taken first, because a successful move clears the list and deletes the
        // item.
        int row = list_->row(item);
        vcl_qt::Guarded(this, [&] { OpenEntry(row); });
    });
    // Takes over the process's folder directly instead of through SetDirectory, so creating a list
    // neither moves the process nor runs OnChange.
    directory_ = AnsiString(win32::CurrentDirectory());
    if (char d = DriveOf(directory_))
        DriveFolders()[d] = directory_;
    Fill();
}

TRzDirectoryListBox::~TRzDirectoryListBox()
{
    // Keeps the combo from calling into a deleted list on its next drive change.
    if (driveCombo_ && driveCombo_->dirList_ == this)
        driveCombo_->dirList_ = nullptr;
}

// Converts to a Linux path, checks that it exists and is a folder, and converts back. Nothing is
// changed, so SetDirectory can call it before committing to a move.
AnsiString TRzDirectoryListBox::Resolve(const AnsiString& path)
{
    AnsiString p = Trim(path);
    auto linux = win32::ToLinuxPath(p.str());
    if (p.IsEmpty() || !linux)
        throw EInOutError("Invalid folder name: \"" + p + "\"", ENOENT);
    struct stat st {};
    if (::stat(linux->c_str(), &st) != 0)
        throw EInOutError("Cannot open folder \"" + p + "\": " + std::strerror(errno), errno);
    if (!S_ISDIR(st.st_mode))
        throw EInOutError("Cannot open folder \"" + p + "\": " + std::strerror(ENOTDIR), ENOTDIR);
    return AnsiString(win32::ToWindowsPath(*linux));
}

AnsiString TRzDirectoryListBox::DriveFolder(char drive)
{
    char d = win32::AsciiUpper(drive);
    auto& m = DriveFolders();
    if (auto it = m.find(d); it != m.end())
        return it->second;
    return AnsiString(d) + ":\\";
}

void TRzDirectoryListBox::SetDirectory(const AnsiString& v)
{
    // Both failure exits come before directory_ is assigned, so a refused move leaves the rows,
    // the combo and the recorded folders untouched.
    AnsiString full = Resolve(v);
    if (!win32::SetCurrentDirectory(full.str())) {
        // errno is copied first, since building the message may overwrite it.
        int err = errno;
        throw EInOutError("Cannot open folder \"" + full + "\": " + std::strerror(err), err);
    }
    // The process's current folder as the system reports it, in case the drive table gives the
    // same folder another name.
    AnsiString now(win32::CurrentDirectory());
    directory_ = now.IsEmpty() ? full : now;
    char d = DriveOf(directory_);
    if (d)
        DriveFolders()[d] = directory_;
    Fill();
    // ShowDrive changes only what the combo displays; setting its Drive could run the combo's own
    // OnChange.
    if (driveCombo_ && d)
        driveCombo_->ShowDrive(d);
    // Runs last, so the handler sees the new folder, rows and combo.
    if (OnChange)
        OnChange(this);
}

char TRzDirectoryListBox::GetDrive() const
{
    return DriveOf(directory_);
}

void TRzDirectoryListBox::SetDrive(char v)
{
    char d = win32::AsciiUpper(v);
    if (d == GetDrive())
        return;
    SetDirectory(DriveFolder(d));
}

void TRzDirectoryListBox::SetDriveCombo(TRzDriveComboBox* v)
{
    if (driveCombo_ && driveCombo_ != v && driveCombo_->dirList_ == this)
        driveCombo_->dirList_ = nullptr;
    // Must be set before the call below: SetDirList calls back here unless it finds driveCombo_
    // already pointing at it. The test on dirList_ ends the recursion when linking starts from the
    // combo.
    driveCombo_ = v;
    if (v) {
        if (v->dirList_ != this)
            v->DirList = this;
    }
}

// Row i of the list and paths_[i] describe the same entry, so both are cleared and appended to
// together. A folder without a drive letter leaves both empty.
void TRzDirectoryListBox::Fill()
{
    paths_.clear();
    list_->clear();
    std::string dir = directory_.str();
    if (dir.size() < 2 || dir[1] != ':')
        return;
    // The levels from the root down: "C:\", "C:\home", "C:\home\ann".
    std::vector<std::pair<AnsiString, AnsiString>> levels; // path, shown name
    std::string root = dir.substr(0, 2) + "\\";
    levels.emplace_back(AnsiString(root), AnsiString(root));
    // Starts after "C:\". For "C:\home\ann" the first separator found is at 7, giving "C:\home"
    // shown as "home"; the next search finds none and takes the whole string, shown as "ann". For
    // "C:\" the loop does not run.
    std::size_t pos = 3;
    while (pos < dir.size()) {
        std::size_t next = dir.find('\\', pos);
        if (next == std::string::npos)
            next = dir.size();
        levels.emplace_back(AnsiString(dir.substr(0, next)), AnsiString(dir.substr(pos, next - pos)));
        pos = next + 1;
    }
    QIcon open = list_->style()->standardIcon(QStyle::SP_DirOpenIcon);
    QIcon closed = list_->style()->standardIcon(QStyle::SP_DirClosedIcon);
    int depth = 0;
    for (auto& [path, name] : levels) {
        // Two blanks per level draw the tree: the root has 0, "home" 2, "ann" 4, and the
        // subfolders added below get 6.
        auto* item = new QListWidgetItem(open, QString(depth * 2, ' ') + vcl_qt::ToQ(name), list_);
        item->setData(Qt::AccessibleTextRole, vcl_qt::ToQ(path));
        paths_.push_back(path);
        ++depth;
    }
    // The last row is the current folder only at this point, before its subfolders are appended.
    list_->setCurrentRow(static_cast<int>(paths_.size()) - 1);
    if (auto linux = win32::ToLinuxPath(dir))
        for (const std::string& sub : SubFolders(*linux)) {
            std::string winName = win32::EscapeName(sub);
            // A root of three characters already ends in a backslash; a deeper folder needs one
            // added.
            AnsiString path(dir.size() == 3 ? dir + winName : dir + "\\" + winName);
            auto* item = new QListWidgetItem(
                closed, QString(depth * 2, ' ') + vcl_qt::ToQ(AnsiString(winName)), list_);
            item->setData(Qt::AccessibleTextRole, vcl_qt::ToQ(path));
            paths_.push_back(path);
        }
}

int TRzDirectoryListBox::EntryCount() const
{
    return static_cast<int>(paths_.size());
}

AnsiString TRzDirectoryListBox::EntryPath(int index) const
{
    if (index < 0 || index >= EntryCount())
        throw EListError("List index out of bounds");
    return paths_[static_cast<std::size_t>(index)];
}

void TRzDirectoryListBox::OpenEntry(int index)
{
    // With "C:\home\ann" shown, row 1 goes up to "C:\home", and the rows after "ann" go down.
    SetDirectory(EntryPath(index));
}

// ---- TRzDriveComboBox ----

TRzDriveComboBox::TRzDriveComboBox(TComponent* AOwner) : TWinControl(AOwner)
{
    vcl_qt::EnsureApp();
    combo_ = new QComboBox;
    SetWidget(combo_);
    Refresh();
    // Qt emits activated only for a user's choice, so setCurrentIndex in ShowDrive does not come
    // back here.
    QObject::connect(combo_, qOverload<int>(&QComboBox::activated), Context(), [this](int index) {
        if (index < 0 || index >= static_cast<int>(drives_.size()))
            return;
        char d = drives_[static_cast<std::size_t>(index)];
        vcl_qt::Guarded(this, [&] { Drive = d; });
        // A refused move shows the drive the list is on.
        if (drive_)
            ShowDrive(drive_);
    });
    AnsiString cwd(win32::CurrentDirectory());
    // ShowDrive rather than Drive, so OnChange does not run during construction. Without any
    // drives it gets 0, which selects nothing.
    ShowDrive(DriveOf(cwd) ? DriveOf(cwd) : (drives_.empty() ? 0 : drives_.front()));
}

TRzDriveComboBox::~TRzDriveComboBox()
{
    if (dirList_ && dirList_->driveCombo_ == this)
        dirList_->driveCombo_ = nullptr;
}

void TRzDriveComboBox::Refresh()
{
    drives_.clear();
    DWORD mask = GetLogicalDrives();
    for (int i = 0; i < 26; ++i)
        if (mask & (1u << i))
            drives_.push_back(static_cast<char>('A' + i));
    showing_ = true;
    combo_->clear();
    for (std::size_t i = 0; i < drives_.size(); ++i)
        combo_->addItem(vcl_qt::ToQ(ItemText(static_cast<int>(i))));
    showing_ = false;
    // Refilling the combo loses its selection, so the remembered drive is selected again.
    if (drive_)
        ShowDrive(drive_);
}

int TRzDriveComboBox::ItemCount() const
{
    return static_cast<int>(drives_.size());
}

AnsiString TRzDriveComboBox::ItemText(int index) const
{
    if (index < 0 || index >= ItemCount())
        throw EListError("List index out of bounds");
    char d = drives_[static_cast<std::size_t>(index)];
    if (textCase_ == tcLowerCase)
        d = win32::AsciiLower(d);
    return AnsiString(d) + ":";
}

void TRzDriveComboBox::SetTextCase(TTextCase v)
{
    textCase_ = v;
    // Item texts are built in Refresh, so a new letter case needs a refill.
    Refresh();
}

void TRzDriveComboBox::ShowDrive(char drive)
{
    drive_ = win32::AsciiUpper(drive);
    auto it = std::find(drives_.begin(), drives_.end(), drive_);
    showing_ = true;
    combo_->setCurrentIndex(it == drives_.end() ? -1 : static_cast<int>(it - drives_.begin()));
    showing_ = false;
}

void TRzDriveComboBox::SetDrive(char v)
{
    char d = win32::AsciiUpper(v);
    if (d == drive_)
        return;
    if (dirList_)
        dirList_->Drive = d; // raises EInOutError when the drive cannot be shown
    ShowDrive(d);
    if (OnChange)
        OnChange(this);
}

void TRzDriveComboBox::SetDirList(TRzDirectoryListBox* v)
{
    if (dirList_ && dirList_ != v && dirList_->driveCombo_ == this)
        dirList_->driveCombo_ = nullptr;
    // Set before the list is told, so that SetDriveCombo finds the link made and does not call
    // back.
    dirList_ = v;
    if (v) {
        if (v->driveCombo_ != this)
            v->DriveCombo = this;
        // The combo adopts the list's drive, not the reverse, and OnChange does not run.
        if (char d = v->GetDrive())
            ShowDrive(d);
    }
}
