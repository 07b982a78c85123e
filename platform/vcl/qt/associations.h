// The file associations on the freedesktop desktop (SHChangeNotify, platform/win32/shlobj.h), and
// the program's own icon. The text helpers are here for the layer's tests.
#pragma once

#include <QIcon>

#include <string>
#include <string_view>
#include <vector>

namespace vcl_qt {

// The program's icon, from its resources (:/MAINICON/kavrum.svg and kavrum-<size>.png); null
// when the program has none. The application's windows show it.
QIcon ProgramIcon();

// The desktop entry that opens the associated files: its id and the mark that Kavrum made it.
inline constexpr const char* kOpenEntryId = "kavrum-open.desktop";

// One argument of a desktop entry's Exec value, written by the Desktop Entry rules: quoted when it
// holds a reserved character (with \ " ` $ escaped inside the quotes), % doubled, and then escaped
// as a string value (\ as \\, a line break as \n, a tab as \t, a carriage return as \r). (GLib
// looks for the program before it undoubles %, so it refuses a program whose path holds one.)
std::string DesktopExecArgument(std::string_view argument);

// mimeapps.list with, in [Default Applications], the line "type=entry;" for each of types (a line
// of another value for that type is replaced, a missing one added at the end of the section, or a
// new section at the end of the file), and no other line whose value is exactly "entry;" or
// "entry"; a section that this leaves without entries goes too. Every other line stays as it was,
// byte for byte.
std::string WithDefaultApplications(std::string_view mimeapps, const std::vector<std::string>& types,
                                    std::string_view entry);

// Projects the hive's associations now (what SHChangeNotify(SHCNE_ASSOCCHANGED) does).
void ProjectAssociations();

} // namespace vcl_qt
