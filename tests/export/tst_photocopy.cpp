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

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

class PhotoCopyTest : public QObject {
    Q_OBJECT

private slots:
    void copiesEveryByte_data();
    void copiesEveryByte();
    void replacesAFileOfTheSameName();
    void missingSourceNamesThePhotoAndWritesNothing();
    void pipeSourceIsRefusedByName();
};

void PhotoCopyTest::copiesEveryByte_data() {
    QTest::addColumn<qint64>("size");
    QTest::newRow("empty") << qint64(0);
    QTest::newRow("under one KB") << qint64(1000);
    QTest::newRow("one block exactly") << qint64(8 * 1024 * 1024);
    QTest::newRow("several blocks and a rest") << qint64(20 * 1024 * 1024 + 17);
}

void PhotoCopyTest::copiesEveryByte() {
    QFETCH(qint64, size);
    QTemporaryDir dir;
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char& byte : bytes)
        byte = char(generator.bounded(256));
    const QString source = test::writeFile(dir.filePath(u"源/照片.jpg"_s), bytes);
    QVERIFY(QDir(dir.path()).mkdir(u"目标"_s));
    const QString target = dir.filePath(u"目标/照片.jpg"_s);

    QList<std::pair<qint64, qint64>> reports;
    QCOMPARE(copyPhoto(source, target,
                       [&](qint64 copied, qint64 total) {
                           reports.append({copied, total});
                       }),
             size);

    QCOMPARE(test::readAll(target), bytes);
    QCOMPARE(QDir(dir.filePath(u"目标"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"照片.jpg"_s});
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.last(), std::make_pair(size, size));
    for (qsizetype i = 1; i < reports.size(); ++i)
        QVERIFY(reports[i].first > reports[i - 1].first);
}

void PhotoCopyTest::replacesAFileOfTheSameName() {
    QTemporaryDir dir;
    const QString source = test::writeFile(dir.filePath(u"a.jpg"_s), "the new photo");
    const QString target =
        test::writeFile(dir.filePath(u"out/a.jpg"_s), "an older, longer photo of the same name");
    copyPhoto(source, target);
    QCOMPARE(test::readAll(target), QByteArray("the new photo"));
}

void PhotoCopyTest::missingSourceNamesThePhotoAndWritesNothing() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"out"_s));
    try {
        copyPhoto(dir.filePath(u"IMG_0042.jpg"_s), dir.filePath(u"out/IMG_0042.jpg"_s));
        QFAIL("no error");
    } catch (const Error& error) {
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
    QVERIFY2(QString::fromUtf8(*message).contains(u"IMG_0043.jpg"_s) &&
                 QString::fromUtf8(*message).contains(u"不是普通文件"_s),
             message->constData());
    QCOMPARE(QDir(dir.filePath(u"out"_s)).entryList(QDir::Files | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(PhotoCopyTest)
#include "tst_photocopy.moc"
