// SHChangeNotify: telling the shell that something it shows has changed. Implemented by the window
// layer (kv_vcl, platform/vcl/qt/associations.cpp).
//
// On Linux only SHCNE_ASSOCCHANGED does anything: the file associations of HKEY_CLASSES_ROOT are
// projected onto the freedesktop desktop, which reads nothing of the hive. Every extension key
// (".j") whose file type ("Kavrum") has an open command that runs this program becomes:
//  - the MIME type "application/x-" + the type's name in lower case, with the extension's glob and
//    the type's default value as its comment, in the package $XDG_DATA_HOME/mime/packages/kavrum.xml,
//    after which update-mime-database is run on $XDG_DATA_HOME/mime (by argument vector);
//  - a type of the desktop entry $XDG_DATA_HOME/applications/kavrum-open.desktop, which starts this
//    program with the file and shows the program's icon, installed as "kavrum" under the hicolor
//    theme in $XDG_DATA_HOME/icons;
//  - the line "type=kavrum-open.desktop;" in [Default Applications] of $XDG_CONFIG_HOME/mimeapps.list.
// Those files carry a mark that Kavrum made them, and Kavrum touches no file of that name without
// it. When no association is left, the package, the entry and the icons go, and of mimeapps.list
// only the lines naming the entry; every other byte of it is kept, and a symlinked mimeapps.list is
// written through its link. A file is rewritten (and update-mime-database run) only when its
// content changes. Keys the desktop has no use for (".j\ShellNew") stay in the hive only. Nothing is
// reported: a desktop that cannot be updated keeps what it had.
#pragma once

#include "platform/win32/wintypes.h"

constexpr LONG SHCNE_ASSOCCHANGED = 0x08000000;
constexpr UINT SHCNF_IDLIST = 0x0000;

void SHChangeNotify(LONG wEventId, UINT uFlags, const void* dwItem1, const void* dwItem2);
