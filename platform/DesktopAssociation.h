#pragma once

#include <QString>

namespace tarvolin::platform {

// Where the per-user freedesktop files live.
struct AssociationPaths {
    QString dataHome;
    QString configHome;

    // XDG_DATA_HOME and XDG_CONFIG_HOME; an unset, empty or relative value means the
    // default below the home folder (~/.local/share, ~/.config).
    static AssociationPaths fromEnvironment();

    QString desktopFilePath() const;  // <dataHome>/applications/tarvolin.desktop
    QString mimeAppsListPath() const; // <configHome>/mimeapps.list
    // <dataHome>/icons/hicolor/256x256/apps/tarvolin.png and .../scalable/apps/tarvolin.svg
    QString iconFilePath(const QString& fileName) const;
};

// The icon files the program folder ships beside the executable.
inline constexpr QLatin1String iconPngName("tarvolin.png");
inline constexpr QLatin1String iconSvgName("tarvolin.svg");

// Makes the program the user's default for JPEG files: installs the icons found beside
// executablePath into the user's hicolor icon theme, writes the desktop entry (Icon=tarvolin when
// an icon is installed), starting executablePath with the file, and names it the image/jpeg
// default in mimeapps.list, leaving every other line of that file as it was. A file already
// holding the right content is not rewritten.
// Throws tarvolin::Error naming the file that could not be read or written.
void writeJpegAssociation(const QString& executablePath, const AssociationPaths& paths);

} // namespace tarvolin::platform
