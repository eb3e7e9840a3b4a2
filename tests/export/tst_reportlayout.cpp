// Laying out bands onto pages: groups, columns, page breaks, page numbers, texts set from outside.
#include "export/ReportLayout.h"
#include "platform/Error.h"

#include <QBuffer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

namespace {

ReportObject textObject(const QString& name, const QString& text, QRectF rect = {0, 0, 20, 5}) {
    ReportObject object;
    object.name = name;
    object.text = text;
    object.rect = rect;
    return object;
}

ReportBand makeBand(ReportBand::Kind kind, const QString& name, double height,
                    std::vector<ReportObject> objects) {
    ReportBand band;
    band.kind = kind;
    band.name = name;
    band.height = height;
    band.objects = std::move(objects);
    return band;
}

// The order sheet's photo part: a 39 mm title, groups by production text with a 9 mm header,
// seven 27 mm cells of 28 mm per row, a 7 mm group footer, an 8 mm page footer; 10 mm margins.
ReportTemplate photoSheet() {
    ReportPage page;
    page.bands.push_back(makeBand(ReportBand::Kind::ReportTitle, u"ReportTitle1"_s, 39,
                                  {textObject(u"Memo8"_s, u"客户姓名："_s)}));
    ReportBand group = makeBand(ReportBand::Kind::GroupHeader, u"GroupHeader1"_s, 9,
                                {textObject(u"Group"_s, u"[a2.\"yongtu\"]"_s)});
    group.condition = u"Copy(<a2.\"yongtu\">, 1, 6000)"_s;
    page.bands.push_back(group);
    ReportObject picture;
    picture.kind = ReportObject::Kind::Picture;
    picture.rect = QRectF(0.5, 0, 26, 23);
    picture.text = u"a2.\"logo\""_s;
    ReportBand cells = makeBand(ReportBand::Kind::MasterData, u"Band4"_s, 28,
                                {picture, textObject(u"Cell"_s, u"[a2.\"文件名\"]"_s, {0, 23, 27, 5})});
    cells.dataset = u"a2"_s;
    cells.columns = 7;
    cells.columnWidth = 27;
    cells.columnGap = 0.1;
    page.bands.push_back(cells);
    page.bands.push_back(makeBand(ReportBand::Kind::GroupFooter, u"GroupFooter1"_s, 7,
                                  {textObject(u"Count"_s, u"共： [Count(Band4)]张"_s)}));
    page.bands.push_back(makeBand(ReportBand::Kind::ReportSummary, u"Summary"_s, 46,
                                  {textObject(u"Notice"_s, u"客户确认须知："_s)}));
    page.bands.push_back(makeBand(ReportBand::Kind::PageFooter, u"PageFooter1"_s, 8,
                                  {textObject(u"PageNo"_s, u"第[Page#]页  共[TotalPages#]页"_s)}));
    ReportTemplate report;
    report.pages.push_back(page);
    return report;
}

QByteArray jpeg() {
    static const QByteArray bytes = [] {
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray data;
        QBuffer buffer(&data);
        image.save(&buffer, "JPG", 60);
        return data;
    }();
    return bytes;
}

// `groups` lists how many photos each production text has, in order.
std::map<QString, ReportDataset> photos(const QList<int>& groups) {
    std::vector<QVector<QVariant>> rows;
    for (int group = 0; group < groups.size(); ++group)
        for (int i = 0; i < groups[group]; ++i)
            rows.push_back({u"%1-%2.jpg"_s.arg(group).arg(i), u"用途%1"_s.arg(group), jpeg()});
    std::map<QString, ReportDataset> datasets;
    datasets.emplace(u"a2"_s, ReportDataset(u"a2"_s, {u"fname"_s, u"yongtu"_s, u"logo"_s}, std::move(rows),
                                            {{u"fname"_s, u"文件名"_s}}));
    return datasets;
}

std::vector<const PlacedObject*> objectsNamed(const LaidOutPage& page, const QString& name) {
    std::vector<const PlacedObject*> found;
    for (const PlacedObject& placed : page.objects)
        if (placed.object.name == name)
            found.push_back(&placed);
    return found;
}

QStringList textsOf(const ReportDocument& document, const QString& name) {
    QStringList texts;
    for (const LaidOutPage& page : document.pages)
        for (const PlacedObject* placed : objectsNamed(page, name))
            texts << placed->object.text;
    return texts;
}

} // namespace

class ReportLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void groupOfNineFillsARowAndTwoCells();
    void rowThatDoesNotFitStartsTheNextPage();
    void groupHeaderStaysWithItsFirstRow();
    void objectTexts();
    void emptyDatasetPrintsNoHeader();
    void unknownDataset();
};

