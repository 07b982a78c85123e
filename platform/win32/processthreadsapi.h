// Win32 processes on POSIX: CreateProcessA, waiting, exit codes.
//
// A program is named and its arguments are written by the Windows command-line rules; the program
// is mapped to Linux and started with posix_spawn and an argument vector, never through a shell.
// Each argument reaches the child as Windows text, unchanged: our children map paths themselves.
// Process and thread handles are kernel objects closed with CloseHandle; closing one never kills
// the child, and a child whose handles are all closed is still reaped when it ends.
//
// What Linux cannot do as Windows did:
// - A Linux child gets an argument vector, not a command line, so the line is split here by the C
//   runtime's rules. argv[0] is the program's name as found: for an unquoted name with blanks that
//   is the whole name, where a Windows child's runtime would have cut it at the first blank.
// - Only the three standard handles reach a child; no other descriptor does, inheritable or not.
// - HIGH_PRIORITY_CLASS lowers the nice value by 5 just after the start, where that is permitted.
// - DETACHED_PROCESS is a new session without a controlling terminal.
// - CREATE_NEW_CONSOLE opens a terminal window when there is a display and a terminal emulator
//   (console.h); otherwise, and when standard handles are given, the child shares our terminal.
// - The child starts with default signal handling and an empty signal mask.
#pragma once

#include "platform/win32/wintypes.h"

using LPBYTE = BYTE*;

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle; // the new console's window title (CREATE_NEW_CONSOLE)
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput; // used with STARTF_USESTDHANDLES
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId; // the Linux pid
    DWORD dwThreadId;  // the pid as well: the child's first thread
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// STARTUPINFOA::dwFlags
constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;

// dwCreationFlags
constexpr DWORD DETACHED_PROCESS = 0x00000008;   // own session, no controlling terminal
constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010; // a new terminal window when a display has one
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x00000080; // a lower nice value where permitted

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;

// What GetExitCodeProcess reports for a child ended by a signal: SIGINT counts as Ctrl-C, every
// other signal as an operation terminated from outside (the archiver's own codes for both).
constexpr DWORD EXIT_CODE_INTERRUPTED = 11;
constexpr DWORD EXIT_CODE_TERMINATED = 13;

// lpApplicationName: NULL (the program is the command line's first name) or the program itself.
// lpCommandLine: the program (quoted, or unquoted and then searched prefix by prefix at each
// blank) and its arguments. lpEnvironment: NULL for ours, else a block of "NAME=value\0" strings
// ending in an empty one. lpCurrentDirectory: a Windows-form folder, NULL for ours.
// A program ending in ".bat" runs through the command interpreter: "cmd.exe /c NAME".
// Returns FALSE with GetLastError set when the program cannot be started.
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);

// Waits for a process (or its thread handle) to end: WAIT_OBJECT_0 when it has, WAIT_TIMEOUT when
// dwMilliseconds passed first (INFINITE: no limit), WAIT_FAILED with ERROR_INVALID_HANDLE for a
// handle that is not a process or thread.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// STILL_ACTIVE while the process runs, then its exit status (or the signal's code, see above).
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
