#pragma once

#include "platform/Directory.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace tarvolin::tools {

// The folder "photo" of the program folder, where the fitted photos of an effect are prepared.
// Everything is done by name inside the open folder, never through the process's current
// directory and never through a link, so nothing outside it is ever touched.
class WorkFolder {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::tools::WorkFolder)

public:
    static inline const QString Name = QStringLiteral("photo");

    // Opens the folder, creating it when missing. Throws Error when it cannot, or when a link or a
    // file stands in its place.
    explicit WorkFolder(const QString& programDir);

    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.pathOf(name); }

    // Removes every file and link directly in the folder; a link goes itself, never what it leads
    // to, and subfolders are left as they are. False when anything could not be removed.
    bool empty();

    // Writes one file, replacing any old one as a whole. Throws Error.
    void write(const QString& name, const QByteArray& bytes) const;
    // Reads one regular file of the folder (never through a link). Throws Error.
    QByteArray read(const QString& name) const;

    // The regular files ending in ".jpg" (any letter case), in plain text order of their names:
    // "10.jpg" comes before "2.jpg".
    QStringList jpegNames() const;

private:
    platform::Directory m_folder;
};

} // namespace tarvolin::tools
