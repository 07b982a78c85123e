// Window handles, posted messages and window procedures.
#include <QCoreApplication>

#include <mutex>
#include <unordered_map>

#include "platform/vcl/qt/bridge.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/winuser.h"

namespace {

// What the table keeps for one window. The procedure starts as DefWindowProcA, which dispatches to
// the control, until SetWindowLongA replaces it.
struct WindowInfo {
    WNDPROC proc = &DefWindowProcA;
    bool acceptsDrops = false;
};

// Every live window, so that a handle from another thread is checked before it is used. The
// lock is held while posting, and a window leaves the table before its bridge goes.
std::mutex& TableMutex()
{
    static std::mutex m;
    return m;
}
std::unordered_map<TWinControl*, WindowInfo>& Table()
{
    static std::unordered_map<TWinControl*, WindowInfo> t;
    return t;
}

// The caller must hold TableMutex. Only the pointer's value is compared, so a handle to a window
// already gone is never dereferenced.
TWinControl* Lookup(HWND h)
{
    auto* c = static_cast<TWinControl*>(h);
    return Table().count(c) ? c : nullptr;
}

} // namespace

namespace vcl_qt {

QEvent::Type MessageEvent::EventType()
{
    // The static makes the registration happen once, so each later call returns the same event
    // type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void RegisterWindow(TWinControl* control)
{
    std::lock_guard lock(TableMutex());
    Table()[control] = WindowInfo{};
}

void UnregisterWindow(TWinControl* control)
{
    std::lock_guard lock(TableMutex());
    Table().erase(control);
}

bool AcceptsDrops(TWinControl* control)
{
    std::lock_guard lock(TableMutex());
    auto it = Table().find(control);
    return it != Table().end() && it->second.acceptsDrops;
}

void SetAcceptsDrops(TWinControl* control, bool accept)
{
    std::lock_guard lock(TableMutex());
    auto it = Table().find(control);
    if (it != Table().end())
        it->second.acceptsDrops = accept;
}

LRESULT DeliverMessage(TWinControl* control, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        // The lock covers only the lookup. The procedure may end in DefWindowProcA, which takes
        // the same non-recursive mutex through FromHandle, so calling it under the lock would
        // deadlock.
        std::lock_guard lock(TableMutex());
        auto it = Table().find(control);
        if (it == Table().end())
            return 0;
        proc = it->second.proc;
    }
    return proc(control->Handle, msg, wParam, lParam);
}

} // namespace vcl_qt

TWinControl* TWinControl::FromHandle(HWND handle)
{
    std::lock_guard lock(TableMutex());
    return Lookup(handle);
}

// Queues the message and returns without waiting for it to be handled. A window that is unknown or
// has no context object gives FALSE and sets the last error.
BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard lock(TableMutex());
    TWinControl* c = Lookup(hWnd);
    QObject* target = c ? c->Context() : nullptr;
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    TMessage m;
    m.Msg = Msg;
    m.WParam = wParam;
    m.LParam = lParam;
    // The event queue takes ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(target, new vcl_qt::MessageEvent(m));
    return TRUE;
}

// Runs the window procedure directly on the calling thread and returns its result; an unknown
// window gives 0.
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    TWinControl* c = TWinControl::FromHandle(hWnd);
    if (!c)
        return 0;
    return vcl_qt::DeliverMessage(c, Msg, wParam, lParam);
}

LONG_PTR GetWindowLongA(HWND hWnd, int nIndex)
{
    if (nIndex != GWL_WNDPROC)
        return 0;
    std::lock_guard lock(TableMutex());
    auto it = Table().find(static_cast<TWinControl*>(hWnd));
    return it == Table().end() ? 0 : reinterpret_cast<LONG_PTR>(it->second.proc);
}

LONG_PTR SetWindowLongA(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    // Refusing 0 keeps a null procedure out of the table, which lets DeliverMessage call the entry
    // without a test.
    if (nIndex != GWL_WNDPROC || dwNewLong == 0)
        return 0;
    std::lock_guard lock(TableMutex());
    auto it = Table().find(static_cast<TWinControl*>(hWnd));
    if (it == Table().end())
        return 0;
    // The caller gets the previous procedure back, to pass messages on to it through
    // CallWindowProcA.
    WNDPROC old = it->second.proc;
    it->second.proc = reinterpret_cast<WNDPROC>(dwNewLong);
    return reinterpret_cast<LONG_PTR>(old);
}

LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return lpPrevWndFunc ? lpPrevWndFunc(hWnd, Msg, wParam, lParam) : 0;
}

// The end of a chain of procedures: the message goes to the control's Dispatch, and whatever the
// handler leaves in m.Result is the answer.
LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    TWinControl* c = TWinControl::FromHandle(hWnd);
    if (!c)
        return 0;
    TMessage m;
    m.Msg = Msg;
    m.WParam = wParam;
    m.LParam = lParam;
    c->Dispatch(m);
    return m.Result;
}
