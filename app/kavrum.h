// The program's entry point, kept apart from main() so that it can be run in a test.
#pragma once

// Sets up the application object and its six forms, runs the message loop until the main window
// closes, and returns 0 (also after an exception, which it shows in the standard error box).
int WinMain();
