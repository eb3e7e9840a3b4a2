/*
 * Builds the order sheet template in code, band by band, with positions in millimetres across a
 * 190 mm printable width. text creates a text object, and coloured, filled and framed each take an
 * object by value and return a changed copy, so they nest around it. band wraps objects with a
 * kind, name and height. design stacks the title, the photo groups, the design requirements, the
 * remarks, the confirmation and the page footer on one page in that order.
 */
#include "export/OrderSheetTemplate.h"

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

using HAlign = ReportObject::HAlign;
using VAlign = ReportObject::VAlign;

const QColor Maroon(0x80, 0x00, 0x00);
const QColor Purple(0x80, 0x00, 0x80);
const QColor Silver(0xc0, 0xc0, 0xc0);
const QColor LightGrey(0xe8, 0xe8, 0xe8);

// The defaults give 12 px text, left-aligned and vertically centred; content may hold bracketed
// expressions such as [Page#] for the layout to evaluate.
ReportObject text(const QString& name, QRectF rect, const QString& content, double pixels = 12,
                  HAlign hAlign = HAlign::Left, VAlign vAlign = VAlign::Center) {
    ReportObject object;
    object.kind = ReportObject::Kind::Text;
    object.name = name;
    object.rect = rect;
    object.text = content;
    object.font.pixels = pixels;
    object.hAlign = hAlign;
    object.vAlign = vAlign;
    return object;
}

ReportObject coloured(ReportObject object, const QColor& colour, bool bold = false) {
    object.font.color = colour;
    object.font.bold = bold;
    return object;
}

ReportObject filled(ReportObject object, const QColor& colour) {
    object.fill.kind = ReportFill::Kind::Solid;
    object.fill.color = colour;
    return object;
}

// Sets all four sides; with the defaults the frame is black and 0.1 wide.
ReportObject framed(ReportObject object, const QColor& colour = Qt::black, double width = 0.1) {
    object.frame = {true, true, true, true, width, colour};
    return object;
}

// An underlined blank to write on by hand.
ReportObject blank(double x, double y, double width) {
    ReportObject line;
    line.kind = ReportObject::Kind::Line;
    line.rect = QRectF(x, y, width, 0);
    line.frame.width = 0.2;
    return line;
}

ReportBand band(ReportBand::Kind kind, const QString& name, double height,
                std::vector<ReportObject> objects) {
    ReportBand result;
    result.kind = kind;
    result.name = name;
    result.height = height;
    result.objects = std::move(objects);
    return result;
}

// Memo8, Memo9 and Memo30 hold only labels here; OrderSheet::build gives them the customer's and
// the studio's details. The red rule sits just under the 12-high studio name, and the silver box
// from 26 to 36 lies behind the customer line at 27 to 35.
ReportBand title() {
    ReportObject studio =
        coloured(text(u"Memo1"_s, {0, 0, 148, 12}, u"[a3.\"影楼名称\"]"_s, 29), Qt::red, true);
    studio.font.family = u"楷体_GB2312"_s;
    ReportObject rule;
    rule.kind = ReportObject::Kind::Box;
    rule.name = u"Shape1"_s;
    rule.rect = QRectF(0, 12.5, 148, 2);
    rule.fill = {ReportFill::Kind::Solid, Qt::red, {}};
    // The nested helpers give white bold 19 px text on a maroon fill with a maroon frame, right of
    // the studio name, from 150 to 190.
    ReportObject chosen =
        framed(filled(coloured(text(u"Memo2"_s, {150, 1, 40, 12}, u"已选照片"_s, 19, HAlign::Center),
                               Qt::white, true),
                      Maroon),
               Maroon);
    ReportObject silver;
    silver.kind = ReportObject::Kind::Box;
    silver.name = u"Shape2"_s;
    silver.rect = QRectF(0, 26, 190, 10);
    silver.fill = {ReportFill::Kind::Solid, Silver, {}};
    return band(ReportBand::Kind::ReportTitle, u"ReportTitle1"_s, 39,
                {studio, rule, chosen, text(u"Memo3"_s, {0, 17, 125, 7}, u"地址：[a3.\"地址\"]"_s),
                 text(u"Memo30"_s, {125, 17, 65, 7}, u"电话："_s, 12, HAlign::Right), silver,
                 text(u"Memo8"_s, {2, 27, 60, 8}, u"客户姓名："_s),
                 text(u"Memo9"_s, {64, 27, 62, 8}, u"联系电话："_s),
                 text(u"Memo10"_s, {128, 27, 14, 8}, u"分店："_s), blank(142, 33.5, 46)});
}

std::vector<ReportBand> photos() {
    ReportObject header = coloured(text(u"Memo11"_s, {0, 1, 190, 7}, u"[a2.\"yongtu\"]"_s, 14), Qt::white);
    header.fill = {ReportFill::Kind::Gradient, Purple, Qt::white};
    ReportBand group = band(ReportBand::Kind::GroupHeader, u"GroupHeader1"_s, 9, {header});
    group.condition = u"Copy(<a2.\"yongtu\">, 1, 6000)"_s;

    ReportObject picture;
    picture.kind = ReportObject::Kind::Picture;
    picture.name = u"Picture1"_s;
    picture.rect = QRectF(0.5, 0, 26, 23);
    picture.text = u"a2.\"logo\""_s;
    // Seven columns of 27 with gaps of 0.1 take 7 × 27 + 6 × 0.1 = 189.6, within the 190 width.
    // Each cell is a 26 × 23 picture over a 5-high file name, filling the band's 28.
    ReportBand cells =
        band(ReportBand::Kind::MasterData, u"Band4"_s, 28,
             {picture, text(u"Memo12"_s, {0, 23, 27, 5}, u"[a2.\"文件名\"]"_s, 12, HAlign::Center)});
    cells.dataset = u"a2"_s;
    cells.columns = 7;
    cells.columnWidth = 27;
    cells.columnGap = 0.1;

    // Shows Count(Band4), right-aligned in bold blue.
    ReportBand footer =
        band(ReportBand::Kind::GroupFooter, u"GroupFooter1"_s, 7,
             {coloured(text(u"Memo13"_s, {90, 0.5, 100, 6}, u"共： [Count(Band4)]张"_s, 12, HAlign::Right),
                       Qt::blue, true)});
    return {group, cells, footer};
}

