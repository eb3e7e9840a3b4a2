// The requirement sheet as a workbook: its cells, widths, fonts, colours and borders as a
// spreadsheet program reads them, and the names it is saved under.
#include "ExportFixture.h"
#include "export/ExportPlan.h"
#include "export/RequirementSheet.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

namespace {

// Width of the picture table passed to every RequirementSheet here. The cell checks expect columns
// A to L (0 to 11) on each table row and nothing at column M or beyond.
constexpr int PicColumns = 12;

// Reads one member of the .xlsx zip archive by running the external unzip tool with -p, which
// writes the member to standard output. A missing tool, a missing member or the 30 second timeout
// aborts the whole run through qFatal instead of failing a single test.
QByteArray zipEntry(const QString& zip, const QString& entry) {
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, zip, entry});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        qFatal("cannot read %s from %s", qPrintable(entry), qPrintable(zip));
    return unzip.readAllStandardOutput();
}

// The parts of a workbook that the sheet fixes, read from its XML.
struct Workbook {
    // One cell's value and a one-line summary of its style: font name, bold flag, size, colour and
    // the four border styles, in the order the styles pass concatenates them.
    struct Cell {
        QString text;
        QString format;
    };
    QMap<QString, Cell> cells;          // by reference ("A1")
    QMap<QString, double> columnWidths; // "1-4" -> width as stored

    // The three parts are read in a fixed order: shared strings, then styles, then the sheet. The
    // sheet's cells refer to both earlier tables by index.
    explicit Workbook(const QString& path) {
        QStringList strings;
        // Each si element starts a new shared string, and the t elements inside it are appended to
        // it, so several text runs make one string and index n matches the nth si.
        QXmlStreamReader shared(zipEntry(path, u"xl/sharedStrings.xml"_s));
        while (!shared.atEnd()) {
            shared.readNext();
            if (shared.isStartElement() && shared.name() == u"si"_s)
                strings << QString();
            else if (shared.isStartElement() && shared.name() == u"t"_s)
                strings.last() += shared.readElementText();
        }

        // fonts and borders fill in document order, so a list index equals the fontId or borderId
        // that a cell format uses. formats gets one summary per cellXfs xf and is indexed by a
        // cell's s attribute.
        QStringList fonts, borders, formats;
        QXmlStreamReader styles(zipEntry(path, u"xl/styles.xml"_s));
        QString section;
        while (!styles.atEnd()) {
            styles.readNext();
            if (!styles.isStartElement())
                continue;
            // A font summary is built piece by piece: the name is prepended, while b, sz and an
            // rgb colour are appended in document order, giving for example "宋体 bold 9 #FFFF0000".
            // A border gets " side:style" per side, with an empty style when the side has none,
            // hence "left:" in Plain.
            const auto name = styles.name();
            const auto attributes = styles.attributes();
            // section holds the last container entered, so child elements are credited to fonts,
            // borders or cellXfs. cellStyleXfs is tracked so that its own xf entries are not taken
            // as cell formats.
            if (name == u"fonts"_s || name == u"borders"_s || name == u"cellXfs"_s ||
                name == u"cellStyleXfs"_s)
                section = name.toString();
            else if (name == u"font"_s)
                fonts << QString();
            else if (section == u"fonts"_s && name == u"b"_s)
                fonts.last() += u" bold"_s;
            else if (section == u"fonts"_s && name == u"sz"_s)
                fonts.last() += u" "_s + attributes.value(u"val"_s);
            else if (section == u"fonts"_s && name == u"name"_s)
                fonts.last().prepend(attributes.value(u"val"_s).toString());
            else if (section == u"fonts"_s && name == u"color"_s && attributes.hasAttribute(u"rgb"_s))
                fonts.last() += u" #"_s + attributes.value(u"rgb"_s);
            else if (name == u"border"_s)
                borders << QString();
            else if (section == u"borders"_s &&
                     (name == u"left"_s || name == u"right"_s || name == u"top"_s || name == u"bottom"_s))
                borders.last() += u" "_s + name + u':' + attributes.value(u"style"_s);
            else if (section == u"cellXfs"_s && name == u"xf"_s)
                formats << fonts.value(attributes.value(u"fontId"_s).toInt()) +
                               borders.value(attributes.value(u"borderId"_s).toInt());
        }

        // Column widths are keyed by their min-max range as written. Each c element records its
        // reference, type and format at once, so a cell that has a style but no value still
        // appears, with empty text.
        QXmlStreamReader sheet(zipEntry(path, u"xl/worksheets/sheet1.xml"_s));
        QString cell, type;
        while (!sheet.atEnd()) {
            sheet.readNext();
            if (!sheet.isStartElement())
                continue;
            const auto attributes = sheet.attributes();
            if (sheet.name() == u"col"_s) {
                columnWidths.insert(attributes.value(u"min"_s) + u'-' + attributes.value(u"max"_s),
                                    attributes.value(u"width"_s).toDouble());
            } else if (sheet.name() == u"c"_s) {
                cell = attributes.value(u"r"_s).toString();
                type = attributes.value(u"t"_s).toString();
                // The insert happens before any v element is seen; this is what lets the tests
                // require formatted but empty cells to exist.
                cells.insert(cell, {QString(), formats.value(attributes.value(u"s"_s).toInt())});
            } else if (sheet.name() == u"v"_s) {
                const QString value = sheet.readElementText();
                // The value belongs to the last c element seen. Type "s" makes it an index into
                // the shared strings; any other type keeps the raw value text.
                cells[cell].text = type == u"s"_s ? strings.value(value.toInt()) : value;
            }
        }
    }
};

