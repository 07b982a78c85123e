// The Win32 shell on a Linux desktop: opening files, file information and icons, file drops.
#include "platform/vcl/qt/imagelist_qt.h"
#include <QApplication>
#include <QHash>
#include <QMimeData>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/vcl/Controls.h"
#include "platform/vcl/qt/bridge.h"
#include "platform/vcl/qt/icontheme.h"
#include "platform/vcl/qt/mimeglobs.h"
#include "platform/vcl/qt/shell.h"
#include "platform/win32/fileapi.h"
#include "platform/win32/pathparts.h"
#include "platform/win32/paths.h"

namespace {

struct DropList {
    std::vector<std::string> names;
};

std::mutex& DropMutex()
{
    static std::mutex m;
    return m;
}
// The drop handles still alive. A handle is looked up here, under DropMutex, before it is
// dereferenced.
std::unordered_set<DropList*>& Drops()
{
    static std::unordered_set<DropList*> d;
    return d;
}

// The system image list: one icon per distinct kind, handed out by index.
struct ImageList {
    // Icons are only appended, so an index once handed out keeps meaning the same icon.
    std::vector<QIcon> icons;
    QHash<QString, int> byKey;
    // Calls make only for a key not seen before. A first "folder" gets 0, the next new key gets 1,
    // and "folder" again returns 0 without building an icon.
    int Index(const QString& key, const std::function<QIcon()>& make)
    {
        auto it = byKey.find(key);
        if (it != byKey.end())
            return *it;
        icons.push_back(make());
        int index = static_cast<int>(icons.size()) - 1;
        byKey.insert(key, index);
        return index;
    }
};
// Kept until the process ends without being destroyed: icons must not outlive Qt's own globals.
ImageList& Images()
{
    static auto* list = new ImageList();
    return *list;
}
// The system image lists' handles: real image stores, told apart by their address.
KvImageList smallTag{16, 16};
KvImageList largeTag{32, 32};

// Cut to the field at a character's start: a long type name in Greek or Georgian ends in whole
// letters.
void Copy(char* dst, std::size_t size, const std::string& src)
{
    std::size_t n = win32::Utf8CutLength(src, size - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

// "c:\" / "C:" / "c:/": the drive letter of a root, 0 otherwise.
char DriveRoot(const std::string& path)
{
    if (path.size() >= 2 && path.size() <= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
        path[1] == ':' && (path.size() == 2 || path[2] == '\\' || path[2] == '/'))
        return win32::AsciiUpper(path[0]);
    return 0;
}

const char* DriveLabel(UINT type)
{
    switch (type) {
    case DRIVE_REMOVABLE:
        return "Removable Disk";
    case DRIVE_REMOTE:
        return "Network Drive";
    case DRIVE_CDROM:
        return "CD Drive";
    case DRIVE_RAMDISK:
        return "RAM Disk";
    default:
        return "Local Disk";
    }
}

// One entry as the shell sees it: its kind from the file system's flags (or the caller's
// attributes), and its name. Nothing here opens the entry.
struct Entry {
    enum Kind { Folder, File, Fifo, CharDevice, BlockDevice, Socket, BrokenLink, Drive } kind = File;
    char drive = 0;
    UINT driveType = 0;
    bool link = false;
    bool executable = false;
    bool empty = false; // a regular file of no bytes
    bool readOnly = false;
    bool hidden = false;
    std::string linuxName;   // for the name patterns
    std::string windowsName; // the display name
};

// The last component of a Windows-form path, without trailing separators.
std::string LastComponent(std::string path)
{
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/'))
        path.pop_back();
    auto sep = path.find_last_of("\\/:");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// nullopt when the path names nothing (and the caller gave no attributes to go by).
std::optional<Entry> Describe(const std::string& path, DWORD attributes, bool useAttributes)
{
    Entry e;
    e.windowsName = LastComponent(path);
    e.linuxName = win32::UnescapeName(e.windowsName);
    if (char drive = DriveRoot(path)) {
        e.kind = Entry::Drive;
        e.drive = drive;
        e.driveType = GetDriveTypeA((std::string(1, drive) + ":\\").c_str());
        if (e.driveType <= DRIVE_NO_ROOT_DIR && !useAttributes)
            return std::nullopt;
        e.windowsName = std::string(DriveLabel(e.driveType)) + " (" + drive + ":)";
        return e;
    }
    e.hidden = !e.linuxName.empty() && e.linuxName[0] == '.';
    if (useAttributes) {
        // The caller's word: the file system is not asked (as the shell does with these flags).
        e.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Entry::Folder : Entry::File;
        e.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        e.hidden = e.hidden || (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        return e;
    }
    auto linuxPath = win32::ToLinuxPath(path);
    struct stat st {};
    if (!linuxPath || ::lstat(linuxPath->c_str(), &st) != 0)
        return std::nullopt;
    if (S_ISLNK(st.st_mode)) {
        e.link = true;
        if (::stat(linuxPath->c_str(), &st) != 0) {
            e.kind = Entry::BrokenLink;
            return e;
        }
    }
    e.kind = S_ISDIR(st.st_mode)    ? Entry::Folder
             : S_ISFIFO(st.st_mode) ? Entry::Fifo
             : S_ISCHR(st.st_mode)  ? Entry::CharDevice
             : S_ISBLK(st.st_mode)  ? Entry::BlockDevice
             : S_ISSOCK(st.st_mode) ? Entry::Socket
                                    : Entry::File;
    e.executable = e.kind == Entry::File && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    e.empty = e.kind == Entry::File && st.st_size == 0;
    e.readOnly = (st.st_mode & S_IWUSR) == 0; // as the file attributes say (fileapi.h)
    return e;
}

// The MIME type of an entry that is no folder or drive: by its kind, else by its name, else by
// its flags.
std::string MimeTypeOf(const Entry& e)
{
    switch (e.kind) {
    case Entry::Fifo:
        return "inode/fifo";
    case Entry::CharDevice:
        return "inode/chardevice";
    case Entry::BlockDevice:
        return "inode/blockdevice";
    case Entry::Socket:
        return "inode/socket";
    case Entry::BrokenLink:
        return "inode/symlink";
    default:
        break;
    }
    std::string_view type = vcl_qt::MimeGlobs::Current().Match(e.linuxName);
    if (!type.empty())
        return std::string(type);
    if (e.empty)
        return "application/x-zerosize";
    return e.executable ? "application/x-executable" : "application/octet-stream";
}

// What the shell shows for one kind of entry: its picture in the system image list and its type
// name. Made once per kind.
struct KindInfo {
    int icon;
    std::string typeName;
};

const KindInfo& Kind(const std::string& key, const std::function<KindInfo()>& make)
{
    static auto* kinds = new std::unordered_map<std::string, KindInfo>(); // lives as the icons do
    auto it = kinds->find(key);
    if (it == kinds->end())
        it = kinds->emplace(key, make()).first;
    return it->second;
}

int AddIcon(const QString& key, const QIcon& icon)
{
    return Images().Index(key, [&] { return icon; });
}

const KindInfo& DriveKind(UINT type)
{
    return Kind("drive:" + std::to_string(type), [type] {
        QStringList names;
        QStyle::StandardPixmap builtIn = QStyle::SP_DriveHDIcon;
        switch (type) {
        case DRIVE_REMOVABLE:
            names = {QStringLiteral("drive-removable-media"), QStringLiteral("media-removable")};
            builtIn = QStyle::SP_DriveFDIcon;
            break;
        case DRIVE_CDROM:
            names = {QStringLiteral("drive-optical"), QStringLiteral("media-optical")};
            builtIn = QStyle::SP_DriveCDIcon;
            break;
        case DRIVE_REMOTE:
            names = {QStringLiteral("folder-remote"), QStringLiteral("network-server")};
            builtIn = QStyle::SP_DriveNetIcon;
            break;
        case DRIVE_RAMDISK:
            names = {QStringLiteral("media-flash"), QStringLiteral("drive-harddisk")};
            break;
        default:
            names = {QStringLiteral("drive-harddisk")};
            break;
        }
        return KindInfo{AddIcon(QStringLiteral("drive:%1").arg(type), vcl_qt::ThemeIcon(names, builtIn)),
                        DriveLabel(type)};
    });
}

const KindInfo& FolderKind()
{
    return Kind("folder", [] {
        QIcon icon = vcl_qt::ThemeIcon({QStringLiteral("folder"), QStringLiteral("inode-directory")},
                                       QStyle::SP_DirIcon);
        return KindInfo{AddIcon(QStringLiteral("folder"), icon), "File Folder"};
    });
}

const KindInfo& MimeKind(const std::string& mime)
{
    return Kind("mime:" + mime, [&mime] {
        QMimeType mt = QMimeDatabase().mimeTypeForName(QString::fromStdString(mime));
        QString comment = mt.isValid() ? mt.comment() : QString();
        if (comment.isEmpty())
            comment = QString::fromStdString(mime);
        else
            comment[0] = comment[0].toUpper(); // the database writes "plain text document"
        QStringList names;
        if (mt.isValid())
            names << mt.iconName() << mt.genericIconName();
        QString top = QString::fromStdString(mime.substr(0, mime.find('/')));
        names << (top == QStringLiteral("inode") ? QStringLiteral("inode-x-generic") : QString())
              << (top == QStringLiteral("text") ? QStringLiteral("text-x-generic") : QString())
              << QStringLiteral("application-x-generic") << QStringLiteral("text-x-generic");
        QStyle::StandardPixmap builtIn =
            mime == "inode/symlink" ? QStyle::SP_FileLinkIcon : QStyle::SP_FileIcon;
        int icon = AddIcon(QStringLiteral("mime:") + QString::fromStdString(mime),
                           vcl_qt::ThemeIcon(names, builtIn));
        return KindInfo{icon, comment.toStdString()};
    });
}

const KindInfo& KindOf(const Entry& e)
{
    if (e.kind == Entry::Drive)
        return DriveKind(e.driveType);
    if (e.kind == Entry::Folder)
        return FolderKind();
    return MimeKind(MimeTypeOf(e));
}

} // namespace

namespace vcl_qt {

HIMAGELIST SystemImageList(bool small)
{
    return small ? &smallTag : &largeTag;
}

bool IsSystemImageList(HIMAGELIST list, bool* small)
{
    // The handles are recognised by address alone, and *small is left untouched for a foreign
    // list.
    if (list != &smallTag && list != &largeTag)
        return false;
    if (small)
        *small = list == &smallTag;
    return true;
}

QIcon SystemIcon(int index)
{
    auto& icons = Images().icons;
    if (index < 0 || index >= static_cast<int>(icons.size()))
        return {};
    return icons[static_cast<std::size_t>(index)];
}

int SystemIconCount()
{
    return static_cast<int>(Images().icons.size());
}

int SystemIconSize(bool small)
{
    return small ? 16 : 32;
}

// The list belongs to the handle from here on and is freed by DragFinish.
HDROP MakeDrop(std::vector<std::string> windowsNames)
{
    auto* d = new DropList{std::move(windowsNames)};
    std::lock_guard lock(DropMutex());
    Drops().insert(d);
    return d;
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The Linux path of one URL when it names a file of this machine, else nothing.
std::optional<std::string> LocalPath(std::string_view url)
{
    while (!url.empty() && std::isspace(static_cast<unsigned char>(url.front())))
        url.remove_prefix(1);
    while (!url.empty() && std::isspace(static_cast<unsigned char>(url.back())))
        url.remove_suffix(1);
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || !EqualsNoCase(url.substr(0, colon), "file"))
        return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) == "//") {
        // file://HOST/path: only no host or "localhost" is this machine. QUrl::isLocalFile takes
        // any host, and the path would then name whatever lies there on this machine.
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !EqualsNoCase(host, "localhost"))
            return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/')
        return std::nullopt;
    rest = rest.substr(0, rest.find_first_of("?#")); // a query or fragment is no part of the name
    // Percent escapes become the bytes they stand for, whatever their encoding.
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 &&
            HexDigit(rest[i + 2]) >= 0) {
            path += static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    if (path.find('\0') != std::string::npos)
        return std::nullopt; // no file name holds one
    while (path.size() > 1 && path.back() == '/')
        path.pop_back(); // a folder's URL may end with one
    return path;
}

} // namespace

std::vector<std::string> LocalFilesOfUriList(const QByteArray& list, bool skipFirstLine)
{
    std::vector<std::string> out;
    const std::string_view text(list.constData(), static_cast<std::size_t>(list.size()));
    bool first = true;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (std::exchange(first, false) && skipFirstLine)
            continue;
        if (!line.empty() && line.front() == '#')
            continue; // a comment
        if (std::optional<std::string> path = LocalPath(line))
            out.push_back(std::move(*path));
    }
    return out;
}

std::vector<std::string> LocalFiles(const QMimeData* data)
{
    if (!data)
        return {};
    static const QString gnome = QStringLiteral("x-special/gnome-copied-files");
    static const QString uriList = QStringLiteral("text/uri-list");
    if (data->hasFormat(gnome)) {
        // "copy" or "cut", then one URL a line. A cut is taken as a copy: the files stay.
        std::vector<std::string> files = LocalFilesOfUriList(data->data(gnome), true);
        if (!files.empty())
            return files;
    }
    if (data->hasFormat(uriList))
        return LocalFilesOfUriList(data->data(uriList), false);
    return {};
}

std::vector<std::string> WindowsNames(const std::vector<std::string>& linuxPaths)
{
    std::vector<std::string> names;
    names.reserve(linuxPaths.size());
    for (const std::string& path : linuxPaths)
        names.push_back(win32::ToWindowsPath(path));
    return names;
}

} // namespace vcl_qt

