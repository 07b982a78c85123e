// Real locales for tests, compiled with localedef into a private folder and selected through
// LOCPATH, so that a test does not depend on the locales installed on the machine.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace kvtest {

class CompiledLocales {
public:
    CompiledLocales()
    {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() /
               ("kv-locales-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
        ::setenv("LOCPATH", dir_.c_str(), 1);
    }
    ~CompiledLocales()
    {
        std::setlocale(LC_NUMERIC, "C");
        ::unsetenv("LOCPATH");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    CompiledLocales(const CompiledLocales&) = delete;
    CompiledLocales& operator=(const CompiledLocales&) = delete;

    // Compiles the locale source ("en_US") with the character map ("UTF-8") and selects it for
    // LC_NUMERIC; false when this machine cannot build it.
    bool Use(const std::string& source, const std::string& charmap)
    {
        const std::string name = source + "." + charmap;
        const std::string cmd =
            "localedef -i " + source + " -f " + charmap + " '" + (dir_ / name).string() + "' >/dev/null 2>&1";
        [[maybe_unused]] const int rc = std::system(cmd.c_str()); // warnings give a non-zero code
        return std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
    }

private:
    std::filesystem::path dir_;
};

} // namespace kvtest
