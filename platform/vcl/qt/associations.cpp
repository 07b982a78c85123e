// The hive's file associations projected onto the freedesktop desktop (see platform/win32/shlobj.h)
// and the program's own icon.
#include "platform/vcl/qt/associations.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/win32/cmdline.h"
#include "platform/win32/hive.h"
#include "platform/win32/pathparts.h"
#include "platform/win32/paths.h"
#include "platform/win32/shlobj.h"

namespace fs = std::filesystem;

namespace vcl_qt {

namespace {

constexpr const char* kIconName = "kavrum";
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The marks Kavrum leaves in the files it makes; a file without one is not Kavrum's.
constexpr const char* kPackageMark = "<!-- Made by Kavrum from its file associations; Kavrum rewrites and "
                                     "removes this file. -->";
constexpr const char* kEntryMark = "X-Kavrum-Made-By=Kavrum";

// One association of the hive: a file type and the extensions that name it.
struct FileType {
    std::string mimeType;
    std::string comment;
    std::vector<std::string> globs;
};

std::optional<std::string> ReadFile(const fs::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::optional<std::string> Resource(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The file a path names once its symlinks are followed (the path itself when it is none).
fs::path ThroughLinks(fs::path path)
{
    std::error_code ec;
    for (int depth = 0; depth < 40 && fs::is_symlink(fs::symlink_status(path, ec)); ++depth) {
        const fs::path target = fs::read_symlink(path, ec);
        if (ec)
            break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// Writes content over the file (through its symlinks) unless it holds that content already: to a
// new file beside it, renamed into place, with the old file's permissions. True when it changed.
bool WriteIfChanged(const fs::path& name, const std::string& content)
{
    const fs::path path = ThroughLinks(name);
    if (ReadFile(path) == content)
        return false;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    std::string fresh = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(fresh.data());
    if (fd < 0)
        return false;
    bool written = ::fchmod(fd, mode) == 0;
    for (std::size_t done = 0; written && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(fresh.c_str(), path.c_str()) != 0) {
        ::unlink(fresh.c_str());
        return false;
    }
    return true;
}

// Removes the file when check says it is ours; true when it went.
bool RemoveIfOurs(const fs::path& path, const std::function<bool(const std::string&)>& ours)
{
    const auto content = ReadFile(path);
    if (!content || !ours(*content))
        return false;
    std::error_code ec;
    return fs::remove(path, ec);
}

bool SameFile(const std::string& linuxPath, const fs::path& other)
{
    std::error_code ec;
    return fs::equivalent(linuxPath, other, ec);
}

// The type's name as the tail of a MIME type: lower case, anything but letters, digits, '+', '.'
// and '-' turned into '-'.
std::string MimeTail(std::string_view typeName)
{
    std::string tail;
    for (char c : typeName) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) && u < 0x80)
            tail += win32::AsciiLower(c);
        else
            tail += (c == '+' || c == '.' || c == '-') ? c : '-';
    }
    return tail;
}

std::string XmlText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The string value of a key's default value, when it has one.
std::optional<std::string> DefaultString(const win32::hive::Key* key)
{
    if (key == nullptr)
        return std::nullopt;
    const win32::hive::Value* value = key->GetValue("");
    if (value == nullptr || (value->type != REG_SZ && value->type != REG_EXPAND_SZ))
        return std::nullopt;
    return value->data;
}

// The hive's associations whose open command runs this program, by MIME type.
std::map<std::string, FileType> ProgramsFileTypes(const fs::path& self)
{
    std::map<std::string, FileType> types;
    win32::hive::UserHive().Read([&](const win32::hive::Tree& tree) -> DWORD {
        const win32::hive::Key* classes = tree.Find("HKEY_CLASSES_ROOT");
        if (classes == nullptr)
            return ERROR_SUCCESS;
        for (const win32::hive::Key& extension : classes->Subkeys()) {
            const std::string& name = extension.Name();
            const auto typeName = DefaultString(&extension);
            if (name.size() < 2 || name[0] != '.' || !typeName || typeName->empty() ||
                !win32::hive::ValidKeyName(*typeName))
                continue;
            const win32::hive::Key* type = classes->Find(*typeName);
            const auto command =
                DefaultString(type == nullptr ? nullptr : type->Find("Shell\\open\\command"));
            if (!command)
                continue;
            const std::vector<std::string> words = win32::SplitArguments(*command);
            const auto program = words.empty() ? std::nullopt : win32::ToLinuxPath(words.front());
            if (!program || !SameFile(*program, self))
                continue;
            FileType& projected = types["application/x-" + MimeTail(*typeName)];
            projected.mimeType = "application/x-" + MimeTail(*typeName);
            projected.comment = DefaultString(type).value_or(*typeName);
            if (projected.comment.empty())
                projected.comment = *typeName;
            projected.globs.push_back("*" + win32::UnescapeName(name));
        }
        return ERROR_SUCCESS;
    });
    return types;
}

std::string Package(const std::map<std::string, FileType>& types)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += kPackageMark;
    xml += "\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const auto& [mimeType, type] : types) {
        xml += "  <mime-type type=\"" + XmlText(mimeType) + "\">\n";
        xml += "    <comment>" + XmlText(type.comment) + "</comment>\n";
        xml += std::string("    <icon name=\"") + kIconName + "\"/>\n";
        for (const std::string& glob : type.globs)
            xml += "    <glob pattern=\"" + XmlText(glob) + "\"/>\n";
        xml += "  </mime-type>\n";
    }
    xml += "</mime-info>\n";
    return xml;
}

std::string OpenEntry(const fs::path& self, const std::map<std::string, FileType>& types)
{
    std::string entry = "[Desktop Entry]\nType=Application\nName=Kavrum\nGenericName=Archiver\n"
                        "Comment=Open archives with Kavrum\n";
    entry += "Exec=" + DesktopExecArgument(self.string()) + " %f\n";
    entry += std::string("Icon=") + kIconName + "\nTerminal=false\nNoDisplay=true\nMimeType=";
    for (const auto& [mimeType, type] : types)
        entry += mimeType + ";";
    entry += "\n";
    entry += kEntryMark;
    entry += "\n";
    return entry;
}

bool IsOurPackage(const std::string& text)
{
    return text.find(kPackageMark) != std::string::npos;
}

bool IsOurEntry(const std::string& text)
{
    return text.find(std::string("\n") + kEntryMark + "\n") != std::string::npos;
}

// A file of ours may be written where none is or where ours is.
bool MayWrite(const fs::path& path, bool (*ours)(const std::string&))
{
    const auto content = ReadFile(ThroughLinks(path));
    return !content || ours(*content);
}

fs::path IconFile(const fs::path& icons, int size)
{
    return icons / (std::to_string(size) + "x" + std::to_string(size)) / "apps" /
           (std::string(kIconName) + ".png");
}

// The program's icon in each size of its resources and where it goes, SVG included.
std::vector<std::pair<fs::path, std::string>> IconFiles(const fs::path& icons)
{
    std::vector<std::pair<fs::path, std::string>> files;
    for (int size : kIconSizes)
        if (auto png = Resource(QStringLiteral(":/MAINICON/kavrum-%1.png").arg(size)))
            files.emplace_back(IconFile(icons, size), std::move(*png));
    if (auto svg = Resource(QStringLiteral(":/MAINICON/kavrum.svg")))
        files.emplace_back(icons / "scalable" / "apps" / (std::string(kIconName) + ".svg"), std::move(*svg));
    return files;
}

void UpdateMimeDatabase(const fs::path& mime)
{
    // By argument vector, no shell; a desktop without shared-mime-info keeps its database.
    QProcess::execute(QStringLiteral("update-mime-database"), {QString::fromStdString(mime.string())});
}

} // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    if (QFile::exists(QStringLiteral(":/MAINICON/kavrum.svg")))
        icon.addFile(QStringLiteral(":/MAINICON/kavrum.svg"));
    for (int size : kIconSizes) {
        const QString png = QStringLiteral(":/MAINICON/kavrum-%1.png").arg(size);
        if (QFile::exists(png))
            icon.addFile(png, QSize(size, size));
    }
    return icon;
}

