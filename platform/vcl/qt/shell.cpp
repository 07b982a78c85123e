// The Win32 shell on a Linux desktop: opening files, file information and icons, file drops.
#include "platform/vcl/qt/imagelist_qt.h"
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include "platform/vcl/Controls.h"
#include "platform/vcl/qt/bridge.h"
#include "platform/vcl/qt/shell.h"
#include "platform/win32/fileapi.h"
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

// Cuts the text to fit and always ends it with a zero: size 4 and "abcdef" give "abc". The size
// must be at least 1, as size - 1 would wrap around at 0.
void Copy(char* dst, std::size_t size, const std::string& src)
{
    std::size_t n = std::min(size - 1, src.size());
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

// "c:\" / "C:" / "c:/": the drive letter of a root, 0 otherwise.
char DriveRoot(const std::string& path)
{
    // Only a bare root counts: "c:" and "c:/" give 'C', while "c:/dir" is too long and gives 0.
    if (path.size() >= 2 && path.size() <= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
        path[1] == ':' && (path.size() == 2 || path[2] == '\\' || path[2] == '/'))
        return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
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

std::vector<std::string> LocalFiles(const QList<QUrl>& urls)
{
    std::vector<std::string> out;
    for (const QUrl& u : urls)
        if (u.isLocalFile()) {
            QString path = u.toLocalFile();
            // Drops the slash at the end of a folder name, so "/home/a/" becomes "/home/a"; the
            // length test keeps the root "/" whole.
            if (path.size() > 1 && path.endsWith(u'/'))
                path.chop(1);
            if (!path.isEmpty())
                out.push_back(path.toStdString());
        }
    return out;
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
    for (char& ch : verb)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // No verb, "open" and "explore" all lead to the same opener; the comparison ignores case
    // because verb was lowered above.
    if (!verb.empty() && verb != "open" && verb != "explore")
        return error(SE_ERR_NOASSOC);
    if (parameters && *parameters)
        return error(SE_ERR_NOASSOC); // the desktop's opener takes no parameters
    if (!file || !*file)
        return error(SE_ERR_FNF);
    auto path = win32::ToLinuxPath(file);
    struct stat st {};
    // The file must exist after conversion to a Linux path, so a missing one is reported here
    // rather than by the detached opener, whose outcome is not seen.
    if (!path || ::stat(path->c_str(), &st) != 0)
        return error(SE_ERR_FNF);
    std::string absolute = *path;
    // The opener starts in workDir, where a relative name would point to another file, so it is
    // first joined to this process's current directory.
    if (absolute.empty() || absolute[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd))
            absolute = std::string(cwd) + "/" + absolute;
    }
    QString workDir;
    if (directory && *directory)
        if (auto d = win32::ToLinuxPath(directory))
            workDir = QString::fromStdString(*d);
    // The environment variable replaces the usual opener; unset or empty, it leaves xdg-open.
    const char* opener = std::getenv("KAVRUM_OPEN");
    QString program = opener && *opener ? QString::fromLocal8Bit(opener) : QStringLiteral("xdg-open");
    // One argument, no shell: the name cannot become options or commands.
    if (!QProcess::startDetached(program, {QString::fromStdString(absolute)}, workDir))
        return error(SE_ERR_NOASSOC);
    // Callers of ShellExecute take a value above 32 as success.
    return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(42));
}

