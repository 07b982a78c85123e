// CREATE_NEW_CONSOLE on a desktop: the child runs inside a new terminal window.
//
// The terminal runs "kvcmd --console FOLDER". FOLDER is a private folder (0700) in the prefix's
// temporary folder holding the request (the program, its arguments, folder and title; 0600) and a
// FIFO (0600) through which kvcmd reports "S" once the command has started, "F <error>" when it
// could not start, and "E <code>" when it has ended. So the process handle waits for the command,
// not for the terminal (many terminals return at once), and nothing of the command goes through
// the terminal's own parsing of its -e arguments.
#pragma once

#include "platform/win32/process_internal.h"

#include <chrono>
#include <optional>
#include <string>

namespace win32::detail {

// The terminal emulator to use, when a display ($DISPLAY or $WAYLAND_DISPLAY) is there:
// $KAVRUM_TERMINAL (a path, or a name on $PATH), else x-terminal-emulator, else xterm on $PATH.
// It is run as: TERMINAL -T TITLE -e PROGRAM ARGUMENTS...
std::optional<std::string> FindTerminal();

// Runs the command in a new window of the terminal. Returns once the command has started in it;
// the state then ends with the command's exit code (EXIT_CODE_TERMINATED when the window went away
// first), and pid is the terminal's. nullopt with error when the command could not be started in
// it; terminalUnusable is set when the terminal program itself could not be started.
std::optional<Spawned> StartInNewConsole(const std::string& terminal, const std::string& title,
                                         const SpawnRequest& command, DWORD& error, bool& terminalUnusable);

// kvcmd's side: serves the request in FOLDER. Returns kvcmd's exit code.
int RunConsoleRequest(const std::string& folder);

// How long a terminal may take to start the command before CreateProcessA gives up (30 s).
void SetConsoleStartTimeout(std::chrono::milliseconds timeout);

} // namespace win32::detail
