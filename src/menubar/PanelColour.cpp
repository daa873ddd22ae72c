// SPDX-License-Identifier: GPL-3.0-or-later
#include "menubar/PanelColour.h"

#include "menubar/DesktopNames.h"
#include "shared/RegularFile.h"

#include <QDir>
#include <QSettings>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace
{
// Membership is decided by DesktopNames::contains on the colon-separated XDG_CURRENT_DESKTOP list.
bool hasDesktop(const QString &list, QLatin1String name)
{
    return DesktopNames::contains(list, name);
}

// QSettings would block on a FIFO and read a file of any size.
bool smallFile(const QString &path)
{
    // A path counts only when RegularFile::read returns Read within 1 MiB (1 << 20 bytes),
    // following symlinks. Any other status makes the callers skip that path.
    return RegularFile::read(path, 1 << 20, RegularFile::Links::Follow).status ==
           RegularFile::Status::Read;
}

// A key as the desktop reads it through its configuration folders: the first
// file that sets it wins, so a user's file without the key leaves it to the
// folders after it (Plasma's kdedefaults, /etc/xdg).
QString cascaded(const QStringList &configDirs, const QString &name, const QString &key)
{
    // configDirs holds the user's folder first (see Session::current), so a value set there wins
    // over the system folders.
    for (const QString &dir : configDirs) {
        const QString path = dir + QLatin1Char('/') + name;
        if (!smallFile(path))
            continue;
        // An empty value is treated like a missing key: the search goes on to the next folder, so
        // a key set to "" in the user's file does not hide a system default.
        if (QString value = QSettings(path, QSettings::IniFormat).value(key).toString();
            !value.isEmpty())
            return value;
    }
    // Empty when no folder set the key; callers read that as unknown.
    return {};
}

// A theme's name says dark in the ways themes name themselves: "Breeze-Dark",
// "Adwaita:dark", "breeze-dark", "dark".
bool darkName(const QString &theme)
{
    // Trimmed and lower-cased first: " Adwaita:Dark " becomes "adwaita:dark" and matches. A name
    // holding "dark" elsewhere, such as "darkroom", does not.
    const QString t = theme.trimmed().toLower();
    return t == QLatin1String("dark") || t.endsWith(QLatin1String("-dark")) ||
           t.endsWith(QLatin1String(":dark")) || t.endsWith(QLatin1String("_dark"));
}
} // namespace

