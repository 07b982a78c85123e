// Pieces of the command lines that start the test children: names in Windows form, quoted, and
// kvchild itself. Shared by the fixtures that start children through CreateProcessA and through
// the main window's jobs.
#pragma once

#include <filesystem>
#include <string>

#include "platform/win32/paths.h"

namespace kvtest {

inline std::string Win(const std::filesystem::path& p)
{
    return win32::ToWindowsPath(p.string());
}
inline std::string Quote(const std::string& s)
{
    return "\"" + s + "\"";
}
// A Linux path as an argument for kvchild, which takes Linux paths.
inline std::string Arg(const std::filesystem::path& p)
{
    return Quote(p.string());
}
// kvchild, quoted, in Windows form.
inline std::string ChildProgram()
{
    return Quote(Win(std::filesystem::path(win32::ProgramDir()) / "kvchild"));
}

} // namespace kvtest
