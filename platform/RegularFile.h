#pragma once

#include <QFile>
#include <QString>

namespace tarvolin::platform {

enum class OpenFailure {
    None,
    Missing,    // no such file, or a link that leads nowhere
    NotRegular, // a pipe, a device, a socket: reading it could block for ever or never end
    CannotOpen, // no permission, a folder, any other refusal; errno says why
};

// A descriptor (close-on-exec, blocking) open for reading on `path` when it, or the file a link leads
// to, is a regular file; -1 otherwise, with `failure` saying why and errno the system's reason.
// Opened without blocking, so that a pipe without a writer cannot hold the caller before the check.
int openRegularForReading(const QString& path, OpenFailure& failure);

// The same, as `file` opened with `mode` (a read mode) on the descriptor, which it then owns.
OpenFailure openRegularFile(QFile& file, QIODevice::OpenMode mode = QIODevice::ReadOnly);

// The user's words for a name that leads to something other than a regular file.
QString notRegularFileText();

} // namespace tarvolin::platform
