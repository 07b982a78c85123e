#include "platform/win32/processenv.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/paths.h"

namespace {

struct CommandLine {
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> linuxArguments; // as the system gave them
    std::string line;
};

std::mutex mutex;
CommandLine* current = nullptr;

std::string ProgramName()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : win32::ToWindowsPath(exe.string());
}

void Build(CommandLine& cl, const std::vector<std::string>& linuxArgs)
{
    cl.arguments.clear();
    cl.linuxArguments = linuxArgs;
    cl.line = "\"" + cl.program + "\"";
    for (const std::string& arg : linuxArgs) {
        cl.arguments.push_back(arg.empty() ? std::string() : win32::ToWindowsPath(arg));
        cl.line += " \"" + cl.arguments.back() + "\"";
    }
}

CommandLine& Current()
{
    std::lock_guard lock(mutex);
    if (current == nullptr) {
        static CommandLine cl;
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> words;
        // Words end in NUL: "kv\0a\0\0" gives "kv", "a" and an empty word. A last word without its
        // NUL is taken too.
        for (std::size_t start = 0; start < raw.size();) {
            const std::size_t end = raw.find('\0', start);
            words.push_back(raw.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        cl.program = ProgramName();
        if (!words.empty())
            words.erase(words.begin());
        Build(cl, words);
        current = &cl;
    }
    return *current;
}

} // namespace

LPSTR GetCommandLineA()
{
    return Current().line.data();
}

namespace win32 {

const char* ProgramFileName()
{
    return Current().program.c_str();
}

int ArgumentCount()
{
    return static_cast<int>(Current().arguments.size());
}

const char* Argument(int index)
{
    CommandLine& cl = Current();
    if (index < 1 || index > static_cast<int>(cl.arguments.size()))
        return nullptr;
    return cl.arguments[static_cast<std::size_t>(index - 1)].c_str();
}

std::string JoinedArguments()
{
    const CommandLine& cl = Current();
    std::string joined;
    bool any = false;
    for (std::size_t i = 0; i < cl.linuxArguments.size(); ++i) {
        if (i > 0)
            joined += ' ';
        joined += cl.linuxArguments[i];
        any = any || !cl.linuxArguments[i].empty();
    }
    return any ? win32::ToWindowsPath(joined) : std::string();
}

void SetArgumentsForTesting(int argc, const char* const* argv)
{
    // Current takes the same non-recursive mutex, so it must return before the lock below.
    CommandLine& cl = Current();
    std::lock_guard lock(mutex);
    Build(cl, std::vector<std::string>(argv, argv + argc));
}

} // namespace win32