UINT DragQueryFileA(HDROP drop, UINT file, LPSTR buffer, UINT size)
{
    std::lock_guard lock(DropMutex());
    auto* d = static_cast<DropList*>(drop);
    if (!Drops().count(d))
        return 0;
    // This file number asks for the count of names instead of a name.
    if (file == 0xFFFFFFFFu)
        return static_cast<UINT>(d->names.size());
    if (file >= d->names.size())
        return 0;
    const std::string& name = d->names[file];
    // Without a buffer the answer is the name's length, not counting the closing zero, so a caller
    // needs one byte more than this.
    if (!buffer)
        return static_cast<UINT>(name.size());
    if (size == 0)
        return 0;
    // One byte is kept for the closing zero: an eight-character name with size 5 copies four
    // characters and returns 4.
    UINT n = static_cast<UINT>(std::min<std::size_t>(size - 1, name.size()));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
    return n;
}

void DragFinish(HDROP drop)
{
    std::lock_guard lock(DropMutex());
    auto* d = static_cast<DropList*>(drop);
    // Only a handle still in the set is deleted, so finishing the same drop twice does nothing the
    // second time.
    if (Drops().erase(d))
        delete d;
}

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    TWinControl* c = TWinControl::FromHandle(hwnd);
    if (!c)
        return;
    // The choice is kept in the window table as well as on the widget, which may not exist yet.
    vcl_qt::SetAcceptsDrops(c, accept != FALSE);
    if (QWidget* w = c->Widget())
        w->setAcceptDrops(accept != FALSE);
}

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int)
{
    auto error = [](int code) { return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code)); };
    std::string verb = operation ? operation : "";
    verb = win32::AsciiLowerCase(verb);
    if (!verb.empty() && verb != "open" && verb != "explore")
        return error(SE_ERR_NOASSOC);
    if (parameters && *parameters)
        return error(SE_ERR_NOASSOC); // the desktop's opener takes no parameters
    if (!file || !*file)
        return error(SE_ERR_FNF);
    auto path = win32::ToLinuxPath(file);
    struct stat st {};
    if (!path || ::stat(path->c_str(), &st) != 0)
        return error(SE_ERR_FNF);
    std::string absolute = *path;
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            absolute = std::string(cwd) + "/" + absolute;
    }
    QString workDir;
    if (directory && *directory)
        if (auto d = win32::ToLinuxPath(directory))
            workDir = QString::fromStdString(*d);
    const char* opener = std::getenv("KAVRUM_OPEN");
    QString program = opener && *opener ? QString::fromLocal8Bit(opener) : QStringLiteral("xdg-open");
    // One argument, no shell: the name cannot become options or commands.
    if (!QProcess::startDetached(program, {QString::fromStdString(absolute)}, workDir))
        return error(SE_ERR_NOASSOC);
    return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(42));
}

