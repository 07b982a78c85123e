// The Win32 subset that Kavrum calls, on POSIX. Include this, not the parts.
#pragma once

#include "platform/win32/fileapi.h"
#include "platform/win32/processthreadsapi.h"
#include "platform/win32/winreg.h"
#include "platform/win32/wintypes.h"
#include "platform/win32/winuser.h"
