// The sheet as text for a dot-matrix printer: GB18030 with CR LF, a form feed between the pages,
// only texts, no empty lines, no spaces at the start; and printed, one sheet of paper per page.
#include "TwoPageSheet.h"
#include "export/PlainTextExport.h"

#include <QFile>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

class TestPlainTextExport : public QObject {
    Q_OBJECT

private slots:
    void fileForTheDotMatrixPrinter();
    void printsOneSheetPerPage();
};

// Writes the two-page sheet under a non-ASCII file name, then converts it back with the external
// iconv tool. A nonzero exit means the bytes are not valid GB18030.
void TestPlainTextExport::fileForTheDotMatrixPrinter() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"订单.txt"_s);
    PlainTextExport::write(test::TwoPageSheet::build(), path);

    QProcess iconv;
    iconv.start(u"iconv"_s, {u"-f"_s, u"GB18030"_s, u"-t"_s, u"UTF-8"_s, path});
    QVERIFY(iconv.waitForFinished());
    QCOMPARE(iconv.exitCode(), 0);
    const QString text = QString::fromUtf8(iconv.readAllStandardOutput());
    // The pattern matches a line feed after anything but CR, or a CR before anything but a line
    // feed, so every line break inside the text must be CR LF.
    QVERIFY(!text.contains(QRegularExpression(u"[^\\r]\\n|\\r[^\\n]"_s)));

    // The split gives exactly two parts only when there is a single form feed, so no form feed may
    // follow the last page.
    const QStringList pages = text.split(u'\f');
    QCOMPARE(pages.size(), 2);
    for (int page = 0; page < 2; ++page) {
        QVERIFY(pages[page].endsWith(u"\r\n"_s));
        // Dropping the final CR LF first keeps the split from yielding a trailing empty line.
        const QStringList lines = pages[page].chopped(2).split(u"\r\n"_s);
        for (const QString& line : lines) {
            QVERIFY2(!line.trimmed().isEmpty(), "an empty line");
            QVERIFY2(!line.front().isSpace() && !line.back().isSpace(), qPrintable(line));
            // Box-drawing characters, pipes, plus signs and double hyphens would be the frame of a
            // table, so none may reach the printer.
            QVERIFY2(!line.contains(QRegularExpression(u"[\\x{2500}-\\x{257f}|+]|--"_s)), qPrintable(line));
        }
        QCOMPARE(lines.last(), u"第%1页  共2页"_s.arg(page + 1));
        // Page 0 holds rows 1 to RowsPerPage after the heading line, and page 1 holds rows
        // RowsPerPage + 1 to Rows.
        const int first = page == 0 ? 1 : test::TwoPageSheet::RowsPerPage + 1;
        QCOMPARE(lines.first(), page == 0 ? u"玫瑰婚纱摄影"_s : test::TwoPageSheet::fileName(first));
        // Each row: its file name, then its remark, each on a line of its own.
        const int last = page == 0 ? test::TwoPageSheet::RowsPerPage : test::TwoPageSheet::Rows;
        QStringList expected;
        for (int row = first; row <= last; ++row)
            expected << test::TwoPageSheet::fileName(row)
                     << test::TwoPageSheet::Remark + QString::number(row);
        // On the first page the heading takes index 0, so the row lines are compared from index 1.
        QCOMPARE(lines.mid(page == 0 ? 1 : 0, expected.size()), expected);
    }
}

void TestPlainTextExport::printsOneSheetPerPage() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"printed.pdf"_s);
    {
        QPdfWriter writer(path);
        PlainTextExport::print(PlainTextExport::pages(test::TwoPageSheet::build()), writer);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Matching "/Type /Page" followed by a newline, CR or space leaves out the "/Type /Pages" tree
    // node, so a count of 2 means one sheet for each page.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
}

QTEST_MAIN(TestPlainTextExport)
#include "tst_plaintextexport.moc"
