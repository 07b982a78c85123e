// The one password rule of the program, shared by the main window's commands and the add dialog.
#pragma once

#include "platform/vcl/AnsiString.h"

// "?" (Jar32 asks for it), or at least 8 characters with no blank, tab, double quote or other
// control character, so that a password can never split or end the argument line it travels in.
// The empty text is invalid.
bool IsPasswordValid(const AnsiString& Password);

// The password's length in characters (its text is UTF-8, a character may take several bytes).
int PasswordLength(const AnsiString& Password);

// The blanks, tabs, double quotes and control characters that no password may hold.
bool HasPasswordBreaker(const AnsiString& Password);