std::string DesktopExecArgument(std::string_view argument)
{
    const std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    if (argument.empty() || argument.find_first_of(reserved) != std::string_view::npos) {
        quoted = "\"";
        for (char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        quoted += "\"";
    } else {
        quoted = argument;
    }
    std::string value;
    for (char c : quoted) {
        switch (c) {
        case '%':
            value += "%%";
            break;
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
        }
    }
    return value;
}

namespace {

struct Line {
    std::string text; // with its line break, if it has one
    std::string_view Body() const
    {
        std::string_view body = text;
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
            body.remove_suffix(1);
        return body;
    }
};

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool IsGroupHeader(std::string_view body)
{
    const std::string_view t = Trimmed(body);
    return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

// A [Default Applications] section that removing our lines left without entries goes as well,
// with the blank line that separated it from what came before when it ends the file, as it was
// when the section was added for us.
void DropEmptySection(std::vector<Line>& out, std::size_t header)
{
    std::size_t end = header + 1;
    while (end < out.size() && !IsGroupHeader(out[end].Body())) {
        if (!Trimmed(out[end].Body()).empty())
            return;
        ++end;
    }
    const bool last = end == out.size();
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(header),
              out.begin() + static_cast<std::ptrdiff_t>(end));
    if (last && header > 0 && Trimmed(out[header - 1].Body()).empty())
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(header - 1));
}

} // namespace

