/*
 * Checks how PrintRows picks rows of a selection whose photo file exists, and how it writes them
 * with thumbnails into a separate print database. collect matches each row's file name against a
 * list of files on disk, keeping row order. write clears the pic table, adds one record per
 * printable row and reports progress after each. Data comes from ExportFixture, and decoded and
 * difference inspect stored picture bytes and compare them loosely with a reference.
 */
#include "ExportFixture.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "export/PrintRows.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTest>

using namespace Qt::StringLiterals;
using tarvolin::exporting::PrintableRow;
using tarvolin::exporting::PrintRows;

namespace {

// Reads an image from bytes in memory, and optionally reports the detected format name, such as
// "jpeg".
QImage decoded(const QByteArray& bytes, QByteArray* format = nullptr) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // With auto-transform off, an orientation tag is ignored, so the size checks see the stored
    // pixels.
    reader.setAutoTransform(false); // the stored picture itself must stand upright
    if (format)
        *format = reader.format();
    return reader.read();
}

// Mean absolute difference of the grey levels, after scaling both to the same small size.
double difference(const QImage& a, const QImage& b) {
    // Scaling both to 32 by 32 grey removes size and compression differences. The mean lies
    // between 0 and 255, so thresholds of 20 or 8 allow only small drift.
    const QImage x = a.scaled(32, 32).convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.scaled(32, 32).convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int row = 0; row < 32; ++row)
        for (int col = 0; col < 32; ++col)
            sum += std::abs(int(x.constScanLine(row)[col]) - int(y.constScanLine(row)[col]));
    return sum / (32 * 32);
}

} // namespace

class TestPrintRows : public QObject {
    Q_OBJECT

private slots:
    void collectsRowsWhoseFileIsListed_data();
    void collectsRowsWhoseFileIsListed();
    void writesOneRowPerPrintableRow();
    void unreadablePhotoGetsThePlaceholder();
};

void TestPrintRows::collectsRowsWhoseFileIsListed_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("expected"); // "key>file" per printable row, in the rows' order

    // A key whose file is gone is dropped. A case-only match to a single file keeps the file's own
    // spelling. An exact match beats a case twin, and two case twins leave the row out.
    QTest::newRow("vanished file skipped")
        << QStringList{u"a.jpg"_s, u"c.jpg"_s} << QStringList{u"a.jpg"_s, u"gone.jpg"_s, u"c.jpg"_s}
        << QStringList{u"a.jpg>a.jpg"_s, u"c.jpg>c.jpg"_s};
    QTest::newRow("case alone differs from the one file")
        << QStringList{u"IMG_1.JPG"_s} << QStringList{u"img_1.jpg"_s}
        << QStringList{u"img_1.jpg>IMG_1.JPG"_s};
    QTest::newRow("exact file wins over its case twin")
        << QStringList{u"a.jpg"_s, u"A.jpg"_s} << QStringList{u"A.jpg"_s} << QStringList{u"A.jpg>A.jpg"_s};
    QTest::newRow("two case twins: neither is sure")
        << QStringList{u"a.jpg"_s, u"A.jpg"_s} << QStringList{u"A.JPG"_s} << QStringList{};
}

void TestPrintRows::collectsRowsWhoseFileIsListed() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, expected);
    tarvolin::test::ExportFixture fixture;
    QVERIFY(fixture.isValid());
    for (const QString& key : keys)
        fixture.addRow(key, u"放大"_s);

    QStringList got;
    for (const PrintableRow& row : PrintRows::collect(fixture.selection(), files))
        got << row.fname + u'>' + row.file;
    QCOMPARE(got, expected);
}

void TestPrintRows::writesOneRowPerPrintableRow() {
    tarvolin::test::ExportFixture fixture;
    QVERIFY(fixture.isValid());
    // The three rows are a full one, an empty remark with no modification, and one whose file does
    // not exist.
    fixture.addRow(u"b.jpg"_s, u"放大  数量：1"_s, u"去眼袋"_s);
    fixture.addRow(u"a.jpg"_s, u""_s, std::nullopt);
    fixture.addRow(u"gone.jpg"_s, u"摆台"_s);
    // The print database lies in the same folder as the selection template.
    const QString printPath = QFileInfo(fixture.selectionTemplate()).dir().filePath(u"dayin.dll"_s);
    tarvolin::data::Connection print(printPath);
    // A row of an earlier print must go.
    tarvolin::data::Query old(print, u"select * from pic"_s);
    old.open();
    old.append();
    old.setText(u"fname"_s, u"old.jpg"_s);
    old.post();

    QList<int> progress;
    // The callback runs once per written row. gone.jpg is not collected, so the total is 2 and
    // done runs 1 then 2.
    PrintRows::write(print, fixture.photoFolder(), PrintRows::collect(fixture.selection(), fixture.files()),
                     [&](int done, int total) {
                         QCOMPARE(total, 2);
                         progress << done;
                     });
    QCOMPARE(progress, (QList<int>{1, 2}));

    // Ordering by id shows the records keep the selection's order, so b.jpg comes first.
    tarvolin::data::Query pic(print, u"select * from pic order by id"_s);
    pic.open();
    QCOMPARE(pic.rowCount(), 2);
    QCOMPARE(pic.text(u"fname"_s), u"b.jpg"_s);
    QCOMPARE(pic.text(u"yongtu"_s), u"放大  数量：1"_s);
    QCOMPARE(pic.text(u"xiugai"_s), u"去眼袋"_s);
    QVERIFY(pic.isNull(u"kehuid"_s));
    QVERIFY(pic.isNull(u"dalei"_s));
    QByteArray format;
    const QImage turned = decoded(pic.bytes(u"logo"_s), &format);
    QCOMPARE(format, QByteArray("jpeg"));
    // Stored 1200x1800 with orientation 6: shown, and so printed, 1800x1200.
    QCOMPARE(turned.size(), QSize(150, 100));
    // The reference is a.jpg, so a difference below 20 shows the rotation turned the right way.
    QImageReader reference(fixture.photo(u"a.jpg"_s)); // the same picture stored upright
    QVERIFY(difference(turned, reference.read()) < 20);

    pic.next();
    QCOMPARE(pic.text(u"fname"_s), u"a.jpg"_s);
    // An empty remark is stored as null, not as an empty string.
    QVERIFY(pic.isNull(u"yongtu"_s));
    QVERIFY(pic.isNull(u"xiugai"_s));
    QCOMPARE(decoded(pic.bytes(u"logo"_s)).size(), QSize(150, 100));
}

void TestPrintRows::unreadablePhotoGetsThePlaceholder() {
    tarvolin::test::ExportFixture fixture;
    QVERIFY(fixture.isValid());
    fixture.addRow(u"e.jpg"_s); // a file of no bytes
    const QString printPath = QFileInfo(fixture.selectionTemplate()).dir().filePath(u"dayin.dll"_s);
    tarvolin::data::Connection print(printPath);
    PrintRows::write(print, fixture.photoFolder(), PrintRows::collect(fixture.selection(), fixture.files()));

    tarvolin::data::Query pic(print, u"select * from pic"_s);
    pic.open();
    QCOMPARE(pic.rowCount(), 1);
    QCOMPARE(pic.text(u"fname"_s), u"e.jpg"_s);
    const QImage logo = decoded(pic.bytes(u"logo"_s));
    // The placeholder is square, 150 by 150, and a difference below 8 means it is that picture.
    QCOMPARE(logo.size(), QSize(150, 150));
    QVERIFY(difference(logo, PrintRows::placeholder()) < 8);
}

QTEST_MAIN(TestPrintRows)
#include "tst_printrows.moc"
