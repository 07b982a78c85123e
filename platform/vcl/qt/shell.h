// The shell's system image list and drop lists, for the layer's Qt code (the image lists of
// TListView draw the system image list's icons).
#pragma once

#include <QIcon>
#include <QStringList>

#include <string>
#include <vector>

#include "platform/win32/shellapi.h"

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
// Local file names (Linux) of a list of URLs, in order; non-file URLs are skipped.
std::vector<std::string> LocalFiles(const QList<QUrl>& urls);

} // namespace vcl_qt
