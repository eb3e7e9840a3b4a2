// Where the folder tree starts.
#include "browse/FolderRoots.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin::browse;

class FolderRootsTest : public QObject {
    Q_OBJECT

private slots:
    void rootsFromMounts();
};

void FolderRootsTest::rootsFromMounts() {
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
    QCOMPARE(kinds.at(3), FolderRoot::Kind::NetworkShare);
    QCOMPARE(kinds.at(5), FolderRoot::Kind::Volume);
    QCOMPARE(kinds.last(), FolderRoot::Kind::Computer);
}

QTEST_GUILESS_MAIN(FolderRootsTest)
#include "tst_folderroots.moc"
