#include "platform/vcl/qt/icontheme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include "platform/vcl/qt/bridge.h"

namespace vcl_qt {

namespace {

QString Env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

QStringList DataDirs()
{
    QStringList dirs;
    QString home = Env("XDG_DATA_HOME");
    dirs << (home.startsWith(u'/') ? home : QDir::homePath() + QStringLiteral("/.local/share"));
    QString rest = Env("XDG_DATA_DIRS");
    for (const QString& d :
         (rest.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : rest).split(u':'))
        if (d.startsWith(u'/'))
            dirs << d;
    return dirs;
}

bool Installed(const QStringList& paths, const QString& theme)
{
    if (theme.isEmpty() || theme.contains(u'/'))
        return false;
    for (const QString& p : paths)
        if (QFile::exists(p + u'/' + theme + QStringLiteral("/index.theme")))
            return true;
    return false;
}

// The theme the user chose in the desktop's own settings files, "" when none is set.
QStringList ConfiguredThemes()
{
    QString config = Env("XDG_CONFIG_HOME");
    if (!config.startsWith(u'/'))
        config = QDir::homePath() + QStringLiteral("/.config");
    QStringList themes;
    for (const char* gtk : {"/gtk-4.0/settings.ini", "/gtk-3.0/settings.ini"}) {
        QSettings s(config + QLatin1String(gtk), QSettings::IniFormat);
        themes << s.value(QStringLiteral("Settings/gtk-icon-theme-name")).toString();
    }
    QSettings kde(config + QStringLiteral("/kdeglobals"), QSettings::IniFormat);
    themes << kde.value(QStringLiteral("Icons/Theme")).toString();
    return themes;
}

} // namespace

void EnsureIconTheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    EnsureApp();
    QStringList paths = QIcon::themeSearchPaths();
    QStringList wanted;
    wanted << QDir::homePath() + QStringLiteral("/.icons");
    for (const QString& d : DataDirs())
        wanted << d + QStringLiteral("/icons");
    for (const QString& p : wanted)
        if (!paths.contains(p) && QDir(p).exists())
            paths << p;
    QIcon::setThemeSearchPaths(paths);
    QString theme = QIcon::themeName();
    if (!theme.isEmpty() && theme != QStringLiteral("hicolor") && Installed(paths, theme))
        return;
    QStringList choices = ConfiguredThemes();
    choices << QStringLiteral("Adwaita") << QStringLiteral("breeze") << QStringLiteral("oxygen")
            << QStringLiteral("gnome") << QStringLiteral("Tango") << QStringLiteral("elementary")
            << QStringLiteral("Papirus") << QStringLiteral("Humanity");
    for (const QString& choice : choices)
        if (Installed(paths, choice)) {
            QIcon::setThemeName(choice);
            break;
        }
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}

QIcon ThemeIcon(const QStringList& names, QStyle::StandardPixmap builtIn)
{
    EnsureIconTheme();
    for (const QString& name : names)
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    return QApplication::style()->standardIcon(builtIn);
}

} // namespace vcl_qt