// Only works for single-letter columns: column 0 is A and 11 is L, so PicColumns of 12 stays
// inside A to Z.
QString cellName(int column, int row) {
    return QChar(u'A' + column) + QString::number(row);
}

// Expected summaries in the form Workbook builds them. Header is bold with no borders. Title adds
// an explicit rgb font colour and thin borders. Bordered and Plain are regular 9 point, with and
// without borders.
const QString Header = u"宋体 bold 9 left: right: top: bottom:"_s;
const QString Title = u"宋体 bold 9 #FFFF0000 left:thin right:thin top:thin bottom:thin"_s;
const QString Bordered = u"宋体 9 left:thin right:thin top:thin bottom:thin"_s;
const QString Plain = u"宋体 9 left: right: top: bottom:"_s;

} // namespace

class RequirementSheetTest : public QObject {
    Q_OBJECT

private slots:
    void cellsAndFormats_data();
    void cellsAndFormats();
    void columnWidths();
    void savedUnderANewNameNeverOverAFile_data();
    void savedUnderANewNameNeverOverAFile();
    void spreadsheetReaderReadsItBack();
    void savedWithTheUsersNormalPermissions_data();
    void savedWithTheUsersNormalPermissions();
    void overLongCustomerNameIsSaidToBeTooLong();
};

// Each row gives the export rows and the expected text of columns A, B and C from sheet row 3 on,
// joined with '|'. An empty part means a cell with no value.
void RequirementSheetTest::cellsAndFormats_data() {
    QTest::addColumn<QList<ExportRow>>("rows");
    QTest::addColumn<QStringList>("table"); // rows 3 on: A | B | C

    // With no rows the sheet holds only rows 1 and 2, so lastRow is 2.
    QTest::newRow("empty pic") << QList<ExportRow>() << QStringList();
    // Rows must come out in the given order. A repeated file name gets its own row each time, a
    // missing requirement becomes an empty cell, and "=1+1" must come back as its own text.
    QTest::newRow("rows by fname")
        << QList<ExportRow>{{u"a.jpg"_s, std::nullopt, std::nullopt},
                            {u"b.jpg"_s, u"放大  数量：1  尺寸：24寸"_s, u"调亮"_s},
                            {u"b.jpg"_s, u"相册  数量：1  尺寸：10寸"_s, std::nullopt},
                            {u"gone.jpg"_s, u"摆台  数量：1  尺寸：6寸"_s, u"=1+1"_s}}
        << QStringList{u"a.jpg||"_s, u"b.jpg|放大  数量：1  尺寸：24寸|调亮"_s,
                       u"b.jpg|相册  数量：1  尺寸：10寸|"_s, u"gone.jpg|摆台  数量：1  尺寸：6寸|=1+1"_s};
}