ULONGLONG SHGetFileInfoA(LPCSTR pathIn, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize, UINT flags)
{
    vcl_qt::EnsureApp();
    bool small = (flags & SHGFI_SMALLICON) != 0;
    std::string path = pathIn ? pathIn : "";
    if (info && infoSize >= sizeof(SHFILEINFOA))
        *info = SHFILEINFOA{};
    else
        info = nullptr;
    auto list = [&] { return reinterpret_cast<ULONGLONG>(vcl_qt::SystemImageList(small)); };
    if (path.empty())
        return (flags & SHGFI_SYSICONINDEX) ? list() : 0;
    auto entry = Describe(path, fileAttributes, (flags & SHGFI_USEFILEATTRIBUTES) != 0);
    if (!entry)
        return 0;
    if (info) {
        if (flags & (SHGFI_SYSICONINDEX | SHGFI_TYPENAME)) {
            const KindInfo& kind = KindOf(*entry);
            if (flags & SHGFI_SYSICONINDEX)
                info->iIcon = kind.icon;
            if (flags & SHGFI_TYPENAME)
                Copy(info->szTypeName, sizeof info->szTypeName, kind.typeName);
        }
        if (flags & SHGFI_DISPLAYNAME)
            Copy(info->szDisplayName, sizeof info->szDisplayName, entry->windowsName);
        if (flags & SHGFI_ATTRIBUTES) {
            bool drive = entry->kind == Entry::Drive;
            DWORD a = SFGAO_FILESYSTEM | SFGAO_CANCOPY;
            if (entry->kind == Entry::Folder || drive)
                a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
            else
                a |= SFGAO_STREAM;
            if (!drive)
                a |= SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
            if (entry->link)
                a |= SFGAO_LINK;
            if (entry->hidden)
                a |= SFGAO_HIDDEN;
            if (entry->readOnly)
                a |= SFGAO_READONLY;
            info->dwAttributes = a;
        }
    }
    return (flags & SHGFI_SYSICONINDEX) ? list() : 1;
}
