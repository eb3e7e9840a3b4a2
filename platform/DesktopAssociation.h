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
};

// Makes the program the user's default for JPEG files: writes its desktop entry, starting
// executablePath with the file, and names it the image/jpeg default in mimeapps.list, leaving
// every other line of that file as it was. A file already holding the right content is not
// rewritten. iconPath, when given, becomes the entry's icon.
// Throws tarvolin::Error naming the file that could not be read or written.
void writeJpegAssociation(const QString& executablePath, const AssociationPaths& paths,
                          const QString& iconPath = {});

} // namespace tarvolin::platform
