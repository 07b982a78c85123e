// Window messages as the class library's message handlers receive them.
#pragma once

#include "platform/win32/wintypes.h"

// One message for a window: sent or posted through winuser.h's functions, delivered to the
// control's window procedure and from there to TWinControl::Dispatch.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_DROPFILES = 0x0233; // 563: wParam is the HDROP of the drop
