// Makes the owning form's window a target for files dropped from the desktop's file manager:
// each drop is read into three parallel lists (full names, names, extensions) and a count, then
// OnDrop runs.
#pragma once

#include <memory>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Property.h"
#include "platform/win32/shellapi.h"
#include "platform/win32/winuser.h"

class TFileDrag : public TComponent {
    std::unique_ptr<TStringList> nameWithPath_ = std::make_unique<TStringList>(); // before the properties
    std::unique_ptr<TStringList> nameOnly_ = std::make_unique<TStringList>();
    std::unique_ptr<TStringList> extension_ = std::make_unique<TStringList>();

    int GetFileCount() const { return fileCount_; }
    bool GetEnableDrop() const { return enableDrop_; }

public:
    // Stores the value and registers the owner's window as a drop target, or withdraws it.
    void SetEnableDrop(bool Value);

    explicit TFileDrag(TComponent* AOwner);
    ~TFileDrag() override;

    ObjectProperty<TStringList> NameWithPath{nameWithPath_.get()};
    ObjectProperty<TStringList> NameOnly{nameOnly_.get()};
    ObjectProperty<TStringList> Extension{extension_.get()};
    Property<&TFileDrag::GetFileCount> FileCount{this};
    Property<&TFileDrag::GetEnableDrop, &TFileDrag::SetEnableDrop> EnableDrop{this};
    TNotifyEvent OnDrop;

private:
    void HookOwner();
    void UnhookOwner();
    LRESULT WndProc(UINT Msg, WPARAM wParam, LPARAM lParam);
    void ReadDroppedFiles(HDROP Drop);
    static LRESULT CALLBACK_NewWndProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

    int fileCount_ = 0;
    bool enableDrop_ = false;
    HWND OwnerHandle = nullptr;
    WNDPROC OldWndProc = nullptr;
    WNDPROC NewWndProc = nullptr;
};

// Reads the names of a drop handle (a drop on a window, or the clipboard's file list) into the
// three lists, emptied first, in the handle's order: each full name, the text after its last
// backslash, and the text after the first dot of that (empty without a dot). Returns their number.
int ReadDropNames(HDROP Drop, TStringList* NameWithPath, TStringList* NameOnly, TStringList* Extension);