double PanelColour::luminance(const QColor &c)
{
    // Converts an sRGB channel to linear light. Values at or below 0.03928 are divided by 12.92;
    // 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214.
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // Green weighs most. White gives 1 and black 0; light()'s 0xfa channels (0.98) give about
    // 0.955.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double PanelColour::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the ratio finite for black: black on white is (1 + 0.05) / (0 + 0.05) = 21,
    // and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

PanelColour::Session PanelColour::Session::current()
{
    Session s;
    s.gtkTheme = qEnvironmentVariable("GTK_THEME");
    s.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Unset or empty variables fall back to the XDG defaults: ~/.config, /etc/xdg, ~/.local/share
    // and /usr/local/share:/usr/share.
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.config");
    s.configDirs << home;
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    // The user's folder goes in first, so every reader tries it before the system folders.
    // SkipEmptyParts drops the empty entry in a list such as "a::b".
    s.configDirs << dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    s.dataDirs << dataHome;
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    s.dataDirs << dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // portal and trayText keep their defaults (unknown, invalid) here, and schemeFor treats them
    // as absent until a caller fills them.
    return s;
}

const QColor &PanelColour::light()
{
    // A function-local static is built on first use, so every caller gets a reference to the same
    // colour.
    static const QColor colour(0xfa, 0xfa, 0xfa);
    return colour;
}

const QColor &PanelColour::dark()
{
    // Luminance about 0.012; against light() (about 0.955) the contrast is about 16.3.
    static const QColor colour(0x1c, 0x1c, 0x1c);
    return colour;
}

PanelColour::Choice PanelColour::choice(qint64 stored)
{
    switch (stored) {
    case 1:
        return Choice::light;
    case 2:
        return Choice::dark;
    // Every stored value other than 1 and 2, including negative ones, follows the panel.
    default:
        return Choice::automatic;
    }
}

PanelColour::Scheme PanelColour::schemeFor(const Session &session)
{
    const QString &desktop = session.currentDesktop;
    // Checked before any settings file: these desktops give dark whatever the files say.
    if (hasDesktop(desktop, QLatin1String("GNOME")) || hasDesktop(desktop, QLatin1String("ubuntu")))
        return Scheme::dark;
    // Without a name (a bare session) the panel may still be Xfce's.
    if (desktop.isEmpty() || hasDesktop(desktop, QLatin1String("XFCE"))) {
        // Xfce's file is also tried when the desktop list is empty. An unknown answer falls
        // through to the checks below instead of returning.
        if (const Scheme s = xfcePanel(session.configDirs); s != Scheme::unknown)
            return s;
    }
    // plasmarc's panel style is tried before kdeglobals' colour scheme, so a dark style wins over
    // a light scheme.
    if (hasDesktop(desktop, QLatin1String("KDE"))) {
        // The panel's style may be dark under a light colour scheme.
        if (const Scheme s = plasmaStyle(session.configDirs); s != Scheme::unknown)
            return s;
        if (const Scheme s = plasma(session); s != Scheme::unknown)
            return s;
    }
    if (hasDesktop(desktop, QLatin1String("LXQt"))) {
        if (const Scheme s = lxqt(session.configDirs); s != Scheme::unknown)
            return s;
    }
    // Reached by every desktop whose own reader gave nothing, KDE and LXQt included.
    if (const Scheme s = gtk(session); s != Scheme::unknown)
        return s;
    // Light text is drawn on a dark panel.
    if (session.trayText.isValid())
        return luminance(session.trayText) > 0.5 ? Scheme::dark : Scheme::light;
    // The tray text colour comes before the portal, so an X11 tray's hint outranks the
    // desktop-wide preference.
    if (session.portal != Scheme::unknown)
        return session.portal;
    // With nothing written (a first login), Plasma 5 and 6 are Breeze: the
    // panel follows KDE's built-in colours, which are Breeze Light.
    if (hasDesktop(desktop, QLatin1String("KDE")))
        return Scheme::light;
    // Under the automatic choice, unknown leads tintFor to a light fill with a dark outline.
    return Scheme::unknown;
}

PanelColour::Tint PanelColour::tintFor(Choice choice, Scheme scheme, const QColor &dockedText)
{
    // A valid docked text colour wins over the scheme, but only for the automatic choice.
    if (choice == Choice::automatic && dockedText.isValid())
        return {dockedText.toRgb(), {}};
    // An explicit choice ignores the scheme entirely; automatic gives the icon the opposite of the
    // panel.
    if (choice == Choice::light || (choice == Choice::automatic && scheme == Scheme::dark))
        return {light(), {}};
    if (choice == Choice::dark || (choice == Choice::automatic && scheme == Scheme::light))
        return {dark(), {}};
    // Reached only by automatic with an unknown scheme and no docked text.
    return {light(), dark()};
}

PanelColour::Scheme PanelColour::plasmaStyle(const QStringList &configDirs)
{
    // Reads key name in the [Theme] section, user's plasmarc first.
    const QString name =
        cascaded(configDirs, QStringLiteral("plasmarc"), QStringLiteral("Theme/name"));
    if (name.isEmpty())
        return Scheme::unknown;
    // "default" is Breeze, whose panel follows the colour scheme.
    if (darkName(name) || name.compare(QLatin1String("oxygen"), Qt::CaseInsensitive) == 0)
        return Scheme::dark;
    if (name.compare(QLatin1String("breeze-light"), Qt::CaseInsensitive) == 0)
        return Scheme::light;
    return Scheme::unknown;
}

PanelColour::Scheme PanelColour::lxqt(const QStringList &configDirs)
{
    // Lower-cased, so "Ambiance" matches "ambiance". An unset theme matches nothing and gives
    // unknown.
    const QString theme =
        cascaded(configDirs, QStringLiteral("lxqt/lxqt.conf"), QStringLiteral("theme")).toLower();
    // The panels of the themes LXQt ships.
    if (darkName(theme) || theme.contains(QLatin1String("dark")) ||
        theme == QLatin1String("ambiance") || theme == QLatin1String("kde-plasma") ||
        theme == QLatin1String("leech") || theme == QLatin1String("valendas"))
        return Scheme::dark;
    if (theme == QLatin1String("light") || theme == QLatin1String("clearlooks") ||
        theme == QLatin1String("frost") || theme == QLatin1String("silver") ||
        theme == QLatin1String("system"))
        return Scheme::light;
    return Scheme::unknown;
}

PanelColour::Scheme PanelColour::gtk(const Session &session)
{
    // GTK_THEME, when set, decides alone and the settings.ini files are not read. "Adwaita:dark"
    // gives dark, but a light name gives unknown, not light.
    if (!session.gtkTheme.isEmpty())
        return darkName(session.gtkTheme) ? Scheme::dark : Scheme::unknown;
    const QString ini = QStringLiteral("gtk-3.0/settings.ini");
    const QString prefer = cascaded(session.configDirs, ini,
                                    QStringLiteral("Settings/gtk-application-prefer-dark-theme"));
    // "true" or "1" must match exactly. Nothing in this function ever returns light.
    if (prefer == QLatin1String("true") || prefer == QLatin1String("1") ||
        darkName(cascaded(session.configDirs, ini, QStringLiteral("Settings/gtk-theme-name"))))
        return Scheme::dark;
    return Scheme::unknown;
}

PanelColour::Scheme PanelColour::xfcePanel(const QStringList &configDirs)
{
    // The first file found holds the setting; xfconf reads the user's over
    // the system's defaults. "dark-mode" applies to every panel.
    for (const QString &dir : configDirs) {
        // Only the first folder holding a readable xfce4-panel.xml is parsed: the return below
        // also ends the folder loop.
        const RegularFile::Contents file = RegularFile::read(
            dir + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"), 1 << 20,
            RegularFile::Links::Follow);
        if (file.status != RegularFile::Status::Read)
            continue;
        QXmlStreamReader xml(file.data);
        // depth counts open elements: the channel root is 1, the "panels" property 2 and its
        // children 3. So "dark-mode" counts only directly under "panels", not inside a per-panel
        // property.
        int depth = 0;
        bool inPanels = false;
        while (!xml.atEnd() && !xml.hasError()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
                // Elements that are not properties still raised depth above; continue skips only
                // the name test, so the levels stay correct.
                if (xml.name() != QLatin1String("property"))
                    continue;
                const auto name = xml.attributes().value(QLatin1String("name"));
                // Reset at each depth-2 property, so a later sibling turns it off again.
                if (depth == 2)
                    inPanels = name == QLatin1String("panels");
                else if (depth == 3 && inPanels && name == QLatin1String("dark-mode"))
                    return xml.attributes().value(QLatin1String("value")) == QLatin1String("true")
                               ? Scheme::dark
                               : Scheme::light;
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        // A readable file without a dark-mode entry, or one that fails to parse, still ends the
        // search with unknown.
        return Scheme::unknown;
    }
    return Scheme::unknown;
}

PanelColour::Scheme PanelColour::plasma(const Session &session)
{
    // For each folder in turn, kdeglobals' own Window colour is tried first, then the scheme file
    // its ColorScheme names.
    for (const QString &dir : session.configDirs) {
        const QString path = dir + QStringLiteral("/kdeglobals");
        if (!smallFile(path))
            continue;
        const QSettings globals(path, QSettings::IniFormat);
        if (const Scheme s = windowColour(globals); s != Scheme::unknown)
            return s;
        // Plasma's defaults for the look-and-feel (kdedefaults) name the
        // scheme without its colours; KDE then reads the scheme's own file.
        // QSettings reads an ini file's [General] section as top-level keys.
        const QString name = globals.value(QStringLiteral("ColorScheme")).toString();
        // An empty name moves on to the next folder. A name with '/' is skipped rather than joined
        // into a path under color-schemes.
        if (name.isEmpty() || name.contains(QLatin1Char('/')))
            continue;
        // Data folders are tried user first; the first .colors file with a usable Window colour
        // decides.
        for (const QString &data : session.dataDirs) {
            const QString file =
                data + QStringLiteral("/color-schemes/") + name + QStringLiteral(".colors");
            if (!smallFile(file))
                continue;
            if (const Scheme s = windowColour(QSettings(file, QSettings::IniFormat));
                s != Scheme::unknown)
                return s;
        }
    }
    return Scheme::unknown;
}

PanelColour::Scheme PanelColour::windowColour(const QSettings &colours)
{
    // The value is written as "r,g,b"; QSettings reads an unquoted comma list as a string list.
    const QStringList rgb =
        colours.value(QStringLiteral("Colors:Window/BackgroundNormal")).toStringList();
    if (rgb.size() < 3)
        return Scheme::unknown;
    bool ok[3] = {};
    // Each part is trimmed, so "49, 54, 59" parses.
    const QColor background(rgb[0].trimmed().toInt(&ok[0]), rgb[1].trimmed().toInt(&ok[1]),
                            rgb[2].trimmed().toInt(&ok[2]));
    // A part that is not a number, or a number outside 0–255 (which leaves the QColor invalid),
    // gives unknown.
    if (!ok[0] || !ok[1] || !ok[2] || !background.isValid())
        return Scheme::unknown;
    // The 0.5 cut lies near sRGB 188. So 49,54,59 (about 0.036) and even mid-grey 128,128,128
    // (about 0.22) count as dark.
    return luminance(background) < 0.5 ? Scheme::dark : Scheme::light;
}