void RequirementSheetTest::cellsAndFormats() {
    QFETCH(QList<ExportRow>, rows);
    QFETCH(QStringList, table);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sheet.xlsx"_s);
    RequirementSheet(u"13800138000"_s, u"张三"_s, {rows.begin(), rows.end()}, PicColumns).write(path);
    const Workbook book(path);

    QCOMPARE(book.cells.value(u"A1"_s).text, u"客户编号：13800138000"_s);
    QCOMPARE(book.cells.value(u"B1"_s).text, u"客户姓名：张三"_s);
    // Row 1 holds only A to C, all in the Header style; the final loop rejects any other cell in
    // row 1.
    QCOMPARE(book.cells.value(u"C1"_s).text, u"取件日期：____________"_s);
    for (const char* cell : {"A1", "B1", "C1"})
        QCOMPARE(book.cells.value(QString::fromLatin1(cell)).format, Header);
    QCOMPARE(book.cells.value(u"A2"_s).text, u"图片文件名称"_s);
    QCOMPARE(book.cells.value(u"B2"_s).text, u"制作要求"_s);
    QCOMPARE(book.cells.value(u"C2"_s).text, u"设计要求"_s);

    // Rows 2 to n + 2 are 9 points across the columns of pic, bordered from A to E; text is
    // written as text, never as a formula.
    const int lastRow = int(rows.size()) + 2;
    // Data starts on row 3, so n rows end on row n + 2; the four-row case ends on row 6.
    QStringList written;
    for (int row = 3; row <= lastRow; ++row) {
        written << book.cells.value(cellName(0, row)).text + u'|' + book.cells.value(cellName(1, row)).text +
                       u'|' + book.cells.value(cellName(2, row)).text;
    }
    QCOMPARE(written, table);
    // Row 2's first three cells take the Title style. Every other cell of rows 2 to lastRow is
    // Bordered in columns A to E and Plain in F to L, and columns D onward carry no text. For
    // example, D2 is Bordered and empty, and F3 is Plain.
    for (int row = 2; row <= lastRow; ++row) {
        for (int column = 0; column < PicColumns; ++column) {
            const QString name = cellName(column, row);
            const QString expected = row == 2 && column < 3 ? Title : column < 5 ? Bordered : Plain;
            QVERIFY2(book.cells.contains(name), qPrintable(name));
            QCOMPARE(book.cells.value(name).format, expected);
            if (column >= 3)
                QCOMPARE(book.cells.value(name).text, QString());
        }
    }
    // Nothing beyond.
    for (const QString& name : book.cells.keys()) {
        // A reference's row is everything after its single-letter column, so "L6" gives 6.
        const int row = name.mid(1).toInt();
        // Every cell must lie within rows 1 to lastRow and columns A to L, and in row 1 only
        // within A to C.
        QVERIFY2(row <= lastRow && name[0] < QChar(u'A' + PicColumns) && (row > 1 || name[0] <= u'C'),
                 qPrintable(name));
    }
}

void RequirementSheetTest::columnWidths() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sheet.xlsx"_s);
    // No data rows are given, so both widths come from the sheet's layout and not from its
    // content. The keys are min-max column ranges: columns 1 to 4 (A to D) share one width and 14
    // to 18 (N to R) the other. The exact map comparison allows no other col element.
    RequirementSheet(u"1"_s, u"2"_s, {}, PicColumns).write(path);
    // The file keeps the width with the cell padding of the standard font: 17 characters are
    // stored as 17.7109375, 17.38 as 18.140625, which spreadsheet programs show as 17 and 17.38.
    QCOMPARE(Workbook(path).columnWidths,
             (QMap<QString, double>{{u"1-4"_s, 17.7109375}, {u"14-18"_s, 18.140625}}));
}

// Each row gives a customer name and the expected base file name: customer number, a hyphen, then
// the name.
void RequirementSheetTest::savedUnderANewNameNeverOverAFile_data() {
    QTest::addColumn<QString>("customerName");
    QTest::addColumn<QString>("base");
    // The slash cannot appear in a file name and is expected to become an underscore.
    QTest::newRow("character a file name refuses") << u"张/三"_s << u"13800138000-张_三"_s;
    // %1 and %2 must stay literal in the file name, so the name is never treated as a placeholder
    // template.
    QTest::newRow("percent signs") << u"a%1b%2"_s << u"13800138000-a%1b%2"_s;
}

void RequirementSheetTest::savedUnderANewNameNeverOverAFile() {
    QFETCH(QString, customerName);
    QFETCH(QString, base);
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"文档"_s); // made when missing
    const RequirementSheet sheet(u"13800138000"_s, customerName, {}, PicColumns);
    // saveInto returns the path it chose; the first save takes the bare base name.
    const QString first = sheet.saveInto(folder);
    QCOMPARE(QFileInfo(first).fileName(), base + u".xlsx"_s);
    const QByteArray firstBytes = test::readAll(first);
    // A second save of the same sheet must not replace the first. It takes " (2)" before the
    // extension, and the next check confirms the first file's bytes are unchanged.
    const QString second = sheet.saveInto(folder);
    QCOMPARE(QFileInfo(second).fileName(), base + u" (2).xlsx"_s);
    QCOMPARE(test::readAll(first), firstBytes);
    // Exactly the two sheets exist. Hidden files are listed too, so no temporary or lock file may
    // remain beside them.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList{base + u" (2).xlsx"_s, base + u".xlsx"_s}));

    // With neither a customer number nor a name, the sheet falls back to a fixed name instead of a
    // base built from empty parts.
    QCOMPARE(QFileInfo(RequirementSheet({}, {}, {}, PicColumns).saveInto(folder)).fileName(),
             u"制作要求.xlsx"_s);
}

