// Windows-form paths on a Linux file system.
//
// Inside Kavrum every path is in Windows form ("C:\windows\temp\kvr1A.TMP", "Z:\home\ann\a.j").
// This header is the one boundary where such a path becomes a Linux path and back. Drives are the
// symlinks in $KAVRUM_PREFIX/dosdevices ("c:" -> ../drive_c, "z:" -> /); a user maps another drive
// by adding a link there. Characters a Windows name cannot hold (\ : * ? " < > | and control bytes)
// travel inside Kavrum as the private-use characters U+F000 + byte, so no Linux name can smuggle a
// quote, wildcard or separator into an argument or list line. So does every byte of a Linux name
// that is not part of well-formed UTF-8 (U+F080 to U+F0FF): such a name stays text that every edit
// and list shows and hands back unchanged. A Linux name that itself holds one of these private-use
// characters comes back as the byte it stands for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// The per-user prefix folder (a Linux path without trailing '/'): $KAVRUM_PREFIX, else
// $XDG_DATA_HOME/kavrum, else ~/.local/share/kavrum. Created (mode 0700) with its default layout on
// first use: dosdevices/{c:,z:}, drive_c/windows/{temp,system32}, drive_c/jar, and the links
// "C:\windows\system32\cmd.exe" and "C:\jar\jar32.exe" to the programs installed beside the running
// binary. Throws std::runtime_error when the prefix cannot be made.
const std::string& PrefixDir();

// The user's XDG base folders as absolute Linux paths: $XDG_DATA_HOME, else ~/.local/share, and
// $XDG_CONFIG_HOME, else ~/.config (a relative value is ignored, as the XDG rules ask). Read anew at
// every call. Throw std::runtime_error when there is no home folder to fall back on.
std::string XdgDataHome();
std::string XdgConfigHome();

// Forgets the cached prefix and drive table, so the next call reads the environment again.
// For tests that point KAVRUM_PREFIX at a fresh folder.
void ResetPrefix();

// The folder holding the running binary and its companion programs (jar32, kvcmd).
std::string ProgramDir();

// One drive of the table: its letter ('a' to 'z') and the Linux folder its link in dosdevices/ names
// (absolute, lexically normalised, without trailing '/' except for "/").
struct DriveMapping {
    char letter;
    std::string target;
};
// The drive table in letter order. Re-read whenever dosdevices/ changes.
std::vector<DriveMapping> DriveTable();
// The target of one drive (letter in either case), or nullopt when it is not mapped.
std::optional<std::string> DriveTarget(char letter);

// Windows form -> Linux path. Accepts "X:\a\b", "X:a" (relative to the current folder when X is
// the current drive, else to X's root), "\a" (root of the current drive), "a\b" and "" (relative
// to the current folder), with '\' or '/' as separators; "." and ".." are resolved lexically.
// Drive letters are case-insensitive. Escaped characters go back to their bytes. ".." stops at the
// drive's root, as on Windows. Returns nullopt for an unknown drive, a UNC or device-namespace name
// ("\\server\share", "\\?\C:\x"), a device name as the last component (CON, PRN, AUX, NUL,
// COM1-9, LPT1-9, CONIN$, CONOUT$, any case, without extension), a character no Windows name can hold
// (" < > | ':' after the drive, control bytes), and a relative name when the current folder is gone.
// '*' and '?' pass through unchanged.
std::optional<std::string> ToLinuxPath(std::string_view windowsPath);

// Linux path (absolute, or relative to the process's current folder) -> Windows form, under the
// drive whose target is the longest prefix of the path (lowest letter on a tie); a drive root comes
// back as "X:\", the letter upper case. The path is normalised lexically first. A path under no
// drive comes back as "\\?\unix\..." (which ToLinuxPath refuses like any such name).
std::string ToWindowsPath(std::string_view linuxPath);

// A folder or file name as the user typed it into an edit of the program, in Windows form. Blanks
// and tabs around the text are dropped, then one pair of double quotes around the whole text
// (names copied from a shell or a file manager often carry them; blanks inside them stay). A Linux path,
// absolute ("/home/ann/out") or from the home folder ("~",
// "~/out", $HOME), is mapped through the drive table as ToWindowsPath does, so "/tmp/out" is
// "Z:\tmp\out" and never "\tmp\out" on the current drive; "//x" counts as "/x", as on Linux. Any
// other text is already in Windows form and stays as it is, a relative name included. Every edit
// that takes a folder or file name hands its text through this before using it.
std::string FromTypedPath(std::string_view typed);

// A Windows-form name made absolute against the process's current folder: "out" and ".\out"
// below it, "\out" on the current drive's root, "X:out" below the current folder when X is the
// current drive and else below X's root; "." and ".." of the relative part are resolved lexically,
// ".." stopping at the drive's root, and no separator is left at the end except at a root. Names
// that are absolute already ("X:\..."), network names ("\\server\share") and the empty text come
// back unchanged, and so does every name while the current folder is gone.
std::string AbsolutePath(std::string_view windowsPath);

// One name, without separators: Linux bytes -> Windows form (escaping) and back. Only the escapes
// of the characters and bytes above are turned back, so an escaped '/' or NUL can never appear.
std::string EscapeName(std::string_view linuxName);
std::string UnescapeName(std::string_view windowsName);

// The process's current folder in Windows form, without a trailing '\' except at a drive root;
// empty when the folder no longer exists.
std::string CurrentDirectory();
// Makes a Windows-form folder the process's current folder; false when it is missing or not a
// folder (errno tells why).
bool SetCurrentDirectory(std::string_view windowsPath);

// DOS wildcard match, case-insensitive as on Windows: '*' any run, '?' one character (UTF-8
// aware); "*.*" also matches names without a dot, and a trailing ".*" likewise matches none.
bool WildcardMatch(std::string_view pattern, std::string_view name);
// The form of a name that WildcardMatch compares: two names without '*' or '?' match each other
// exactly when their keys are equal, so plain names can be looked up in a set.
std::string WildcardKey(std::string_view name);

} // namespace win32
