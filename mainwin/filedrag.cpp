#include "mainwin/filedrag.h"

#include <map>
#include <vector>

#include "platform/vcl/Controls.h"
#include "platform/vcl/Messages.h"

namespace {

// Which component hooks which window: a window procedure is a plain function, so the one entry
// finds its component here. Window thread only.
std::map<HWND, TFileDrag*>& Hooks()
{
    static std::map<HWND, TFileDrag*> hooks;
    return hooks;
}

} // namespace

TFileDrag::TFileDrag(TComponent* AOwner) : TComponent(AOwner)
{
    HookOwner();
    SetEnableDrop(enableDrop_);
}

TFileDrag::~TFileDrag()
{
    // Unhooking keeps OwnerHandle, which SetEnableDrop still needs to withdraw the window as a
    // drop target.
    UnhookOwner();
    SetEnableDrop(false);
}

void TFileDrag::SetEnableDrop(bool Value)
{
    enableDrop_ = Value;
    if (OwnerHandle != nullptr)
        DragAcceptFiles(OwnerHandle, Value ? TRUE : FALSE);
}

void TFileDrag::HookOwner()
{
    TComponent* component = Owner;
    auto* owner = dynamic_cast<TWinControl*>(component);
    if (owner == nullptr) {
        enableDrop_ = false;
        return;
    }
    OwnerHandle = owner->Handle;
    NewWndProc = &TFileDrag::CALLBACK_NewWndProc;
    OldWndProc = reinterpret_cast<WNDPROC>(GetWindowLongA(OwnerHandle, GWL_WNDPROC));
    // Entered before the procedure is swapped: a message arriving without an entry goes to
    // DefWindowProcA and bypasses the form's own handling.
    Hooks()[OwnerHandle] = this;
    SetWindowLongA(OwnerHandle, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(NewWndProc));
}

void TFileDrag::UnhookOwner()
{
    if (OwnerHandle == nullptr)
        return;
    SetWindowLongA(OwnerHandle, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(OldWndProc));
    Hooks().erase(OwnerHandle);
    NewWndProc = nullptr;
}

LRESULT TFileDrag::CALLBACK_NewWndProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    const auto hook = Hooks().find(hWnd);
    if (hook == Hooks().end())
        return DefWindowProcA(hWnd, Msg, wParam, lParam);
    return hook->second->WndProc(Msg, wParam, lParam);
}

LRESULT TFileDrag::WndProc(UINT Msg, WPARAM wParam, LPARAM lParam)
{
    if (Msg == WM_DROPFILES) {
        ReadDroppedFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    }
    return CallWindowProcA(OldWndProc, OwnerHandle, Msg, wParam, lParam);
}

int ReadDropNames(HDROP Drop, TStringList* NameWithPath, TStringList* NameOnly, TStringList* Extension)
{
    // Sized per name, so that a name is read whole whatever its length.
    std::vector<char> buffer(128);
    NameWithPath->Clear();
    NameOnly->Clear();
    Extension->Clear();
    const int count = static_cast<int>(DragQueryFileA(Drop, 0xFFFFFFFF, nullptr, 0));
    for (int i = 0; i < count; ++i) {
        const UINT needed = DragQueryFileA(Drop, static_cast<UINT>(i), nullptr, 0) + 1;
        if (needed > buffer.size())
            buffer.resize(needed);
        DragQueryFileA(Drop, static_cast<UINT>(i), buffer.data(), static_cast<UINT>(buffer.size()));
        const AnsiString name(buffer.data());
        // From the end: each dot moves the extension's start, the first backslash ends the name part.
        int nameStart = 1;
        int extensionStart = 0;
        for (int p = name.Length(); p >= 1; --p) {
            if (name[p] == '.')
                extensionStart = p + 1;
            else if (name[p] == '\\') {
                nameStart = p + 1;
                break;
            }
        }
        NameWithPath->Add(name);
        NameOnly->Add(name.SubString(nameStart, name.Length() - nameStart + 1));
        Extension->Add(extensionStart == 0
                           ? AnsiString()
                           : name.SubString(extensionStart, name.Length() - extensionStart + 1));
    }
    return count;
}

void TFileDrag::ReadDroppedFiles(HDROP Drop)
{
    fileCount_ = ReadDropNames(Drop, NameWithPath, NameOnly, Extension);
    DragFinish(Drop);
    if (OnDrop)
        OnDrop(this);
}
