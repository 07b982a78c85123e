// What the desktop itself answers about a file association: the tools of GLib's gio, run with the
// test's own XDG folders. Each helper says when its tool is not on this machine.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace kvtest {

inline bool HaveTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (std::size_t at = 0; at <= rest.size();) {
        const std::size_t colon = rest.find(':', at);
        const std::string folder =
            rest.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (colon == std::string::npos)
            break;
        at = colon + 1;
    }
    return false;
}

// A word for the shell: in single quotes, each ' written as '\''.
inline std::string ShellWord(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// What the command writes to standard output (standard error is dropped).
inline std::string Output(const std::vector<std::string>& argv)
{
    std::string command = "LC_ALL=C ";
    for (const std::string& word : argv)
        command += ShellWord(word) + " ";
    command += "2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The content type gio gives the file (its name decides for a ".j" file with some content).
inline std::string GioContentType(const std::filesystem::path& file)
{
    const std::string out = Output({"gio", "info", "-a", "standard::content-type", file.string()});
    const std::string key = "standard::content-type: ";
    const std::size_t at = out.find(key);
    if (at == std::string::npos)
        return "";
    const std::size_t end = out.find('\n', at);
    return out.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

// The id of the desktop entry gio opens the file with by default; "" when there is none.
inline std::string GioDefaultApplication(const std::filesystem::path& file)
{
    const std::string type = GioContentType(file);
    if (type.empty())
        return "";
    const std::string out = Output({"gio", "mime", type});
    const std::size_t colon = out.find(": ");
    if (out.rfind("Default application", 0) != 0 || colon == std::string::npos)
        return "";
    const std::size_t end = out.find('\n', colon);
    return out.substr(colon + 2, end == std::string::npos ? std::string::npos : end - colon - 2);
}

} // namespace kvtest
