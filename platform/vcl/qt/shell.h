// The shell's system image list and drop lists, for the layer's Qt code (the image lists of
// TListView draw the system image list's icons).
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QStringList>

#include <string>
#include <vector>

#include "platform/win32/shellapi.h"

class QMimeData;

namespace vcl_qt {

// The two system image lists (HIMAGELIST values SHGetFileInfoA hands out).
HIMAGELIST SystemImageList(bool small);
// Whether a handle is one of them, and which.
bool IsSystemImageList(HIMAGELIST list, bool* small = nullptr);
// The icon at an index of the system image list (both lists share the indexes); null for an
// index that was never handed out.
QIcon SystemIcon(int index);
int SystemIconCount();
// Pixel size of the list's icons: 16 (small) or 32 (large).
int SystemIconSize(bool small);

// A new drop handle holding names in Windows form; DragFinish frees it.
HDROP MakeDrop(std::vector<std::string> windowsNames);
// The files of this machine that a list of URLs names, as Linux paths (bytes), in the list's
// order: "text/uri-list" (one URL a line, CR LF or LF, '#' starting a comment line), or with
// skipFirstLine the lines after the "copy" or "cut" of "x-special/gnome-copied-files". Only "file:"
// URLs whose host is empty or "localhost" count; their paths are percent-decoded to bytes, so a
// name that is not UTF-8 arrives as the bytes it has on disk. Other URLs are left out.
std::vector<std::string> LocalFilesOfUriList(const QByteArray& list, bool skipFirstLine);
// The file list that a drop or the clipboard carries: the GNOME format when it names a local file
// (Nautilus, Thunar, Nemo, PCManFM), else "text/uri-list" (every file manager, Dolphin among them).
std::vector<std::string> LocalFiles(const QMimeData* data);
// Linux paths in Windows form, by the path layer (which escapes what a Windows name cannot hold).
std::vector<std::string> WindowsNames(const std::vector<std::string>& linuxPaths);

} // namespace vcl_qt
