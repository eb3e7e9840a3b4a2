// The order sheet from real databases: its datasets, the shipped template, set texts, missing and
// broken templates, and the pages painted into an image and a PDF.
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "export/OrderSheet.h"
#include "export/OrderSheetTemplate.h"
#include "export/ReportRenderer.h"
#include "export/ReportTemplateFile.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

namespace {

// Print rows are grouped under these production texts; the doubled spaces and full-width colons
// are kept exactly as stored.
const QString Enlargement = u"放大  数量：1  尺寸：24寸"_s;
const QString Album = u"相册  数量：1  尺寸：10寸"_s;

// Makes a 150x100 JPEG of one colour at quality 60; the size lets the sheet test count the placed
// photos, and the colour lets the paint test find them.
QByteArray jpeg(const QColor& colour) {
    QImage image(150, 100, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "JPG", 60);
    return bytes;
}

// A program folder with the studio's details, a selection database with 13 chosen photos (three
// with design requirements, one of them no longer in the folder) and an overall remark, and the
// print rows of the 12 photos still there: 1 without requirement, 9 for an enlargement, 2 for the
// album.
class Sheet {
public:
    // m_program is declared before the connections, so it is built first, and its files exist when
    // the initialisers below open them.
    Sheet()
        : m_selection(test::copySelectionTemplate(m_program, u"selection.dll"_s))
        , m_print(m_program.file(data::ProgramFolder::PrintDatabase))
        , m_settings(m_program.file(data::ProgramFolder::SettingsDatabase)) {
        // The studio's name, telephone and address are written into the settings row; they appear
        // at the top of the sheet.
        data::Query gs(m_settings, u"select * from gs"_s);
        gs.open();
        gs.edit();
        gs.setText(u"GSname"_s, u"玫瑰婚纱摄影"_s);
        gs.setText(u"GStel"_s, u"0755-8888"_s);
        gs.setText(u"addr"_s, u"深圳市福田区"_s);
        gs.post();

        data::Query selection(m_selection, u"select * from pic"_s);
        selection.open();
        data::Query print(m_print, u"select * from pic"_s);
        print.open();
        // Eleven photos, IMG_01 to IMG_11: the first nine are for the enlargement and the last two
        // for the album, and IMG_03 and IMG_11 carry design requirements.
        for (int i = 0; i < 11; ++i) {
            const QString name = u"IMG_%1.jpg"_s.arg(i + 1, 2, 10, QChar(u'0'));
            const QString production = i < 9 ? Enlargement : Album;
            const std::optional<QString> design = i == 2    ? std::optional(u"去眼袋"_s)
                                                  : i == 10 ? std::optional(u"换背景"_s)
                                                            : std::nullopt;
            // Each photo goes into both the selection and the print database; only the print rows
            // get a thumbnail in logo.
            for (data::Query* pic : {&selection, &print}) {
                pic->append();
                pic->setText(u"fname"_s, name);
                pic->setText(u"yongtu"_s, production);
                pic->setText(u"xiugai"_s, design);
                if (pic == &print)
                    pic->setBytes(u"logo"_s, jpeg(i < 9 ? Qt::darkGreen : Qt::darkBlue));
                pic->post();
            }
        }
        // Chosen without a requirement: printed under an empty group header.
        for (data::Query* pic : {&selection, &print}) {
            pic->append();
            pic->setText(u"fname"_s, u"IMG_00.jpg"_s);
            if (pic == &print)
                pic->setBytes(u"logo"_s, jpeg(Qt::darkGreen));
            pic->post();
        }
        // Chosen with a design requirement, but its photo has gone from the folder: no print row.
        selection.append();
        selection.setText(u"fname"_s, u"IMG_99.jpg"_s);
        selection.setText(u"yongtu"_s, Album);
        selection.setText(u"xiugai"_s, u"调亮"_s);
        selection.post();
        // The overall remark lives in its own table of the selection database.
        data::Query beizhu(m_selection, u"select * from beizhu"_s);
        beizhu.open();
        beizhu.append();
        beizhu.setText(u"beizhu"_s, u"加急，周五取件"_s);
        beizhu.post();
    }

