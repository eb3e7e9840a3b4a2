// Export files are written whole or not at all: a failed write leaves the earlier file as it was.
#include "ReadOnlyFolder.h"
#include "export/AtomicFile.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

namespace {

// An unreadable or missing file reads as empty, so a comparison fails instead of throwing.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes through a library that takes a file name, as the workbook does.
void writeByName(const QString& path, const QByteArray& bytes) {
    // writeThrough hands the callback a temporary path; a failed open or a short write is reported
    // by throwing Error, as a library would fail.
    AtomicFile::writeThrough(path, [&](const QString& temporary) {
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            throw Error(u"cannot write"_s);
    });
}

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT

private slots:
    void replacesWhole_data();
    void replacesWhole();
    void failureLeavesEarlierFile_data();
    void failureLeavesEarlierFile();
    void failingWriterLeavesNothingBehind();
};

// Each test using these rows runs twice: once through write with the bytes, once through
// writeThrough with a file name.
void TestAtomicFile::replacesWhole_data() {
    QTest::addColumn<bool>("byName");
    QTest::newRow("bytes") << false;
    QTest::newRow("by name") << true;
}

// The second content is shorter than the first, so any tail of the first left in place would show.
void TestAtomicFile::replacesWhole() {
    QFETCH(bool, byName);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"订单.txt"_s);
    const auto write = [&](const QByteArray& bytes) {
        byName ? writeByName(path, bytes) : AtomicFile::write(path, bytes);
    };
    write("a longer first content");
    write("second");
    QCOMPARE(contentOf(path), QByteArray("second"));
    // Hidden files are listed too, so a leftover temporary file would appear next to the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"订单.txt"_s});
    // Readable by others as any new file, not private like a temporary one.
    QVERIFY(QFile::permissions(path) & QFileDevice::ReadOther);
}

void TestAtomicFile::failureLeavesEarlierFile_data() {
    replacesWhole_data();
}

// The folder turns read-only after the first write; the second write must throw with the path in
// its message and leave the earlier bytes as they were.
void TestAtomicFile::failureLeavesEarlierFile() {
    QFETCH(bool, byName);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"订单.txt"_s);
    AtomicFile::write(path, "earlier");
    test::ReadOnlyFolder readOnly(dir.path());
    // Where the folder stays writable the failure cannot be produced, so the test is skipped.
    if (!readOnly.isEffective())
        QSKIP("cannot make a folder read-only here");
    try {
        byName ? writeByName(path, "later") : AtomicFile::write(path, "later");
        QFAIL("no error");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(path), qPrintable(error.message()));
    }
    QCOMPARE(contentOf(path), QByteArray("earlier"));
}

// The writer has already written part of its file when it throws; the Error must reach the caller,
// the earlier file must be unchanged and no temporary may remain.
void TestAtomicFile::failingWriterLeavesNothingBehind() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"订单.xlsx"_s);
    AtomicFile::write(path, "earlier");
    QVERIFY_THROWS_EXCEPTION(Error, AtomicFile::writeThrough(path, [](const QString& temporary) {
                                 QFile file(temporary);
                                 QVERIFY(file.open(QIODevice::WriteOnly));
                                 file.write("half");
                                 throw Error(u"the library gave up"_s);
                             }));
    QCOMPARE(contentOf(path), QByteArray("earlier"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"订单.xlsx"_s});
}

QTEST_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
