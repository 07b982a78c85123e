/*
 * Sends one command to List, Extract or Change and turns what they throw into a message and an
 * exit code. Code further down can therefore just throw, and the mapping from failure to code
 * stays in one place.
 */
#include "jar32/engine.h"

#include <new>

#include "jar32/exitcodes.h"
#include "jar32/internal.h"

namespace jar32 {

namespace fs = win32::jarfs;

int Run(const Options& options, Console& console)
{
    try {
        switch (options.command) {
        case Command::List:
            return List(options, console);
        case Command::Extract:
        case Command::ExtractFlat:
        case Command::Test:
            return Extract(options, console);
        case Command::Add:
        case Command::Freshen:
        case Command::Move:
        case Command::Update:
        case Command::Delete:
            return Change(options, console);
        }
        // Reached only when command holds a value outside the cases above.
        console.Error("Unknown command");
        return BadParameters;
    } catch (const Failure& f) {
        console.Error(f.what());
        return f.code;
    } catch (const fs::IoError& e) {
        console.Error(e.what());
        // A full disk gets its own code; other I/O errors count as fatal.
        return e.DiskFull() ? WriteError : FatalError;
    } catch (const format::FormatError& e) {
        console.Error(options.archive + ": the archive is damaged: " + e.what());
        return FatalError;
    } catch (const crypto::WrongKey& e) {
        console.Error(options.archive + ": " + e.what());
        return CrcError;
    } catch (const std::bad_alloc&) {
        console.Error("Not enough memory");
        return OutOfMemory;
    } catch (const std::exception& e) {
        // This handler has to stay last: WrongKey and bad_alloc derive from std::exception and
        // would otherwise end here as internal errors.
        console.Error(std::string("Internal error: ") + e.what());
        return InternalError;
    }
}

} // namespace jar32
