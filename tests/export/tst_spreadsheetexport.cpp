// The sheet as a workbook, read back by openpyxl: texts in cells in the page's order, the page
// break, the pictures placed, the look of a cell.
#include "TwoPageSheet.h"
#include "export/SpreadsheetExport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

namespace {

// Python run with the workbook path as sys.argv[1], printing one JSON object. "cells" is keyed by
// cell value, so two cells with the same text collapse into the last one read, and each carries
// its row, column, bold flag, font ARGB colour and horizontal alignment. "breaks" holds the row
// break ids. "pictures" counts '<xdr:pic>' in the first drawing part only, and is 0 with no
// drawing. "merged" counts merged ranges.
const char* const ReadBack = R"(
import json, sys, zipfile, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.active
cells = {}
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is not None:
            cells[cell.value] = {'row': cell.row, 'column': cell.column, 'bold': bool(cell.font.b),
                                 'colour': str(cell.font.color.rgb) if cell.font.color else '',
                                 'align': cell.alignment.horizontal or ''}
drawing = [n for n in zipfile.ZipFile(sys.argv[1]).namelist() if n.startswith('xl/drawings/drawing')]
anchors = zipfile.ZipFile(sys.argv[1]).read(drawing[0]).decode().count('<xdr:pic>') if drawing else 0
print(json.dumps({'cells': cells, 'breaks': [b.id for b in sheet.row_breaks.brk], 'pictures': anchors,
                  'merged': len(sheet.merged_cells.ranges)}))
)";

// The fixed system interpreter is preferred when it exists; otherwise the name is left to the PATH
// search.
QString python() {
    return QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
}

} // namespace

class TestSpreadsheetExport : public QObject {
    Q_OBJECT

private slots:
    void cellsPagesAndPictures();
};

void TestSpreadsheetExport::cellsPagesAndPictures() {
    QTemporaryDir dir;
    // A non-ASCII file name, so the export must cope with such paths as well as such cell texts.
    const QString path = dir.filePath(u"订单.xlsx"_s);
    SpreadsheetExport::write(test::TwoPageSheet::build(), path);
    QVERIFY(QFile::exists(path));

    QProcess process;
    // With "-c" the script is the program text, and the path after it arrives as sys.argv[1].
    process.start(python(), {u"-c"_s, QString::fromUtf8(ReadBack), path});
    QVERIFY(process.waitForFinished(60000));
    // Only a missing openpyxl skips the test. Any other failure still falls through to the
    // exit-code comparison and fails it.
    if (process.exitCode() != 0 && process.readAllStandardError().contains("No module named 'openpyxl'"))
        QSKIP("python3-openpyxl is not installed");
    QCOMPARE(process.exitCode(), 0);
    const QJsonObject book = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    const QJsonObject cells = book[u"cells"_s].toObject();

    const QJsonObject title = cells[u"玫瑰婚纱摄影"_s].toObject();
    QVERIFY(title[u"bold"_s].toBool());
    QCOMPARE(title[u"colour"_s].toString(), u"FFFF0000"_s);

    // One break, before the second page's first row; every row's texts in order of the page.
    const QJsonArray breaks = book[u"breaks"_s].toArray();
    QCOMPARE(breaks.size(), 1);
    // For example, a break id of 40 puts the second page's first row at 41.
    const int pageTwo = breaks[0].toInt() + 1; // a break is the last row of its page
    int previous = title[u"row"_s].toInt();
    for (int row = 1; row <= test::TwoPageSheet::Rows; ++row) {
        const QJsonObject name = cells[test::TwoPageSheet::fileName(row)].toObject();
        const QJsonObject remark = cells[test::TwoPageSheet::Remark + QString::number(row)].toObject();
        QVERIFY2(!name.isEmpty() && !remark.isEmpty(), qPrintable(test::TwoPageSheet::fileName(row)));
        // Each file name must sit below the previous row's remark, which keeps the rows in page
        // order.
        QVERIFY(name[u"row"_s].toInt() > previous);
        QVERIFY(remark[u"row"_s].toInt() > name[u"row"_s].toInt());
        QCOMPARE(remark[u"align"_s].toString(), u"right"_s);
        // Names of rows past RowsPerPage must be on or after the second page's first row; all
        // earlier names must come before it.
        QCOMPARE(name[u"row"_s].toInt() >= pageTwo, row > test::TwoPageSheet::RowsPerPage);
        QVERIFY(name[u"column"_s].toInt() > 1); // right of the picture
        previous = remark[u"row"_s].toInt();
    }
    QVERIFY(cells.contains(u" 第1页  共2页"_s) && cells.contains(u" 第2页  共2页"_s));
    // One placed picture per row of the sheet.
    QCOMPARE(book[u"pictures"_s].toInt(), test::TwoPageSheet::Rows);
    QVERIFY(book[u"merged"_s].toInt() > 0);
}

QTEST_MAIN(TestSpreadsheetExport)
#include "tst_spreadsheetexport.moc"
