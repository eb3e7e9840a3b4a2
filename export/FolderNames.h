#pragma once

#include <QString>

class QTime;

namespace tarvolin::exporting {

// Names of what the export makes on disk.
namespace FolderNames {

// The production folder of the rows that have no production text.
QString unspecifiedGroup();

// telephone-name-09点05分33秒-倒出已选: the folder that one export writes into.
QString exportFolder(const QString& telephone, const QString& customerName, const QTime& time);

// Whether a folder's name is one that exportFolder gives.
bool isExportFolder(const QString& name);

// The text as a folder name that every target accepts, Windows shares and USB sticks included:
// separators, the characters Windows refuses and control characters become "_", as do trailing
// dots and spaces (Windows drops them, so two texts would meet in one folder); never empty, "."
// or "..".
QString safe(const QString& text);

// What one file or folder name holds on every target: 255 bytes in the file system's encoding
// (UTF-8, never fewer bytes than UTF-16 units, so Windows' 255 units hold it as well).
constexpr qsizetype MaxNameBytes = 255;

// The name's length in the file system's encoding.
qsizetype nameBytes(const QString& name);

// Whether the name fits in one file or folder name on every target.
bool fits(const QString& name);

// safe(text), cut to at most `maxBytes` at the end of the last whole character that fits: a
// multi-byte character, a surrogate pair or a letter with its accents is never split.
QString fitted(const QString& text, qsizetype maxBytes = MaxNameBytes);

} // namespace FolderNames

} // namespace tarvolin::exporting
