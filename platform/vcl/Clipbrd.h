// The clipboard.
//
// A list of files on the clipboard (what a file manager's "Copy" or "Cut" puts there, as
// "x-special/gnome-copied-files" or "text/uri-list") counts as the shell's file-drop format
// CF_HDROP: HasFormat(CF_HDROP) is true while it names at least one file of this machine (a file
// URL with no host or "localhost"), and GetAsHandle(CF_HDROP) hands out a drop handle (shellapi.h)
// with those names in Windows form, in the list's order. A cut is read like a copy: neither the
// clipboard nor the files are touched, so the files stay where they are. The
// clipboard keeps that handle: it stays valid until Close() of the outermost Open(), or until the
// next GetAsHandle; the caller does not free it.
#pragma once

#include "platform/vcl/AnsiString.h"
#include "platform/vcl/Classes.h"
#include "platform/win32/wintypes.h"

constexpr WORD CF_TEXT = 1;
constexpr WORD CF_UNICODETEXT = 13;
constexpr WORD CF_HDROP = 15;

class TClipboard : public TObject {
    AnsiString GetAsText() const;
    void SetAsText(const AnsiString& v);

public:
    TClipboard() = default;
    ~TClipboard() override;

    void Open();
    void Close();
    bool HasFormat(WORD Format) const;
    // For CF_HDROP: the drop handle (0 when the clipboard holds no file list). Other formats: 0.
    HANDLE GetAsHandle(WORD Format);
    void Clear();
    Property<&TClipboard::GetAsText, &TClipboard::SetAsText> AsText{this};

private:
    void Release();
    int openCount_ = 0;
    HANDLE held_ = nullptr;
};

// The program's clipboard object.
TClipboard* Clipboard();
