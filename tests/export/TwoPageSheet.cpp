/*
 * Builds a two-page report document from an in-memory template and dataset, for export tests to
 * compare against. The template has one page of three bands: a report title, a master-data band
 * bound to dataset "d" that repeats once per row, and a page footer carrying page counters. build
 * fills "d" with Rows rows of a file name, a numbered remark and a generated JPEG, hands template
 * and data to ReportLayout, and returns what its run produces.
 */
#include "TwoPageSheet.h"

#include "export/ReportLayout.h"

#include <QBuffer>
#include <QImage>

using namespace Qt::StringLiterals;
using namespace tarvolin::exporting;

namespace tarvolin::test {

// Angle brackets, ampersand, quotes, braces and a backslash, so each output format must escape
// something.
const QString TwoPageSheet::Remark = u"<加急> & \"{重要}\" \\ 周五取件"_s;

namespace {

// A text object with only content and position set; font, frame and alignment keep their defaults.
ReportObject text(const QString& content, QRectF rect) {
    ReportObject object;
    object.text = content;
    object.rect = rect;
    return object;
}

ReportBand band(ReportBand::Kind kind, double height, std::vector<ReportObject> objects) {
    ReportBand result;
    result.kind = kind;
    result.height = height;
    result.objects = std::move(objects);
    return result;
}

// A 150 by 100 image of one colour, encoded as JPEG at quality 95 into memory; the flat colour
// lets a test tell which page a picture came from.
QByteArray jpeg(const QColor& colour) {
    QImage image(150, 100, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

} // namespace

QColor TwoPageSheet::pictureColour(int page) {
    // Page 0 is green; every other page number gives blue.
    return page == 0 ? QColor(0, 160, 0) : QColor(0, 0, 200);
}

QString TwoPageSheet::fileName(int row) {
    // From 1: fileName(3) is "IMG_3.jpg".
    return u"IMG_%1.jpg"_s.arg(row);
}

ReportDocument TwoPageSheet::build() {
    ReportPage page; // A4, 10 mm margins: 277 mm for the bands
    ReportObject title = text(u"玫瑰婚纱摄影"_s, {0, 0, 120, 12});
    title.font.family = u"楷体_GB2312"_s;
    title.font.pixels = 29;
    title.font.bold = true;
    title.font.color = Qt::red;
    ReportObject rule;
    rule.kind = ReportObject::Kind::Box;
    rule.rect = QRectF(0, 12.5, 120, 2);
    rule.fill = {ReportFill::Kind::Solid, Qt::red, {}};
    // Copied from the rule so it stays a solid-filled box; only its place and colour change.
    ReportObject silver = rule;
    silver.rect = QRectF(130, 0, 60, 14);
    silver.fill.color = QColor(0xc0, 0xc0, 0xc0);
    page.bands.push_back(band(ReportBand::Kind::ReportTitle, 20, {title, rule, silver}));

    ReportObject picture;
    picture.kind = ReportObject::Kind::Picture;
    picture.rect = QRectF(0, 0, 60, 40);
    // Names the field the picture is drawn from: field "logo" of dataset "d".
    picture.text = u"d.\"logo\""_s;
    picture.frame = {true, true, true, true, 0.2, Qt::black};
    ReportObject name = text(u"[d.\"fname\"]"_s, {65, 0, 60, 8});
    name.frame = {true, true, true, true, 0.1, Qt::black};
    ReportObject remark = text(u"[d.\"remark\"]"_s, {65, 10, 125, 8});
    remark.font.color = Qt::blue;
    remark.hAlign = ReportObject::HAlign::Right;
    ReportObject underline;
    underline.kind = ReportObject::Kind::Line;
    // Zero height makes a horizontal line; its thickness comes from the frame width.
    underline.rect = QRectF(65, 25, 125, 0);
    underline.frame.width = 0.2;
    ReportBand rows = band(ReportBand::Kind::MasterData, 60, {picture, name, remark, underline});
    // Binding to "d" makes this band repeat for each row of that dataset.
    rows.dataset = u"d"_s;
    page.bands.push_back(rows);
    page.bands.push_back(
        band(ReportBand::Kind::PageFooter, 8, {text(u" 第[Page#]页  共[TotalPages#]页"_s, {0, 1, 90, 6})}));
    ReportTemplate report;
    report.pages.push_back(page);

    // The title and four rows fill the first page (20 + 4 x 60 of 269 mm), three rows the second.
    std::vector<QVector<QVariant>> values;
    // Rows 1 to 4 get the green picture and 5 to 7 the blue: after the 8 mm footer 269 mm remain,
    // the title and four rows take 20 + 240 = 260, and a fifth row would need 320.
    for (int i = 1; i <= Rows; ++i)
        values.push_back(QVector<QVariant>{QVariant(fileName(i)), QVariant(Remark + QString::number(i)),
                                           QVariant(jpeg(pictureColour(i <= RowsPerPage ? 0 : 1)))});
    std::map<QString, ReportDataset> datasets;
    // The field names are in the same order as each row's values: name, remark, then picture
    // bytes.
    datasets.emplace(u"d"_s, ReportDataset(u"d"_s, {u"fname"_s, u"remark"_s, u"logo"_s}, std::move(values)));
    ReportLayout layout(report, std::move(datasets));
    return layout.run();
}

} // namespace tarvolin::test