// Each row sets the process umask and expects 0666 masked by it: 0666 & ~022 = 0644, 0666 & ~002 =
// 0664, 0666 & ~077 = 0600. So the file must be created with no execute bits.
void RequirementSheetTest::savedWithTheUsersNormalPermissions_data() {
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("002") << 002 << 0664;
    QTest::newRow("077") << 077 << 0600;
}

void RequirementSheetTest::savedWithTheUsersNormalPermissions() {
    QFETCH(int, umask);
    QFETCH(int, mode);
    QTemporaryDir dir;
    // umask applies to the whole process, so it is restored on both the normal and the throwing
    // path; otherwise later tests would create files under the changed mask.
    const mode_t previous = ::umask(mode_t(umask));
    QString path;
    try {
        path = RequirementSheet(u"13800138000"_s, u"张三"_s, {}, PicColumns).saveInto(dir.path());
    } catch (...) {
        ::umask(previous);
        throw;
    }
    ::umask(previous);
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
    // Only the permission and special bits (07777) are compared; the file type bits are masked
    // off.
    QCOMPARE(int(status.st_mode & 07777), mode);
}

// The error must name both the problem and the full customer name, and the failed save must leave
// nothing behind.
void RequirementSheetTest::overLongCustomerNameIsSaidToBeTooLong() {
    QTemporaryDir dir;
    // Each of these characters takes three bytes in UTF-8, so this name alone is 270 bytes.
    const QString name = QString(90, u'张');
    try {
        RequirementSheet(u"13800138000"_s, name, {}, PicColumns).saveInto(dir.path());
        QFAIL("saved under a name no file system takes");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(u"太长"_s) && error.message().contains(name),
                 qPrintable(error.message()));
    }
    // Hidden files are listed too, so not even a partial or temporary file may remain.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The longest name that fits is still saved.
    const QString longest = QString(77, u'张');
    QCOMPARE(QFileInfo(RequirementSheet(u"13800138000"_s, longest, {}, PicColumns).saveInto(dir.path()))
                 .fileName(),
             u"13800138000-"_s + longest + u".xlsx"_s);
}

// The sheet is read with openpyxl, a separate reader, and the fonts, borders, widths and row count
// it reports are compared.
void RequirementSheetTest::spreadsheetReaderReadsItBack() {
    // Debian's openpyxl belongs to the system's interpreter.
    const QString python = QStandardPaths::findExecutable(u"python3"_s, {u"/usr/bin"_s});
    // The test skips instead of failing when the interpreter or the module is missing, so the
    // result depends on the machine's packages.
    if (python.isEmpty() || QProcess::execute(python, {u"-c"_s, u"import openpyxl"_s}) != 0)
        QSKIP("python3-openpyxl is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sheet.xlsx"_s);
    RequirementSheet(u"13800138000"_s, u"张三"_s, {{u"b.jpg"_s, u"放大  数量：1  尺寸：24寸"_s, u"调亮"_s}},
                     PicColumns)
        .write(path);

    // The script prints four lines: A1's value and font; A2's value, font and border; B3, C3, C3's
    // font and the borders of E3 and F3; then the widths of columns A and N and the last used row.
    // font prints "-" when no rgb colour is set.
    const QString script = uR"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
def font(c): f = ws[c].font; return f"{f.name} {f.sz:g} {'bold' if f.b else 'normal'} {f.color.rgb if f.color is not None and f.color.type == 'rgb' else '-'}"
def border(c): b = ws[c].border; return ','.join(str(s.style) for s in (b.left, b.right, b.top, b.bottom))
print(ws['A1'].value, font('A1'))
print(ws['A2'].value, font('A2'), border('A2'))
print(ws['B3'].value, ws['C3'].value, font('C3'), border('E3'), border('F3'))
print(ws.column_dimensions['A'].width, ws.column_dimensions['N'].width, ws.max_row)
)"_s;
    QProcess reader;
    reader.start(python, {u"-c"_s, script, path});
    QVERIFY(reader.waitForFinished(60000));
    QCOMPARE(reader.exitCode(), 0);
    // trimmed drops the final newline, so split yields exactly one entry per printed line.
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).trimmed().split(u'\n');
    // A last row of 3 for one data row matches lastRow = n + 2. E3 has thin borders and F3 has
    // none, matching the A-to-E border range.
    QCOMPARE(lines,
             (QStringList{
                 u"客户编号：13800138000 宋体 9 bold -"_s,
                 u"图片文件名称 宋体 9 bold FFFF0000 thin,thin,thin,thin"_s,
                 u"放大  数量：1  尺寸：24寸 调亮 宋体 9 normal - thin,thin,thin,thin None,None,None,None"_s,
                 u"17.7109375 18.140625 3"_s,
             }));
}

QTEST_GUILESS_MAIN(RequirementSheetTest)
#include "tst_requirementsheet.moc"
