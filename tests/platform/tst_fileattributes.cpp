/*
 * Checks setHiddenSystem and isHiddenOrSystem on Linux file systems: both report false, and the
 * file's bytes and permission bits stay as they were. A missing file is neither reported hidden
 * nor created by the attempt.
 */
#include "platform/FileAttributes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin::platform;

class TestFileAttributes : public QObject {
    Q_OBJECT

private slots:
    void leavesFileAloneWithoutDosAttributes_data();
    void leavesFileAloneWithoutDosAttributes();
    void missingFileIsNeitherMarkedNorHidden();
};

void TestFileAttributes::leavesFileAloneWithoutDosAttributes_data() {
    QTest::addColumn<QString>("parentFolder");

    QTest::newRow("temporary folder") << QDir::tempPath();
    // A tmpfs folder, which may be absent or unwritable, in which case its row is skipped.
    QTest::newRow("shared memory tmpfs") << u"/dev/shm"_s;
}

void TestFileAttributes::leavesFileAloneWithoutDosAttributes() {
    QFETCH(QString, parentFolder);
    if (!QFileInfo(parentFolder).isWritable()) {
        QSKIP("This folder is not available here.");
    }
    QTemporaryDir folder(parentFolder + u"/tarvolin-attributes-XXXXXX"_s);
    QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
    const QString filePath = folder.filePath(u"selection.db"_s);
    // The length is given explicitly, so all 26 bytes are taken as written, including the
    // non-ASCII ones.
    const QByteArray content("\xFF\xD8\xFF\xE0 not really a picture\n", 26);
    QFile file(filePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    // An uncommon permission set, so any change made by the attribute call would show in the
    // comparison below.
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(file.setPermissions(permissions));

    QVERIFY(!setHiddenSystem(filePath));

    QVERIFY(!isHiddenOrSystem(filePath));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    // The "user" bits describe the caller's access and vary with who runs the test.
    const QFile::Permissions callerBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    QCOMPARE(QFileInfo(filePath).permissions() & ~callerBits, permissions);
}

void TestFileAttributes::missingFileIsNeitherMarkedNorHidden() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString filePath = folder.filePath(u"missing.db"_s);

    // The attempt on a missing file must fail and must not create it, as the last check confirms.
    QVERIFY(!setHiddenSystem(filePath));
    QVERIFY(!isHiddenOrSystem(filePath));
    QVERIFY(!QFile::exists(filePath));
}

QTEST_GUILESS_MAIN(TestFileAttributes)
#include "tst_fileattributes.moc"
