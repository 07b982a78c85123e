// jar32: reads the command line (jar32 @ARGSFILE, or the words typed at a terminal), runs the
// engine and turns every outcome into one of the exit codes that the front end reads.
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "jar32/args.h"
#include "jar32/engine.h"
#include "jar32/exitcodes.h"
#include "jar32/interrupt.h"
#include "jar32/terminal.h"

namespace {

// The codes the program may end with. Anything else from the engine would read as success to
// the front end (it counts every code outside its failure list as success), so it becomes an
// internal error.
bool KnownCode(int code)
{
    switch (code) {
    case jar32::Success:
    case jar32::Warning:
    case jar32::FatalError:
    case jar32::CrcError:
    case jar32::WriteError:
    case jar32::CannotOpen:
    case jar32::BadParameters:
    case jar32::OutOfMemory:
    case jar32::NotJarArchive:
    case jar32::InternalError:
    case jar32::Interrupted:
    case jar32::Terminated:
        return true;
    default:
        return false;
    }
}

int RunCommandLine(const std::vector<std::string>& args, jar32::Terminal& terminal)
{
    jar32::Options options = jar32::ReadCommandLine(args, jar32::ReadDiskFile);
    terminal.SetAssumeYes(options.assumeYes);
    // Adding asks for the password first; the other commands ask only for an archive that has one.
    const bool adding = options.command == jar32::Command::Add ||
                        options.command == jar32::Command::Freshen ||
                        options.command == jar32::Command::Move || options.command == jar32::Command::Update;
    if (adding && options.password && *options.password == "?") {
        std::string typed = terminal.AskPassword("Password: ");
        if (typed.empty()) {
            // Never carry on without the password that was asked for: an add would store the
            // files unsealed.
            throw jar32::ArgsError("No password entered.");
        }
        options.password = std::move(typed);
    }
    if (jar32::InterruptRequested()) {
        return jar32::InterruptExitCode();
    }
    const int code = jar32::Run(options, terminal);
    if (!KnownCode(code)) {
        terminal.Error("Internal error: the archiver ended with the unknown code " + std::to_string(code) +
                       ".");
        return jar32::InternalError;
    }
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    jar32::InstallInterruptHandler();
    jar32::Terminal terminal;
    int code = jar32::InternalError;
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        code = RunCommandLine(args, terminal);
    } catch (const jar32::ArgsError& error) {
        terminal.Error(error.what());
        code = error.code();
    } catch (const std::bad_alloc&) {
        terminal.Error("Not enough memory.");
        code = jar32::OutOfMemory;
    } catch (const std::exception& error) {
        terminal.Error(std::string("Internal error: ") + error.what());
        code = jar32::InternalError;
    } catch (...) {
        terminal.Error("Internal error.");
        code = jar32::InternalError;
    }
    if (jar32::InterruptRequested()) {
        // The engine has stopped and cleaned up; the request decides the code.
        code = jar32::InterruptExitCode();
        terminal.Error(code == jar32::Interrupted ? "Interrupted by Ctrl-C." : "Terminated.");
    }
    if (!terminal.Flush() && (code == jar32::Success || code == jar32::Warning)) {
        // The output (a listing the front end reads) was not all written. A change whose new
        // archive is in place still reports what it did: 5 would say the old one was kept.
        terminal.Error("Error writing to standard output.");
        if (!jar32::InterruptsHeld())
            code = jar32::WriteError;
    }
    return code;
}