std::string WithDefaultApplications(std::string_view mimeapps, const std::vector<std::string>& types,
                                    std::string_view entry)
{
    std::vector<Line> lines;
    for (std::size_t at = 0; at < mimeapps.size();) {
        const std::size_t end = mimeapps.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? mimeapps.size() : end + 1;
        lines.push_back(Line{std::string(mimeapps.substr(at, next - at))});
        at = next;
    }
    const std::string ours = std::string(entry) + ";";
    std::vector<bool> placed(types.size(), false);
    std::vector<Line> out;
    bool inDefaults = false;
    std::optional<std::size_t> sectionEnd; // where the first [Default Applications] ends in out
    std::size_t currentHeader = 0;
    std::optional<std::size_t> removedFrom; // the header of the section a line of ours left
    for (const Line& line : lines) {
        const std::string_view body = line.Body();
        if (IsGroupHeader(body)) {
            if (inDefaults && !sectionEnd)
                sectionEnd = out.size();
            inDefaults = Trimmed(body) == "[Default Applications]";
            currentHeader = out.size();
            out.push_back(line);
            continue;
        }
        const std::size_t equals = body.find('=');
        if (!inDefaults || equals == std::string_view::npos || Trimmed(body).starts_with('#')) {
            out.push_back(line);
            continue;
        }
        const std::string_view key = Trimmed(body.substr(0, equals));
        const std::string_view value = Trimmed(body.substr(equals + 1));
        std::size_t wanted = types.size();
        for (std::size_t i = 0; i < types.size(); ++i)
            if (key == types[i] && !placed[i])
                wanted = i;
        if (wanted < types.size()) {
            placed[wanted] = true;
            if (value == ours)
                out.push_back(line);
            else
                out.push_back(Line{types[wanted] + "=" + ours + line.text.substr(body.size())});
        } else if (value != ours && value != entry) {
            out.push_back(line);
        } else if (!removedFrom) {
            removedFrom = currentHeader;
        }
    }
    if (inDefaults && !sectionEnd)
        sectionEnd = out.size();
    if (removedFrom && types.empty())
        DropEmptySection(out, *removedFrom);
    std::string added;
    for (std::size_t i = 0; i < types.size(); ++i)
        if (!placed[i])
            added += types[i] + "=" + ours + "\n";
    if (!added.empty()) {
        if (sectionEnd) {
            // After the section's last line that is not blank.
            std::size_t at = *sectionEnd;
            while (at > 0 && Trimmed(out[at - 1].Body()).empty() && !IsGroupHeader(out[at - 1].Body()))
                --at;
            if (at > 0 && !out[at - 1].text.ends_with('\n'))
                out[at - 1].text += "\n";
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), Line{added});
        } else {
            std::string head;
            if (!out.empty() && !out.back().text.ends_with('\n'))
                head = "\n";
            if (!out.empty())
                head += "\n";
            out.push_back(Line{head + "[Default Applications]\n" + added});
        }
    }
    std::string result;
    for (const Line& line : out)
        result += line.text;
    return result;
}

void ProjectAssociations()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return;
    fs::path data, config;
    try {
        data = win32::XdgDataHome();
        config = win32::XdgConfigHome();
    } catch (const std::exception&) {
        return; // no home folder: no desktop to tell
    }
    const std::map<std::string, FileType> types = ProgramsFileTypes(self);
    const fs::path package = data / "mime" / "packages" / "kavrum.xml";
    const fs::path entry = data / "applications" / kOpenEntryId;
    const fs::path icons = data / "icons" / "hicolor";
    const fs::path mimeapps = config / "mimeapps.list";

    std::vector<std::string> defaults;
    if (types.empty()) {
        if (RemoveIfOurs(package, IsOurPackage))
            UpdateMimeDatabase(data / "mime");
        RemoveIfOurs(entry, IsOurEntry);
        for (const auto& [path, content] : IconFiles(icons))
            RemoveIfOurs(path, [&content = content](const std::string& text) { return text == content; });
    } else {
        if (MayWrite(package, IsOurPackage) && WriteIfChanged(package, Package(types)))
            UpdateMimeDatabase(data / "mime");
        for (const auto& [path, content] : IconFiles(icons))
            WriteIfChanged(path, content);
        // Only an entry of ours may become the default: a file of that name that is not ours stays.
        if (MayWrite(entry, IsOurEntry)) {
            WriteIfChanged(entry, OpenEntry(self, types));
            for (const auto& [mimeType, type] : types)
                defaults.push_back(mimeType);
        }
    }
    const std::optional<std::string> current = ReadFile(ThroughLinks(mimeapps));
    const std::string changed = WithDefaultApplications(current.value_or(""), defaults, kOpenEntryId);
    if (changed == current.value_or(""))
        return;
    std::error_code gone;
    if (changed.empty() && !fs::is_symlink(fs::symlink_status(mimeapps, gone)))
        fs::remove(mimeapps, gone); // nothing left but what the association made
    else
        WriteIfChanged(mimeapps, changed);
}

} // namespace vcl_qt

void SHChangeNotify(LONG wEventId, UINT uFlags, const void* dwItem1, const void* dwItem2)
{
    if ((wEventId & SHCNE_ASSOCCHANGED) != 0)
        vcl_qt::ProjectAssociations();
}
