// The report template file: our own XML, read back as written, errors naming file and line.
#include "export/OrderSheetTemplate.h"
#include "export/ReportTemplateFile.h"
#include "platform/Error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

// Qt Test runs each private slot as a test function; broken is run once for each row that
// broken_data adds, with xml and line fetched from that row.
class ReportTemplateFileTest : public QObject {
    Q_OBJECT

private slots:
    void writtenTemplateReadsBackTheSame();
    void shippedTemplateIsTheDesign();
    void broken_data();
    void broken();
    void unreadableFile();
};

// The design is written to a temporary directory and read back. Comparing the two serialised forms
// checks every field that toXml emits. The checks after it name a few design values explicitly, so
// a field that both write and read drop still fails the test.
void ReportTemplateFileTest::writtenTemplateReadsBackTheSame() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"rose.fr3"_s);
    const ReportTemplate design = OrderSheetTemplate::design();
    ReportTemplateFile::write(design, path);
    const ReportTemplate read = ReportTemplateFile::read(path);
    QCOMPARE(ReportTemplateFile::toXml(read), ReportTemplateFile::toXml(design));

    // Band 2 of the first page is expected to be the band with columns, and band 1 the one whose
    // first object has the gradient fill; reordering the design's bands breaks these indexes.
    const ReportBand& cells = read.pages.at(0).bands.at(2);
    QCOMPARE(cells.name, u"Band4"_s);
    QCOMPARE(cells.columns, 7);
    QCOMPARE(cells.columnWidth, 27.0);
    QCOMPARE(cells.columnGap, 0.1);
    const ReportObject& header = read.pages.at(0).bands.at(1).objects.at(0);
    QCOMPARE(header.fill.kind, ReportFill::Kind::Gradient);
    QCOMPARE(header.fill.color, QColor(0x80, 0x00, 0x80));
    QCOMPARE(header.fill.endColor, QColor(Qt::white));
    QCOMPARE(read.pages.at(0).bands.at(1).condition, u"Copy(<a2.\"yongtu\">, 1, 6000)"_s);
}

// The build writes the program folder's template from the design code, not from a stored file.
void ReportTemplateFileTest::shippedTemplateIsTheDesign() {
    // TARVOLIN_PROGRAM_DIR is a compile-time UTF-8 string. The comparison is byte for byte, so any
    // change in whitespace or attribute order in toXml output shows up here.
    QFile shipped(QString::fromUtf8(TARVOLIN_PROGRAM_DIR) + u"/rose.fr3"_s);
    QVERIFY2(shipped.open(QIODevice::ReadOnly), qPrintable(shipped.fileName()));
    QCOMPARE(shipped.readAll(), ReportTemplateFile::toXml(OrderSheetTemplate::design()));
}

void ReportTemplateFileTest::broken_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("line");

    QTest::newRow("not xml") << QByteArray("<report>\n<page>\n</report>\n") << 3;
    QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?>\n<html/>\n") << 2;
    QTest::newRow("unknown band kind")
        << QByteArray("<report>\n<page>\n\n<band kind=\"Summary\" height=\"5\"/>\n</page>\n</report>\n") << 4;
    QTest::newRow("height not a number")
        << QByteArray("<report>\n<page>\n<band kind=\"PageFooter\" height=\"5mm\"/>\n</page>\n</report>\n")
        << 3;
    QTest::newRow("data band without dataset")
        << QByteArray("<report><page>\n<band kind=\"MasterData\" height=\"5\"/></page></report>") << 2;
    QTest::newRow("unknown object")
        << QByteArray("<report><page><band kind=\"PageFooter\" height=\"5\">\n\n<circle x=\"1\"/>"
                      "</band></page></report>")
        << 3;
    // The text element has x and y but neither width nor height.
    QTest::newRow("object without size")
        << QByteArray("<report><page><band kind=\"PageFooter\" height=\"5\">\n<text x=\"1\" y=\"1\"/>"
                      "</band></page></report>")
        << 2;
    QTest::newRow("bad colour")
        << QByteArray("<report><page><band kind=\"PageFooter\" height=\"5\">\n"
                      "<text x=\"1\" y=\"1\" width=\"1\" height=\"1\">\n<font color=\"reddish\"/>"
                      "</text></band></page></report>")
        << 3;
}

// parse gets the bytes and a path used only in the message. The path has non-ASCII characters, so
// the check also covers that the name reaches the message unchanged.
void ReportTemplateFileTest::broken() {
    QFETCH(QByteArray, xml);
    QFETCH(int, line);
    try {
        ReportTemplateFile::parse(xml, u"/程序/rose.fr3"_s);
        QFAIL("no error");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(u"/程序/rose.fr3"_s), qPrintable(error.message()));
        QVERIFY2(error.message().contains(u"第 %1 行"_s.arg(line)), qPrintable(error.message()));
    }
}

// The directory exists but the file in it is never created, so read has nothing to open.
void ReportTemplateFileTest::unreadableFile() {
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(Error, ReportTemplateFile::read(dir.filePath(u"rose.fr3"_s)));
}

QTEST_GUILESS_MAIN(ReportTemplateFileTest)
#include "tst_reporttemplatefile.moc"
