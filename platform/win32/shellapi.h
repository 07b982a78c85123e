// The Win32 shell functions that Kavrum calls, on a Linux desktop. Implemented by the window
// layer (kv_vcl, platform/vcl/qt/shell.cpp).
//
// - ShellExecuteA opens a file with the desktop's program for its type: it runs `xdg-open` (or
//   the program named by the environment variable KAVRUM_OPEN) with the file's Linux path as its
//   only argument, by argument vector, never through a shell.
// - SHGetFileInfoA answers from the file system's flags, the shared-mime-info database and the
//   desktop's icon theme: icon indexes into one process-wide system image list (in a small, 16
//   pixel, and a large, 32 pixel, size), type names (the MIME type's comment, "File Folder" for
//   folders, the drive's kind for a drive root), display names (a drive root reads like "Local
//   Disk (C:)") and the shell's attribute flags. A file's type comes from its name (the database's
//   patterns) and its kind (FIFO, device, socket, broken link, empty, executable), never from its
//   contents: the entry is never opened, so a FIFO or a slow device cannot block a listing. Each
//   kind's icon is the theme's icon for the type (through its freedesktop icon names), else
//   Qt's own built-in folder, file or drive picture. SFGAO_HASSUBFOLDER is never set (it would
//   mean listing every folder).
// - Dropped files (WM_DROPFILES to a window that DragAcceptFiles enabled) arrive as an HDROP
//   holding the files' names in Windows form; DragQueryFileA reads them and DragFinish frees the
//   handle. The clipboard hands out a file list in the same form (Clipbrd.h), which it keeps.
#pragma once

#include "platform/win32/wintypes.h"

using HDROP = void*;
// The image store behind an image list handle (the window layer defines it).
struct KvImageList;
using HIMAGELIST = KvImageList*;
using HICON = void*;

struct SHFILEINFOA {
    HICON hIcon = nullptr;
    int iIcon = 0;
    DWORD dwAttributes = 0;
    char szDisplayName[MAX_PATH] = {};
    char szTypeName[80] = {};
};
using SHFILEINFO = SHFILEINFOA;

constexpr UINT SHGFI_ICON = 0x000000100;
constexpr UINT SHGFI_DISPLAYNAME = 0x000000200;
constexpr UINT SHGFI_TYPENAME = 0x000000400;
constexpr UINT SHGFI_ATTRIBUTES = 0x000000800;
constexpr UINT SHGFI_SYSICONINDEX = 0x000004000;
constexpr UINT SHGFI_LARGEICON = 0x000000000;
constexpr UINT SHGFI_SMALLICON = 0x000000001;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000000010;

constexpr DWORD SFGAO_CANCOPY = 0x00000001;
constexpr DWORD SFGAO_CANMOVE = 0x00000002;
constexpr DWORD SFGAO_CANRENAME = 0x00000010;
constexpr DWORD SFGAO_CANDELETE = 0x00000020;
constexpr DWORD SFGAO_LINK = 0x00010000;
constexpr DWORD SFGAO_READONLY = 0x00040000;
constexpr DWORD SFGAO_HIDDEN = 0x00080000;
constexpr DWORD SFGAO_STREAM = 0x00400000;
constexpr DWORD SFGAO_FILESYSANCESTOR = 0x10000000;
constexpr DWORD SFGAO_FOLDER = 0x20000000;
constexpr DWORD SFGAO_FILESYSTEM = 0x40000000;
constexpr DWORD SFGAO_HASSUBFOLDER = 0x80000000;

// Errors of ShellExecuteA (its result is one of these, or a value above 32 on success).
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_NOASSOC = 31;

// Opens file (Windows form) with the verb "open" (or nullptr / "" / "explore": the default
// action). parameters must be empty: the desktop's opener takes none. directory is the working
// folder (Windows form, may be null). Returns a value above 32 when the opener was started.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        int showCommand);

// The record is cleared first (when infoSize covers it). With SHGFI_SYSICONINDEX the result is the
// system image list (small with SHGFI_SMALLICON, else large) and the icon index goes into iIcon;
// otherwise nonzero on success. 0 when path names nothing that exists or a drive with no folder
// behind it (path "" with SHGFI_SYSICONINDEX still gives the list). With SHGFI_USEFILEATTRIBUTES
// the file system is not asked: fileAttributes (FILE_ATTRIBUTE_DIRECTORY, _READONLY, _HIDDEN)
// and the name say what the entry is.
ULONGLONG SHGetFileInfoA(LPCSTR path, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize, UINT flags);

// Enables or disables dropping files on the window.
void DragAcceptFiles(HWND hwnd, BOOL accept);
// file 0xFFFFFFFF: the number of files. buffer null: the length of name `file` (without the
// terminating zero). Otherwise copies at most size - 1 bytes of the name and a zero byte and
// returns the number of bytes copied. 0 for an unknown handle or index.
UINT DragQueryFileA(HDROP drop, UINT file, LPSTR buffer, UINT size);
// Frees a drop handle (unknown handles are ignored).
void DragFinish(HDROP drop);
