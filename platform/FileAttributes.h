#pragma once

#include <QString>

namespace tarvolin::platform {

// Marks the file hidden and system, clearing read-only and archive, on file systems that keep
// DOS attributes (FAT, exFAT, NTFS, SMB shares), so Windows users browsing the folder do not
// see it. Returns whether the attributes were set; on any other file system, or when the file
// system refuses, nothing happens and the result is false. Never throws.
bool setHiddenSystem(const QString& filePath);

// Whether the file system holding the path keeps DOS attributes at all; lets a listing of many
// files skip the per-file check where it can never be true.
bool keepsDosAttributes(const QString& path);

// Whether the file carries the DOS hidden or system attribute; false where there are none.
bool isHiddenOrSystem(const QString& filePath);

} // namespace tarvolin::platform

namespace tarvolin::platform {

// Clears the read-only state of a file: gives its owner the right to write where nobody had it
// (FAT and SMB mounts keep the read-only attribute as the write bits). Returns whether a change
// was needed and made; false for a file already writable or when the system refuses. Never throws.
bool clearReadOnly(const QString& filePath);

} // namespace tarvolin::platform
