#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace tarvolin::exporting {

// Files written whole or not at all: a temporary file beside the target, flushed to the disk,
// then renamed over it. A failed write leaves an earlier file of that name as it was.
class AtomicFile {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::exporting::AtomicFile)

public:
    AtomicFile() = delete;

    // Throws Error naming the file.
    static void write(const QString& path, const QByteArray& bytes);
    // For libraries that write by file name: `writeTo` fills the temporary file it is given.
    // Throws Error naming the file; errors thrown by `writeTo` pass through.
    static void writeThrough(const QString& path, const std::function<void(const QString&)>& writeTo);

    // Many small files into one folder, each whole under its name, the file system flushed once
    // for all of them rather than once per file. Errors name `reportedPath`.
    static void writeAll(const QString& folder, const std::vector<std::pair<QString, QByteArray>>& files,
                         const QString& reportedPath);

    static QString cannotWrite(const QString& path, const QString& reason);
};

} // namespace tarvolin::exporting
