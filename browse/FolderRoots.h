#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace tarvolin::browse {

// Where the folder tree starts: the places a studio's photos are found on a Linux desktop.
struct FolderRoot {
    QString path;
    enum class Kind { Home, Volume, NetworkShare, Computer, Other } kind;
};

struct MountPoint {
    QString path;
    QString fileSystemType;
};

// The home folder, removable and extra volumes (under /media, /run/media, /mnt), mounted
// network shares (SMB, NFS, SSHFS, WebDAV) and last the whole file system, in that order, each
// once. The whole file system reaches photos on disks mounted elsewhere (/data, /srv).
std::vector<FolderRoot> folderRoots(const QString& homePath, const std::vector<MountPoint>& mounts);

// The mounts of the kernel's mount table (the text of /proc/self/mounts), its escapes undone.
std::vector<MountPoint> parseMountTable(const QByteArray& table);

// The same for this machine, from its mount table. Nothing asks the file systems themselves: a
// share that stopped answering would hold the caller for as long as it stays away.
std::vector<FolderRoot> discoverFolderRoots();

} // namespace tarvolin::browse