std::vector<ReportBand> designRequirements() {
    ReportBand header = band(
        ReportBand::Kind::Header, u"Header1"_s, 9,
        {filled(coloured(text(u"Memo14"_s, {0, 1, 190, 7}, u"客户特别要求："_s, 14), Qt::blue), LightGrey)});
    // Three framed cells of 27, 97 and 62 add up to 186, and their height of 6 matches the band's.
    ReportBand rows = band(ReportBand::Kind::MasterData, u"MasterData2"_s, 6,
                           {framed(text(u"Memo15"_s, {0, 0, 27, 6}, u"[a5.\"文件名\"]"_s)),
                            framed(text(u"Memo16"_s, {27, 0, 97, 6}, u"[a5.\"后期设计\"]"_s)),
                            framed(text(u"Memo17"_s, {124, 0, 62, 6}, u"[a5.\"yongtu\"]"_s))});
    rows.dataset = u"a5"_s;
    return {header, rows};
}

std::vector<ReportBand> remarks() {
    ReportBand header =
        band(ReportBand::Kind::Header, u"Header2"_s, 10,
             {filled(coloured(text(u"Memo18"_s, {0, 2, 190, 8}, u"整体备注："_s, 16), Qt::blue), LightGrey)});
    // Top-aligned and word-wrapped, so a long remark breaks inside its 187 × 11 box instead of
    // running on one line.
    ReportObject remark = framed(
        text(u"Memo19"_s, {0, 0.5, 187, 11}, u"[frxDBDataset3.\"备注\"]"_s, 12, HAlign::Left, VAlign::Top));
    remark.wordWrap = true;
    ReportBand rows = band(ReportBand::Kind::MasterData, u"MasterData3"_s, 12, {remark});
    rows.dataset = u"frxDBDataset3"_s;
    return {header, rows};
}

ReportBand confirmation() {
    std::vector<ReportObject> objects{
        coloured(text(u"Memo20"_s, {0, 2, 190, 7}, u"客户确认须知："_s, 16), Qt::blue),
        text(u"Memo21"_s, {0, 9, 190, 5},
             u"1.\t对您的照片如有特殊制作要求，请在选片时告知您的选片师，如加字留言、修片部位等等。"_s),
        text(u"Memo22"_s, {0, 14, 190, 5},
             u"2.\t选片结束，本生产数据立即上传至服务器安排生产设计，恕不更退。"_s),
        text(u"Memo23"_s, {0, 19, 190, 5}, u"3.\t设计效果一经确认出片，恕不更改。"_s),
        text(
            u"Memo24"_s, {0, 24, 190, 5},
            u"4.专业彩扩师将按照人像处理校色标准校色。因属性不同，成品色彩与液晶显示屏有一定色差，属正常现象。"_s),
    };
    // Adds a bold 13 px caption with a line to write on after it; caption and line always span 90
    // together. Memo25 at x 0 with a 22-wide label gets a line from 22 to 90 at y 36.5.
    const auto signature = [&](const QString& name, double x, double y, double labelWidth,
                               const QString& label) {
        ReportObject caption = text(name, {x, y, labelWidth, 6}, label, 13);
        caption.font.bold = true;
        objects.push_back(caption);
        objects.push_back(blank(x + labelWidth, y + 5.5, 90 - labelWidth));
    };
    signature(u"Memo25"_s, 0, 31, 22, u"定稿时间："_s);
    signature(u"Memo26"_s, 100, 31, 22, u"取件时间："_s);
    signature(u"Memo27"_s, 0, 39, 42, u"客户姓名（签字）："_s);
    signature(u"Memo28"_s, 100, 39, 42, u"选片门市（签字）："_s);
    return band(ReportBand::Kind::ReportSummary, u"Footer1"_s, 46, std::move(objects));
}

ReportBand pageFooter() {
    return band(
        ReportBand::Kind::PageFooter, u"PageFooter1"_s, 8,
        {text(u"Memo31"_s, {0, 1, 90, 6}, u" 第[Page#]页  共[TotalPages#]页"_s),
         text(u"Memo32"_s, {90, 1, 100, 6},
              u"打印日期：[YEAROF(DATE)] 年 [MONTHOF(DATE)] 月 [DAYOF(DATE)] 日"_s, 12, HAlign::Right)});
}

} // namespace

ReportTemplate OrderSheetTemplate::design() {
    // Bands go in reading order; the loop moves in the vectors returned by photos,
    // designRequirements and remarks, in that sequence.
    ReportPage page; // A4 portrait, 10 mm margins
    page.bands.push_back(title());
    for (auto* part : {&photos, &designRequirements, &remarks})
        for (ReportBand& band : part())
            page.bands.push_back(std::move(band));
    page.bands.push_back(confirmation());
    page.bands.push_back(pageFooter());
    ReportTemplate report;
    report.pages.push_back(std::move(page));
    return report;
}

} // namespace tarvolin::exporting