    // No file exists at this path until shipTemplate or a test writes one.
    QString templatePath() const { return m_program.file(OrderSheet::TemplateFile); }
    void shipTemplate() const { ReportTemplateFile::write(OrderSheetTemplate::design(), templatePath()); }

    ReportDocument build() {
        return OrderSheet::build(templatePath(), OrderSheet::loadDatasets(m_selection, m_print, m_settings),
                                 u"张三"_s, u"13800138000"_s, QDate(2026, 3, 7));
    }

private:
    test::ProgramFolderFixture m_program;
    data::Connection m_selection;
    data::Connection m_print;
    data::Connection m_settings;
};

// Collects the texts of a page's text objects in the order they were placed.
QStringList textsOf(const LaidOutPage& page) {
    QStringList texts;
    for (const PlacedObject& placed : page.objects)
        if (placed.object.kind == ReportObject::Kind::Text)
            texts << placed.object.text;
    return texts;
}

} // namespace

class OrderSheetTest : public QObject {
    Q_OBJECT

private slots:
    void shippedSheet();
    void templateWithoutSetTexts();
    void missingTemplate();
    void brokenTemplate();
    void paintsIntoImagesAndPdf();
};

void OrderSheetTest::shippedSheet() {
    Sheet sheet;
    sheet.shipTemplate();
    const ReportDocument document = sheet.build();
    // The notices no longer fit below the photos and requirements: a second page.
    QCOMPARE(document.pageCount(), 2);
    // The ordered check runs over the texts of both pages joined together.
    QStringList texts;
    int pictures = 0;
    for (const LaidOutPage& page : document.pages) {
        QCOMPARE(page.size, QSizeF(210, 297));
        // Memo31 and Memo32 form the footer of each page, which is checked separately below, so
        // the page break cannot disturb the ordered check.
        for (const PlacedObject& placed : page.objects) {
            if (placed.object.kind == ReportObject::Kind::Text && placed.object.name != "Memo31"_L1 &&
                placed.object.name != "Memo32"_L1)
                texts << placed.object.text;
            // The bool adds 0 or 1, so only pictures at the 150x100 photo size are counted and
            // other template pictures are ignored.
            pictures +=
                placed.object.kind == ReportObject::Kind::Picture && placed.picture.size() == QSize(150, 100);
        }
    }
    // Twelve pictures, one per print row; IMG_99 has no print row and so no picture.
    QCOMPARE(pictures, 12);
    const QStringList expected{
        u"玫瑰婚纱摄影"_s, u"已选照片"_s, u"地址：深圳市福田区"_s, u"电话：0755-8888"_s, u"客户姓名：张三"_s,
        u"客户电话：13800138000"_s, u"分店："_s,
        // Print rows come ordered by production text, the photo without one first.
        QString(), u"IMG_00.jpg"_s, u"共： 1张"_s, Enlargement, u"IMG_01.jpg"_s, u"IMG_09.jpg"_s,
        u"共： 9张"_s, Album, u"IMG_10.jpg"_s, u"共： 2张"_s, u"客户特别要求："_s, u"IMG_03.jpg"_s,
        u"去眼袋"_s, u"IMG_11.jpg"_s, u"换背景"_s, u"IMG_99.jpg"_s, u"调亮"_s, u"整体备注："_s,
        u"加急，周五取件"_s, u"客户确认须知："_s, u"3.\t设计效果一经确认出片，恕不更改。"_s, u"定稿时间："_s,
        u"取件时间："_s, u"客户姓名（签字）："_s, u"选片门市（签字）："_s};
    // Each expected text is searched from the position of the previous match, so the texts must
    // appear in this order, though others may come between them.
    qsizetype from = 0;
    for (const QString& text : expected) {
        const qsizetype at = texts.indexOf(text, from);
        QVERIFY2(at >= 0, qPrintable(u"missing or out of order: "_s + text));
        from = at;
    }
    for (int i = 0; i < 2; ++i) {
        QStringList footer;
        for (const PlacedObject& placed : document.pages[i].objects)
            if (placed.object.name == "Memo31"_L1 || placed.object.name == "Memo32"_L1)
                footer << placed.object.text;
        // Both pages carry "page N of 2" and the print date passed to build.
        QCOMPARE(footer, (QStringList{u" 第%1页  共2页"_s.arg(i + 1), u"打印日期：2026 年 3 月 7 日"_s}));
    }
}