ULONGLONG SHGetFileInfoA(LPCSTR pathIn, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize, UINT flags)
{
    vcl_qt::EnsureApp();
    bool small = (flags & SHGFI_SMALLICON) != 0;
    std::string path = pathIn ? pathIn : "";
    // Clearing the structure leaves fields that were not asked for at zero. One that is too small
    // is treated as absent, so nothing is written to it.
    if (info && infoSize >= sizeof(SHFILEINFOA))
        *info = SHFILEINFOA{};
    else
        info = nullptr;
    // With no path, the system image list can still be asked for; anything else fails with 0.
    if (path.empty()) {
        if (flags & SHGFI_SYSICONINDEX)
            return reinterpret_cast<ULONGLONG>(vcl_qt::SystemImageList(small));
        return 0;
    }
    char drive = DriveRoot(path);
    bool isDir = false;
    bool isLink = false;
    bool exists = false;
    std::string linuxPath;
    if (auto lp = win32::ToLinuxPath(path)) {
        linuxPath = *lp;
        struct stat st {};
        if (::stat(linuxPath.c_str(), &st) == 0) {
            exists = true;
            isDir = S_ISDIR(st.st_mode);
        }
        struct stat lst {};
        // lstat looks at the link itself while stat follows it, so a link to a folder sets both
        // isDir and isLink.
        if (::lstat(linuxPath.c_str(), &lst) == 0)
            isLink = S_ISLNK(lst.st_mode);
    }
    if (!exists) {
        // A missing file is an error unless the caller asks to go by the given attributes, which
        // then decide between file and folder.
        if (!(flags & SHGFI_USEFILEATTRIBUTES))
            return 0;
        isDir = (fileAttributes & 0x10) != 0; // FILE_ATTRIBUTE_DIRECTORY
    }
    QFileInfo fi(QString::fromStdString(linuxPath));
    UINT driveType = drive ? GetDriveTypeA((std::string(1, drive) + ":\\").c_str()) : 0;
    if (info) {
        if (flags & SHGFI_SYSICONINDEX) {
            // The key decides which paths share an icon: drives by type, folders all together,
            // files by MIME type. Two plain text files both give "mime:text/plain" and so the same
            // index.
            QMimeDatabase db;
            QString key;
            std::function<QIcon()> make;
            static auto& provider = *new QFileIconProvider(); // never destroyed, as the icons
            if (drive) {
                key = QStringLiteral("drive:%1").arg(driveType);
                make = [driveType] {
                    return provider.icon(driveType == DRIVE_REMOTE ? QFileIconProvider::Network
                                                                   : QFileIconProvider::Drive);
                };
            } else if (isDir) {
                key = QStringLiteral("folder");
                make = [] { return provider.icon(QFileIconProvider::Folder); };
            } else {
                QMimeType mt = db.mimeTypeForFile(fi);
                key = QStringLiteral("mime:") + mt.name();
                make = [mt, fi] {
                    // Tries the type's own theme icon, then its generic one, and asks the provider
                    // only if the theme has neither.
                    QIcon icon = QIcon::fromTheme(mt.iconName(), QIcon::fromTheme(mt.genericIconName()));
                    return icon.isNull() ? provider.icon(fi) : icon;
                };
            }
            info->iIcon = Images().Index(key, make);
        }
        if (flags & SHGFI_TYPENAME) {
            std::string type;
            if (drive)
                type = DriveLabel(driveType);
            else if (isDir)
                type = "File Folder";
            else
                type = QMimeDatabase().mimeTypeForFile(fi).comment().toStdString();
            Copy(info->szTypeName, sizeof info->szTypeName, type);
        }
        if (flags & SHGFI_DISPLAYNAME) {
            std::string name;
            // A fixed drive C reads "Local Disk (C:)".
            if (drive)
                name = std::string(DriveLabel(driveType)) + " (" + drive + ":)";
            else
                name = win32::EscapeName(fi.fileName().toStdString());
            Copy(info->szDisplayName, sizeof info->szDisplayName, name);
        }
        if (flags & SHGFI_ATTRIBUTES) {
            DWORD a = SFGAO_FILESYSTEM | SFGAO_CANCOPY;
            if (isDir || drive)
                a |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
            else
                a |= SFGAO_STREAM;
            if (!drive)
                a |= SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
            if (isLink)
                a |= SFGAO_LINK;
            // Hidden follows the Unix custom of a leading dot in the name.
            if (!fi.fileName().isEmpty() && fi.fileName().startsWith(u'.'))
                a |= SFGAO_HIDDEN;
            // Asks whether this process may write to the path, not what its mode bits say; a path
            // that does not exist is not marked.
            if (exists && ::access(linuxPath.c_str(), W_OK) != 0)
                a |= SFGAO_READONLY;
            info->dwAttributes = a;
        }
    }
    // With SHGFI_SYSICONINDEX the result is the image list handle that iIcon indexes into;
    // otherwise 1 just means success.
    if (flags & SHGFI_SYSICONINDEX)
        return reinterpret_cast<ULONGLONG>(vcl_qt::SystemImageList(small));
    return 1;
}
