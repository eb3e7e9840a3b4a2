#include "browse/FolderRoots.h"

#include <QDir>
#include <QStorageInfo>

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
    return path.startsWith(u"/media/"_s) || path.startsWith(u"/run/media/"_s) ||
           path.startsWith(u"/mnt/"_s) || path == u"/mnt"_s;
}

} // namespace

std::vector<FolderRoot> folderRoots(const QString& homePath, const std::vector<MountPoint>& mounts) {
    std::vector<FolderRoot> roots;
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
        if (isNetworkFileSystem(mount.fileSystemType))
            add(mount.path, FolderRoot::Kind::NetworkShare);
        else if (isVolumePlace(mount.path))
            add(mount.path, FolderRoot::Kind::Volume);
    }
    add(u"/"_s, FolderRoot::Kind::Computer);
    return roots;
}

std::vector<FolderRoot> discoverFolderRoots() {
    std::vector<MountPoint> mounts;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        mounts.push_back({volume.rootPath(), QString::fromLatin1(volume.fileSystemType())});
    return folderRoots(QDir::homePath(), mounts);
}

} // namespace tarvolin::browse
