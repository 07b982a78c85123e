// The desktop's icon theme, for the shell's icons and any other picture named by the freedesktop
// icon naming rules.
#pragma once

#include <QIcon>
#include <QStyle>

#include <QStringList>

namespace vcl_qt {

// Makes the desktop's icon theme reachable through QIcon::fromTheme. A desktop session tells Qt
// its theme itself; without one (a bare X session, the offscreen platform) Qt knows no theme and
// looks nowhere, so the theme folders of the XDG data folders are added to its search path and a
// theme is chosen: the one the user set for GTK or KDE, else the first installed of the common
// ones (Adwaita, breeze, ...), with hicolor behind it. Runs once.
void EnsureIconTheme();

// The first of names that the icon theme has, else builtIn, the style's own picture (compiled into
// Qt, so even a machine without any icon theme shows one).
QIcon ThemeIcon(const QStringList& names, QStyle::StandardPixmap builtIn);

} // namespace vcl_qt
