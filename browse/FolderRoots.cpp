/*
 * Builds the starting points of the folder tree from the home path and the kernel mount table.
 * discoverFolderRoots reads /proc/self/mounts, and parseMountTable turns each line into a mount
 * point with its escapes undone. folderRoots then sorts the mounts into network shares and volumes
 * by file system type and path. Paths are cleaned and kept once, so the first kind given to a path
 * wins: home first, then mounts in table order, then / last.
 */
#include "browse/FolderRoots.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

namespace {

bool isNetworkFileSystem(const QString& type) {
    static const QStringList network{u"cifs"_s, u"smb3"_s,       u"smbfs"_s,          u"nfs"_s,
                                     u"nfs4"_s, u"fuse.sshfs"_s, u"davfs"_s,          u"fuse.davfs2"_s,
                                     u"9p"_s,   u"afs"_s,        u"fuse.gvfsd-fuse"_s};
    return network.contains(type);
}

bool isVolumePlace(const QString& path) {
    // Only /mnt matches itself; /media and /run/media count only below them, and the trailing
    // slash keeps a path like /mntx out.
    return path.startsWith(u"/media/"_s) || path.startsWith(u"/run/media/"_s) ||
           path.startsWith(u"/mnt/"_s) || path == u"/mnt"_s;
}

// The table writes a space, a tab, a line break and a backslash in a path as octal escapes.
QString unescaped(const QByteArray& field) {
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        bool octal = false;
        // Replaced only when a backslash has three following bytes that parse as octal: "\040"
        // becomes 0x20, a space, and i skips the three digits. A lone backslash or "\09x" is kept
        // as written.
        const int value = field[i] == '\\' && i + 3 < field.size() ? field.mid(i + 1, 3).toInt(&octal, 8) : 0;
        if (octal) {
            text.append(char(value));
            i += 3;
        } else {
            text.append(field[i]);
        }
    }
    // The undone bytes are decoded as a local file name, not as Latin-1 like the type field.
    return QFile::decodeName(text);
}

} // namespace

std::vector<FolderRoot> folderRoots(const QString& homePath, const std::vector<MountPoint>& mounts) {
    std::vector<FolderRoot> roots;
    // The check runs on cleaned paths, so "/home/a/" and "/home/a" count as one root.
    auto add = [&roots](const QString& path, FolderRoot::Kind kind) {
        const QString clean = QDir::cleanPath(path);
        for (const FolderRoot& root : roots) {
            if (root.path == clean)
                return;
        }
        roots.push_back({clean, kind});
    };
    if (!homePath.isEmpty())
        add(homePath, FolderRoot::Kind::Home);
    for (const MountPoint& mount : mounts) {
        // The network test comes first, so an NFS mount under /mnt is a NetworkShare, not a
        // Volume.
        if (isNetworkFileSystem(mount.fileSystemType))
            add(mount.path, FolderRoot::Kind::NetworkShare);
        else if (isVolumePlace(mount.path))
            add(mount.path, FolderRoot::Kind::Volume);
    }
    // When home is "/" itself, this add finds the path already present and no Computer root
    // appears.
    add(u"/"_s, FolderRoot::Kind::Computer);
    return roots;
}

std::vector<MountPoint> parseMountTable(const QByteArray& table) {
    std::vector<MountPoint> mounts;
    for (const QByteArray& line : table.split('\n')) {
        // simplified() collapses runs of spaces and tabs; escaped spaces inside a path stay as
        // \040, so field 1 is the whole mount point. The empty last line gives fewer than three
        // fields and is skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 3)
            mounts.push_back({unescaped(fields[1]), QString::fromLatin1(fields[2])});
    }
    return mounts;
}

std::vector<FolderRoot> discoverFolderRoots() {
    // Read, not asked through the volumes: QStorageInfo looks at each file system (statfs).
    QFile table(u"/proc/self/mounts"_s);
    // An unreadable table yields no mounts: only home and / remain.
    const QByteArray text = table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
    return folderRoots(QDir::homePath(), parseMountTable(text));
}

} // namespace tarvolin::browse
