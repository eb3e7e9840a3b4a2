/*
 * Turns the text objects of each laid-out page into lines on a fixed character grid. Each text
 * line gets the middle of its line in millimetres and a start column from its alignment. Pieces
 * whose middles lie close together merge into one printed line, ordered by column. encode() joins
 * the lines with CR LF and the pages with form feeds, then converts to GB18030. print() draws the
 * same lines in a monospace font, narrowed if needed so the widest line fits the paper.
 */
#include "export/PlainTextExport.h"

#include "export/AtomicFile.h"
#include "export/Gb18030.h"
#include "platform/Error.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

constexpr double ColumnMm = 2.54;   // 10 characters to the inch
constexpr double LineMm = 25.4 / 6; // 6 lines to the inch
constexpr double TextInsetMm = 0.5;
constexpr int TabColumns = 4;
constexpr double MmPerInch = 25.4;

// Code points in these ranges take two columns. They cover Hangul jamo and syllables, the CJK
// blocks, and the full-width forms, plus everything from U+20000 up.
bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

// Tabs to the next stop, control characters to spaces.
QString flattened(const QString& text) {
    QString out;
    int column = 0;
    for (char32_t c : text.toUcs4()) {
        if (c == U'\t') {
            // For example, a tab at column 5 adds 4 - 1 = 3 spaces and reaches column 8, while a
            // tab at column 4 adds a full 4.
            const int spaces = TabColumns - column % TabColumns;
            out += QString(spaces, u' ');
            column += spaces;
        } else {
            // Other control characters become a single space so the column count stays in step;
            // newlines never arrive here because callers split on them first.
            const QString piece = c < 0x20 ? u" "_s : QString::fromUcs4(&c, 1);
            out += piece;
            column += isWide(c) ? 2 : 1;
        }
    }
    return out;
}

struct Piece {
    double y; // mm, the middle of its line on the page
    double height;
    int column;
    QString text;
};

} // namespace

int PlainTextExport::columnsOf(const QString& text) {
    int columns = 0;
    for (char32_t c : text.toUcs4())
        columns += isWide(c) ? 2 : 1;
    return columns;
}

std::vector<QStringList> PlainTextExport::pages(const ReportDocument& document) {
    std::vector<QStringList> result;
    for (const LaidOutPage& page : document.pages) {
        std::vector<Piece> pieces;
        for (const PlacedObject& placed : page.objects) {
            const ReportObject& object = placed.object;
            if (object.kind != ReportObject::Kind::Text || object.text.trimmed().isEmpty())
                continue;
            const QRectF r = object.rect.normalized();
            const QStringList lines = object.text.split(u'\n');
            // The font size is in pixels at 96 per inch, with a line spacing of 1.2. For example,
            // 16 px gives 16 × 1.2 × 25.4 / 96 = 5.08 mm per line.
            const double lineHeight = object.font.pixels * 1.2 * MmPerInch / 96;
            const double blockHeight = lineHeight * double(lines.size());
            // The block of all lines is placed vertically in the rectangle: its middle on the
            // centre, its end on the bottom, or its start at the top.
            const double top = object.vAlign == ReportObject::VAlign::Center
                                   ? r.center().y() - blockHeight / 2
                               : object.vAlign == ReportObject::VAlign::Bottom ? r.bottom() - blockHeight
                                                                               : r.top();
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // Leading spaces are trimmed away, so a line's position comes only from the
                // object's alignment.
                const QString text = flattened(lines[i]).trimmed();
                if (text.isEmpty())
                    continue;
                const int width = columnsOf(text);
                int column = 0;
                switch (object.hAlign) {
                case ReportObject::HAlign::Left:
                    // For example, a left edge at 20 mm gives (20 + 0.5) / 2.54 = 8.07, which
                    // rounds to column 8.
                    column = int(std::lround((r.left() + TextInsetMm) / ColumnMm));
                    break;
                case ReportObject::HAlign::Center:
                    // For example, a centre at 105 mm with a text 10 columns wide gives 41.34 - 5
                    // = 36.34, which rounds to column 36.
                    column = int(std::lround(r.center().x() / ColumnMm - width / 2.0));
                    break;
                case ReportObject::HAlign::Right:
                    // The column of the right edge is found first, and the text's width is
                    // subtracted so the text ends there.
                    column = int(std::lround((r.right() - TextInsetMm) / ColumnMm)) - width;
                    break;
                }
                pieces.push_back(
                    {top + (double(i) + 0.5) * lineHeight, lineHeight, std::max(0, column), text});
            }
        }
        // Texts whose middles lie within half a line of the first one's share its line.
        std::stable_sort(pieces.begin(), pieces.end(),
                         [](const Piece& a, const Piece& b) { return a.y < b.y; });
        QStringList lines;
        for (std::size_t first = 0; first < pieces.size();) {
            std::size_t end = first + 1;
            // The limit is half the smaller of the first piece's line height and a printer line
            // (4.23 mm). Each later piece is compared with the row's first piece, not the previous
            // one. For example, with the first at y 10 and height 5.08, the limit is 2.12 mm: y
            // 11.5 joins the row, y 12.2 starts the next.
            while (end < pieces.size() &&
                   pieces[end].y - pieces[first].y < std::min(pieces[first].height, LineMm) / 2)
                ++end;
            std::vector<Piece> row(pieces.begin() + qsizetype(first), pieces.begin() + qsizetype(end));
            std::stable_sort(row.begin(), row.end(),
                             [](const Piece& a, const Piece& b) { return a.column < b.column; });
            QString line;
            int cursor = 0;
            for (const Piece& piece : row) {
                // A piece that would overlap the text before it is pushed to one column past its
                // end. For example, after a 10-column piece at 0 the cursor is 10, so a piece
                // meant for column 8 starts at 11.
                const int column = std::max(piece.column, cursor == 0 ? 0 : cursor + 1);
                line += QString(column - cursor, u' ') + piece.text;
                cursor = column + columnsOf(piece.text);
            }
            line = line.trimmed();
            if (!line.isEmpty())
                lines << line;
            first = end;
        }
        // A page without text still adds an empty list, so form feeds keep the page count.
        result.push_back(lines);
    }
    return result;
}

