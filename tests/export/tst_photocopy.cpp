// One photo copied into place: byte for byte, with progress, never half-written under its name.
#include "ExportFixture.h"
#include "HostileFiles.h"
#include "export/PhotoCopy.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

class PhotoCopyTest : public QObject {
    Q_OBJECT

private slots:
    void copiesEveryByte_data();
    void copiesEveryByte();
    void replacesAFileOfTheSameName();
    void nameThatFillsAWholeNameIsCopied();
    void missingSourceNamesThePhotoAndWritesNothing();
    void pipeSourceIsRefusedByName();
    void copyKeepsTheSourcesPermissions_data();
    void copyKeepsTheSourcesPermissions();
    void onlyOurOldLeftoversAreRemoved_data();
    void onlyOurOldLeftoversAreRemoved();
};

void PhotoCopyTest::copiesEveryByte_data() {
    QTest::addColumn<qint64>("size");
    // 8 MiB exactly, and 20 MiB + 17 bytes, which is two 8 MiB lots plus 4 MiB and 17 bytes.
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("under one KB") << qint64(1000);
    QTest::newRow("one block exactly") << qint64(8 * 1024 * 1024);
    QTest::newRow("several blocks and a rest") << qint64(20 * 1024 * 1024 + 17);
}

void PhotoCopyTest::copiesEveryByte() {
    QFETCH(qint64, size);
    QTemporaryDir dir;
    QByteArray bytes(size, Qt::Uninitialized);
    // A fixed seed makes the data the same on every run.
    QRandomGenerator generator(42);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    const QString source = test::writeFile(dir.filePath(u"源/照片.jpg"_s), bytes);
    QVERIFY(QDir(dir.path()).mkdir(u"目标"_s));
    const QString target = dir.filePath(u"目标/照片.jpg"_s);

    QList<std::pair<qint64, qint64>> reports;
    // copyPhoto returns the number of bytes copied, which must equal the size, including 0 for an
    // empty file.
    QCOMPARE(copyPhoto(source, target,
                       [&](qint64 copied, qint64 total) {
                           reports.append({copied, total});
                       }),
             size);

    QCOMPARE(test::readAll(target), bytes);
    // Hidden files are listed too, so a leftover temporary copy would show up; only the photo may
    // remain.
    QCOMPARE(QDir(dir.filePath(u"目标"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"照片.jpg"_s});
    // Even an empty file reports at least once, and the last report is (size, size).
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.last(), std::make_pair(size, size));
    // The copied count must rise strictly between reports, with no repeats.
    for (qsizetype i = 1; i < reports.size(); ++i)
        QVERIFY(reports[i].first > reports[i - 1].first);
}

void PhotoCopyTest::replacesAFileOfTheSameName() {
    QTemporaryDir dir;
    const QString source = test::writeFile(dir.filePath(u"a.jpg"_s), "the new photo");
    // The target is longer than the new photo, so a tail of the old bytes would show if the file
    // were only overwritten in place.
    const QString target =
        test::writeFile(dir.filePath(u"out/a.jpg"_s), "an older, longer photo of the same name");
    copyPhoto(source, target);
    QCOMPARE(test::readAll(target), QByteArray("the new photo"));
}

