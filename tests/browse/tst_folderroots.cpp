// Where the folder tree starts.
#include "browse/FolderRoots.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin::browse;

class FolderRootsTest : public QObject {
    Q_OBJECT

private slots:
    void rootsFromMounts();
    void mountTableIsRead();
};

void FolderRootsTest::rootsFromMounts() {
    // Besides real disks the list holds /boot and /proc, which must not become roots, a second
    // mount of the SD card, which must appear once, and /mnt/backup/ with a trailing slash, which
    // comes out without it.
    const std::vector<MountPoint> mounts{
        {u"/"_s, u"ext4"_s},
        {u"/boot"_s, u"ext4"_s},
        {u"/proc"_s, u"proc"_s},
        {u"/media/studio/CANON_SD"_s, u"vfat"_s},
        {u"/run/media/studio/USB"_s, u"exfat"_s},
        {u"/srv/retouch"_s, u"cifs"_s},
        {u"/home/studio/nas"_s, u"nfs4"_s},
        {u"/mnt/backup/"_s, u"ext4"_s},
        {u"/media/studio/CANON_SD"_s, u"vfat"_s},
    };
    // Home goes first; a mount inside home, /home/studio/nas, still becomes a root of its own.
    const auto roots = folderRoots(u"/home/studio"_s, mounts);
    QStringList paths;
    QList<FolderRoot::Kind> kinds;
    for (const FolderRoot& root : roots) {
        paths << root.path;
        kinds << root.kind;
    }
    // The whole file system comes last, for disks mounted anywhere else (/data, /srv).
    QCOMPARE(paths, (QStringList{u"/home/studio"_s, u"/media/studio/CANON_SD"_s, u"/run/media/studio/USB"_s,
                                 u"/srv/retouch"_s, u"/home/studio/nas"_s, u"/mnt/backup"_s, u"/"_s}));
    QCOMPARE(kinds.first(), FolderRoot::Kind::Home);
    // Index 3 is /srv/retouch, whose cifs type makes it a network share; index 5 is /mnt/backup,
    // an ext4 disk and so a plain volume.
    QCOMPARE(kinds.at(3), FolderRoot::Kind::NetworkShare);
    QCOMPARE(kinds.at(5), FolderRoot::Kind::Volume);
    QCOMPARE(kinds.last(), FolderRoot::Kind::Computer);
}

// The roots come from the kernel's table, without asking each file system: a share that stopped
// answering must not hold the window's opening.
void FolderRootsTest::mountTableIsRead() {
    // Paths use the mount table's octal escapes, \040 for a space and \011 for a tab; the empty
    // line and the line with one field are skipped, so five lines give three mounts.
    const QByteArray table = "sysfs /sys sysfs rw,nosuid 0 0\n"
                             "//retouch/照片 /mnt/修片\\040电脑 cifs rw,vers=3.0 0 0\n"
                             "/dev/sdb1 /media/studio/CANON\\011SD vfat rw 0 0\n"
                             "\n"
                             "broken-line\n";
    const std::vector<MountPoint> mounts = parseMountTable(table);
    QCOMPARE(mounts.size(), std::size_t(3));
    QCOMPARE(mounts[0].path, u"/sys"_s);
    QCOMPARE(mounts[1].path, u"/mnt/修片 电脑"_s);
    QCOMPARE(mounts[1].fileSystemType, u"cifs"_s);
    QCOMPARE(mounts[2].path, u"/media/studio/CANON\tSD"_s);
    QCOMPARE(mounts[2].fileSystemType, u"vfat"_s);
}

QTEST_GUILESS_MAIN(FolderRootsTest)
#include "tst_folderroots.moc"