void ReportLayoutTest::groupOfNineFillsARowAndTwoCells() {
    const ReportTemplate report = photoSheet();
    const ReportDocument document = ReportLayout(report, photos({9, 2})).run();
    QCOMPARE(document.pageCount(), 1);
    const LaidOutPage& page = document.pages[0];

    QCOMPARE(textsOf(document, u"Group"_s), (QStringList{u"用途0"_s, u"用途1"_s}));
    QCOMPARE(textsOf(document, u"Count"_s), (QStringList{u"共： 9张"_s, u"共： 2张"_s}));
    const auto cells = objectsNamed(page, u"Cell"_s);
    QCOMPARE(cells.size(), 11u);
    // Title 10..49, header 49..58, first row 58..86, second row 86..114, footer, next header 121.
    for (int i = 0; i < 9; ++i) {
        const QRectF rect = cells[i]->object.rect;
        QCOMPARE(rect.x(), 10 + (i % 7) * 27.1);
        QCOMPARE(rect.y(), (i < 7 ? 58.0 : 86.0) + 23);
        QCOMPARE(cells[i]->object.text, u"0-%1.jpg"_s.arg(i));
    }
    QCOMPARE(objectsNamed(page, u"Count"_s)[0]->object.rect.y(), 114.0);
    QCOMPARE(objectsNamed(page, u"Group"_s)[1]->object.rect.y(), 121.0);
    QCOMPARE(cells[9]->object.rect.topLeft(), QPointF(10, 130 + 23));
    QCOMPARE(cells[10]->object.rect.x(), 10 + 27.1);

    int pictures = 0;
    for (const PlacedObject& placed : page.objects)
        if (placed.object.kind == ReportObject::Kind::Picture) {
            QCOMPARE(placed.picture.size(), QSize(30, 20));
            ++pictures;
        }
    QCOMPARE(pictures, 11);
    QCOMPARE(textsOf(document, u"PageNo"_s), QStringList{u"第1页  共1页"_s});
}

void ReportLayoutTest::rowThatDoesNotFitStartsTheNextPage() {
    // Below the title 230 mm are free above the page footer: the header and seven rows take
    // 205 mm, so the eighth row (to 261 mm) does not fit.
    const ReportTemplate report = photoSheet();
    const ReportDocument document = ReportLayout(report, photos({70})).run();
    QCOMPARE(document.pageCount(), 2);
    const double bottom = 297 - 10 - 8;
    for (const LaidOutPage& page : document.pages)
        for (const PlacedObject& placed : page.objects)
            if (placed.object.name != "PageNo"_L1)
                QVERIFY2(placed.object.rect.bottom() <= bottom + 1e-9, qPrintable(placed.object.text));
    QCOMPARE(objectsNamed(document.pages[0], u"Cell"_s).size(), 49u);
    const auto next = objectsNamed(document.pages[1], u"Cell"_s);
    QCOMPARE(next.size(), 21u);
    QCOMPARE(next[0]->object.text, u"0-49.jpg"_s);
    QCOMPARE(next[0]->object.rect.y(), 10.0 + 23);
    // The title is on the first page only; page numbers on both, the page count known on both.
    QCOMPARE(textsOf(document, u"Memo8"_s).size(), 1);
    QCOMPARE(textsOf(document, u"PageNo"_s), (QStringList{u"第1页  共2页"_s, u"第2页  共2页"_s}));
    QCOMPARE(objectsNamed(document.pages[1], u"PageNo"_s)[0]->object.rect.y(), 297.0 - 10 - 8);
    // The summary follows the footer on the second page.
    QCOMPARE(objectsNamed(document.pages[1], u"Count"_s)[0]->object.text, u"共： 70张"_s);
    QCOMPARE(objectsNamed(document.pages[1], u"Notice"_s)[0]->object.rect.y(), 10.0 + 3 * 28 + 7);
}

void ReportLayoutTest::groupHeaderStaysWithItsFirstRow() {
    // Seven rows of the first group end at 49 + 9 + 7 * 28 + 7 = 261 mm: the second group's header
    // would fit above the page footer (to 270 of 279 mm) but its first row would not, so both go to
    // the next page.
    const ReportTemplate report = photoSheet();
    const ReportDocument document = ReportLayout(report, photos({49, 1})).run();
    QCOMPARE(document.pageCount(), 2);
    QCOMPARE(objectsNamed(document.pages[0], u"Group"_s).size(), 1u);
    const auto headers = objectsNamed(document.pages[1], u"Group"_s);
    QCOMPARE(headers.size(), 1u);
    QCOMPARE(headers[0]->object.rect.y(), 10.0);
    QCOMPARE(headers[0]->object.text, u"用途1"_s);
}

void ReportLayoutTest::objectTexts() {
    const ReportTemplate report = photoSheet();
    ReportLayout layout(report, photos({1}));
    // Set texts are printed as they are, brackets included; a name no object has changes nothing.
    layout.setObjectText(u"Memo8"_s, u"客户姓名：王[五]"_s);
    layout.setObjectText(u"Memo30"_s, u"电话：123"_s);
    const ReportDocument document = layout.run();
    QCOMPARE(textsOf(document, u"Memo8"_s), QStringList{u"客户姓名：王[五]"_s});
    QVERIFY(textsOf(document, u"Memo30"_s).isEmpty());
    QCOMPARE(textsOf(document, u"Notice"_s), QStringList{u"客户确认须知："_s});
}

void ReportLayoutTest::emptyDatasetPrintsNoHeader() {
    ReportTemplate report = photoSheet();
    ReportPage& page = report.pages[0];
    page.bands.insert(page.bands.begin() + 1, makeBand(ReportBand::Kind::Header, u"Header1"_s, 9,
                                                       {textObject(u"Header"_s, u"已选照片"_s)}));
    const ReportDocument empty = ReportLayout(report, photos({})).run();
    QCOMPARE(empty.pageCount(), 1);
    QVERIFY(textsOf(empty, u"Header"_s).isEmpty());
    QVERIFY(textsOf(empty, u"Group"_s).isEmpty());
    QCOMPARE(textsOf(empty, u"Notice"_s).size(), 1);
    QCOMPARE(textsOf(ReportLayout(report, photos({2})).run(), u"Header"_s), QStringList{u"已选照片"_s});
}

void ReportLayoutTest::unknownDataset() {
    const ReportTemplate report = photoSheet();
    QVERIFY_THROWS_EXCEPTION(Error, ReportLayout(report, {}).run());
}

QTEST_GUILESS_MAIN(ReportLayoutTest)
#include "tst_reportlayout.moc"
