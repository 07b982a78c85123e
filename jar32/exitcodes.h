// jar32's exit codes, which the front end reads. Never report a failure with a code the front end
// counts as success (0, 1, 4, 12, 14 and above except 100).
#pragma once

namespace jar32 {

enum ExitCode : int {
    Success = 0,
    Warning = 1, // done, with something worth a look (a file skipped on the user's "no")
    FatalError = 2,
    CrcError = 3,   // a member's data did not match its checksum, or a wrong password
    WriteError = 5, // disk full or write error
    CannotOpen = 6, // archive missing, not a regular file, or unreadable
    BadParameters = 7,
    OutOfMemory = 8,
    NotJarArchive = 9,
    InternalError = 10,
    Interrupted = 11, // Ctrl-C
    Terminated = 13,
};

} // namespace jar32
