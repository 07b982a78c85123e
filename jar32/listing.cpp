#include <algorithm>
#include <map>

#include "jar32/exitcodes.h"
#include "jar32/internal.h"
#include "platform/win32/paths.h"

namespace jar32 {

namespace fs = win32::jarfs;

namespace {

// The three lines that open every listing; none of them names the archive, so no name can be
// taken for the stop line the front end looks for.
void Banner(std::string& out)
{
    out += "JAR32 1.00  Kavrum archiver for .j archives\n";
    out += "************************************************************\n";
    out += "*** Copyright (c) the Kavrum project\n";
    out += "\n";
}

std::string SizeColumn(std::uint64_t size)
{
    // Ten digits are all the column holds.
    std::string digits = size > 9999999999ull ? std::string("9999999999") : std::to_string(size);
    return std::string(10 - digits.size(), ' ') + digits;
}

// Names from the archive as the listing shows them. Names jar32 stores never hold a control
// character or a quote (they travel escaped), so this changes nothing for them; a crafted name
// cannot break a line or a folder line of the listing.
std::string Shown(const std::string& name)
{
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = name.find('\\', start);
        out += win32::EscapeName(
            name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return out;
        out += '\\';
        start = slash + 1;
    }
}

} // namespace

int List(const Options& options, Console& console)
{
    std::string path = ArchiveLinuxPath(options.archive);
    auto archive = Archive::Open(path, options.archive);
    const format::Header& header = archive->Header();
    // Asked for (-g?) only when the archive has a password at all.
    std::optional<std::string> password =
        header.Protected() ? ResolvePassword(options, console) : std::nullopt;
    std::string out;
    Banner(out);
    if (header.Hidden() && !password) {
        out += "PROTECTED, HIDDEN\n";
        out += "The contents are hidden: give the password to see them\n";
        console.Out(out);
        return Success;
    }
    // The directory of an archive that is protected but not hidden is open; a password given
    // anyway is still proved, so a wrong one is reported here rather than at the next extract.
    if (password)
        archive->Unlock(password);
    if (header.Hidden())
        out += "PROTECTED, HIDDEN\n";
    else if (header.Protected())
        out += "PROTECTED\n";
    out += "Analyzing archive contents\n\n";

    const auto& members = archive->Dir().members;
    Selection selection(options.names, options.excludes);
    // Blocks by folder, each in the order its members lie in the archive.
    std::vector<std::string> folders;
    std::map<std::string, std::vector<std::size_t>> byFolder;
    std::uint64_t files = 0, bytes = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const format::Member& m = members[i];
        if (m.kind != format::Kind::File || (!options.names.empty() && !selection.Picks(m)))
            continue;
        std::string folder = ListingFolder(Shown(m.name));
        auto [it, fresh] = byFolder.try_emplace(folder);
        if (fresh)
            folders.push_back(folder);
        it->second.push_back(i);
        ++files;
        bytes += m.size;
    }
    // The root first; otherwise a folder whose name cannot be misread on the first folder line.
    auto first = std::find(folders.begin(), folders.end(), "\\");
    if (first == folders.end())
        first = std::find_if(folders.begin(), folders.end(),
                             [](const std::string& f) { return f.find(" directory") == std::string::npos; });
    if (first != folders.end())
        std::rotate(folders.begin(), first, first + 1);

    out.reserve(out.size() + files * 72);
    bool firstBlock = true;
    for (const std::string& folder : folders) {
        if (folder == "\\")
            out += "Root directory\n";
        else
            out += "\"" + folder + "\" directory\n";
        if (firstBlock) {
            out += "      Size  Attr   Modified             Name\n";
            out += "----------  ----   -------------------  ------------------------------\n";
            firstBlock = false;
        }
        for (std::size_t i : byFolder[folder]) {
            const format::Member& m = members[i];
            out += SizeColumn(m.size);
            out += "  ";
            out += format::AttributeLetters(m.attributes);
            out += "   ";
            out += fs::LocalTimeText(m.mtimeNs);
            out += "  ";
            out += LeafName(Shown(m.name));
            out += '\n';
        }
        out += '\n';
    }
    std::uint64_t packed = archive->PackedBytes();
    std::uint64_t ratio = bytes == 0 ? 0 : (packed * 100 + bytes / 2) / bytes;
    out += "Total files: " + std::to_string(files) + "\n";
    out += "Total bytes: " + std::to_string(bytes) + "\n";
    out += "Ratio (packed/full) = " + std::to_string(ratio) + "%\n";
    console.Out(out);
    return Success;
}

} // namespace jar32