void OrderSheetTest::templateWithoutSetTexts() {
    Sheet sheet;
    // A minimal template: one MasterData band over dataset a1 holding a single text, and no set
    // texts.
    test::writeFile(sheet.templatePath(),
                    "<report><page><band kind=\"MasterData\" dataset=\"a1\" height=\"6\">"
                    "<text name=\"Memo1\" x=\"0\" y=\"0\" width=\"50\" height=\"6\"><content>[a1.\"文件名\"]"
                    "</content></text></band></page></report>");
    const ReportDocument document = sheet.build();
    QCOMPARE(document.pageCount(), 1);
    const QStringList texts = textsOf(document.pages[0]);
    // The band repeats for each row of a1, which gives 13 texts, the first of them IMG_01.jpg.
    QCOMPARE(texts.size(), 13);
    QCOMPARE(texts.first(), u"IMG_01.jpg"_s);
    // Without set texts, the customer name given to build never reaches the page.
    QVERIFY(!texts.join(u'|').contains(u"张三"_s));
}

void OrderSheetTest::missingTemplate() {
    Sheet sheet;
    // With no template file, build returns a document with no pages rather than throwing.
    QCOMPARE(sheet.build().pageCount(), 0);
}

void OrderSheetTest::brokenTemplate() {
    Sheet sheet;
    // The XML is left unclosed and the band has no dataset; the error must name the template's
    // path and the third line of this text.
    test::writeFile(sheet.templatePath(), "<report>\n<page>\n<band kind=\"MasterData\" height=\"6\"/>\n");
    try {
        sheet.build();
        QFAIL("no error");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(sheet.templatePath()), qPrintable(error.message()));
        QVERIFY2(error.message().contains(u"第 3 行"_s), qPrintable(error.message()));
    }
}

void OrderSheetTest::paintsIntoImagesAndPdf() {
    Sheet sheet;
    sheet.shipTemplate();
    const ReportDocument document = sheet.build();
    // At 72 dpi an A4 page becomes 595x842 pixels: 210 / 25.4 × 72 = 595.3 and 297 / 25.4 × 72 =
    // 841.9, each rounded.
    const QImage image = ReportRenderer::toImage(document.pages.at(0), 72);
    QCOMPARE(image.size(), QSize(595, 842));
    // Converts millimetres to pixels at the same 72 dpi; for example, 60 mm gives round(170.08) =
    // 170.
    const auto at = [&](double xMm, double yMm) {
        return image.pixelColor(qRound(xMm / 25.4 * 72), qRound(yMm / 25.4 * 72));
    };
    QCOMPARE(at(60, 23.5), QColor(Qt::red));                      // the rule under the studio's name
    QCOMPARE(at(11, 41), QColor(0xc0, 0xc0, 0xc0));               // the customer band
    QVERIFY(at(11, 53).red() < 0xa0 && at(11, 53).blue() > 0x60); // purple end of the group header
    QVERIFY(at(198, 53).lightness() > 0xf0);                      // white end of the group header
    QVERIFY(at(23.5, 70).green() > at(23.5, 70).red() + 0x30);    // the first photo

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"sheet.pdf"_s);
    ReportRenderer::writePdf(document, pdf);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // Page objects are counted whether "/Type /Page" is followed by a newline, a carriage return
    // or a space; "/Type /Pages" is not matched, and the total must be the two pages.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);
}

QTEST_MAIN(OrderSheetTest)
#include "tst_ordersheet.moc"