QByteArray PlainTextExport::encode(const std::vector<QStringList>& pages) {
    QString text;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The form feed goes between pages, never after the last one, and every line, the last
        // included, ends in CR LF.
        if (i > 0)
            text += u'\f';
        for (const QString& line : pages[i])
            text += line + u"\r\n"_s;
    }
    return toGb18030(text);
}

void PlainTextExport::write(const ReportDocument& document, const QString& path) {
    AtomicFile::write(path, encode(pages(document)));
}

void PlainTextExport::print(const std::vector<QStringList>& pages, QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device))
        throw Error(tr("无法开始打印"));
    const double pixelsPerMm = device.logicalDpiX() / MmPerInch;
    const QRectF area = device.pageLayout().paintRect(QPageLayout::Millimeter);
    // Starting at 1 keeps the division below away from zero when there are no lines at all.
    int widest = 1;
    for (const QStringList& lines : pages)
        for (const QString& line : lines)
            widest = std::max(widest, columnsOf(line));
    // Ten to the inch where the lines fit the paper, narrower where they do not.
    const double column = std::min(ColumnMm, area.width() / widest);
    QFont font(u"Noto Sans Mono CJK SC"_s);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    // The pixel size is twice the column width. At 600 dpi and 2.54 mm per column this is 2.54 × 2
    // × 23.62 ≈ 120 px.
    font.setPixelSize(std::max(1, int(std::lround(column * 2 * pixelsPerMm))));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font, &device);
    // The line pitch shrinks in step with the column, from 6 lines per inch at full width, but
    // never below the font's own height, so lines cannot overlap.
    const double lineHeight = std::max(LineMm * column / ColumnMm * pixelsPerMm, metrics.height());
    const int linesPerSheet = std::max(1, int(area.height() * pixelsPerMm / lineHeight));
    bool firstSheet = true;
    for (const QStringList& lines : pages) {
        // The max with 1 gives a page without lines one blank sheet, so each page still starts its
        // own sheet of paper.
        for (qsizetype at = 0; at < std::max<qsizetype>(lines.size(), 1); at += linesPerSheet) {
            // New sheets are started only between sheets, never before the first.
            if (!firstSheet && !device.newPage())
                throw Error(tr("打印没有完成"));
            firstSheet = false;
            for (qsizetype i = at; i < std::min(lines.size(), at + linesPerSheet); ++i)
                painter.drawText(QPointF(0, double(i - at) * lineHeight + metrics.ascent()), lines[i]);
        }
    }
    if (!painter.end())
        throw Error(tr("打印没有完成"));
}

} // namespace tarvolin::exporting