// The temporary copy's name adds to the photo's; it must still fit in one name.
void PhotoCopyTest::nameThatFillsAWholeNameIsCopied() {
    QTemporaryDir dir;
    // 83 × 3 + 4 = 253 bytes, close to the common 255-byte limit on a file name, so the temporary
    // copy's name cannot simply be longer than the photo's.
    const QString name = QString(83, u'照') + u".jpg"_s;
    QCOMPARE(QFile::encodeName(name).size(), 253);
    const QString source = test::writeFile(dir.filePath(name), "a photo with a long name");
    QVERIFY(QDir(dir.path()).mkdir(u"out"_s));
    copyPhoto(source, dir.filePath(u"out/"_s + name));
    QCOMPARE(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    QCOMPARE(test::readAll(dir.filePath(u"out/"_s + name)), QByteArray("a photo with a long name"));
}

void PhotoCopyTest::missingSourceNamesThePhotoAndWritesNothing() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"out"_s));
    try {
        copyPhoto(dir.filePath(u"IMG_0042.jpg"_s), dir.filePath(u"out/IMG_0042.jpg"_s));
        QFAIL("no error");
    } catch (const Error& error) {
        // The message must hold both the photo's name and the system's text for the failure.
        QVERIFY2(error.message().contains(u"IMG_0042.jpg"_s) && error.message().contains(u"No such file"_s),
                 qPrintable(error.message()));
    }
    QCOMPARE(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A pipe under a photo's name would block the export, a device fill the disk.
void PhotoCopyTest::pipeSourceIsRefusedByName() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"out"_s));
    const QString pipe = dir.filePath(u"IMG_0043.jpg"_s);
    tarvolin::test::makePipe(pipe);
    // The result is empty when the call did not return, as the check below reports; the pipe is
    // passed so that the helper can deal with it.
    const auto message = tarvolin::test::runUnlessBlocked(
        [&] {
            try {
                copyPhoto(pipe, dir.filePath(u"out/IMG_0043.jpg"_s));
            } catch (const Error& error) {
                return error.message().toUtf8();
            }
            return QByteArray("no error");
        },
        pipe);
    QVERIFY2(message, "the copy blocked on a pipe");
    // The refusal names the photo and says that it is not a regular file.
    QVERIFY2(QString::fromUtf8(*message).contains(u"IMG_0043.jpg"_s) &&
                 QString::fromUtf8(*message).contains(u"不是普通文件"_s),
             message->constData());
    QCOMPARE(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void PhotoCopyTest::copyKeepsTheSourcesPermissions_data() {
    QTest::addColumn<int>("sourceMode");
    QTest::addColumn<int>("umask");
    QTest::newRow("private") << 0600 << 022;
    QTest::newRow("group may read") << 0640 << 022;
    QTest::newRow("read-only") << 0444 << 022;
    // A umask of 077 would strip the group and other bits from a new file, so 0664 surviving shows
    // that the copy sets its mode from the source.
    QTest::newRow("shared, narrow umask") << 0664 << 077;
}

void PhotoCopyTest::copyKeepsTheSourcesPermissions() {
    QFETCH(int, sourceMode);
    QFETCH(int, umask);
    QTemporaryDir dir;
    const QString source = test::writeFile(dir.filePath(u"a.jpg"_s), "photo");
    QVERIFY(::chmod(QFile::encodeName(source).constData(), mode_t(sourceMode)) == 0);
    QVERIFY(QDir(dir.path()).mkdir(u"out"_s));
    const QString target = dir.filePath(u"out/a.jpg"_s);

    // The umask applies to the whole process, so it is restored on both the normal and the failing
    // path before the checks.
    const mode_t previous = ::umask(mode_t(umask));
    try {
        copyPhoto(source, target);
    } catch (...) {
        ::umask(previous);
        throw;
    }
    ::umask(previous);
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
    // Only the permission bits, 07777, are compared with the source's mode.
    QCOMPARE(int(status.st_mode & 07777), sourceMode);
}

void PhotoCopyTest::onlyOurOldLeftoversAreRemoved_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("removed");
    // A removable leftover is hidden, names a photo with its extension in either case, carries a
    // number of the form shown and ends in .part; each row below breaks one of these rules or is
    // too new.
    QTest::newRow("ours, old") << u".IMG_0001.jpg.1k9x3f.part"_s << 3600 << true;
    QTest::newRow("ours, upper case photo") << u".婚纱 01.JPG.0.part"_s << 3600 << true;
    // Five seconds old is newer than the 600-second cutoff used below, so the file is kept as
    // possibly still being written.
    QTest::newRow("ours, still being written") << u".IMG_0001.jpg.1k9x3f.part"_s << 5 << false;
    QTest::newRow("not a photo's") << u".backup.zip.1k9x3f.part"_s << 3600 << false;
    QTest::newRow("no number") << u".IMG_0001.jpg.part"_s << 3600 << false;
    QTest::newRow("another program's number") << u".IMG_0001.jpg.A1-B2.part"_s << 3600 << false;
    QTest::newRow("not hidden") << u"IMG_0001.jpg.1k9x3f.part"_s << 3600 << false;
}

void PhotoCopyTest::onlyOurOldLeftoversAreRemoved() {
    QFETCH(QString, name);
    QFETCH(int, ageSeconds);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString file = test::writeFile(dir.filePath(name), "part of a photo");
    // The modification time is set back by ageSeconds, and the file is closed at the end of the
    // block before the scan.
    const QDateTime written = QDateTime::currentDateTime().addSecs(-ageSeconds);
    {
        QFile touched(file);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(written, QFileDevice::FileModificationTime));
    }
    // A real photo in the same folder must survive the cleanup.
    const QString photo = test::writeFile(dir.filePath(u"IMG_0001.jpg"_s), "a photo");

    // The cutoff is ten minutes ago, and the return value counts the files removed.
    QCOMPARE(removeLeftoverCopies(dir.path(), QDateTime::currentDateTime().addSecs(-600)), removed ? 1 : 0);
    QCOMPARE(QFile::exists(file), !removed);
    QVERIFY(QFile::exists(photo));
}

QTEST_GUILESS_MAIN(PhotoCopyTest)
#include "tst_photocopy.moc"
