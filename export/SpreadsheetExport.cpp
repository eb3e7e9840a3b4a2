/*
 * Turns laid-out report pages into one worksheet of an .xlsx workbook through libxlsxwriter. Sheet
 * first collects every object edge as column lines, which all pages share, and as row lines, which
 * each page has for itself. Near lines are merged, so each object covers a whole range of cells.
 * lay() then lets each object colour, frame, border or fill those cells in a sparse map. write()
 * sets column widths and row heights, writes each cell with a format shared among cells that look
 * alike, places the pictures over the cells and adds the page breaks. The calls must come in
 * order: constructor, lay(), write().
 */
#include "export/SpreadsheetExport.h"

#include "export/AtomicFile.h"
#include "export/ExportPicture.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

// Edges closer than this share one line. Rows are measured in points everywhere; columns narrower
// than a character are measured differently by each spreadsheet program, so none is made.
constexpr double RowSnapMm = 1.0;
constexpr double ColumnSnapMm = 3.2;
constexpr double PixelsPerMm = 96 / 25.4;
constexpr double PointsPerMm = 72 / 25.4;
constexpr uint8_t PaperA4 = 9;
constexpr double MarginInches = 0.2;

// Sorted line positions with the near ones merged.
class Lines {
public:
    explicit Lines(double snap)
        : m_snap(snap) {}

    void add(double at) { m_raw.push_back(at); }
    // Must run once, after every add, because it appends to m_lines without clearing. A position
    // is kept only when it lies at least the snap past the last one kept, so a chain of close
    // values is thinned rather than fused: with a snap of 1, the values 0, 0.6 and 1.2 keep 0 and
    // 1.2.
    void settle() {
        std::sort(m_raw.begin(), m_raw.end());
        for (double at : m_raw)
            if (m_lines.empty() || at - m_lines.back() >= m_snap)
                m_lines.push_back(at);
    }
    // The line nearest to `at`.
    int nearest(double at) const {
        const auto it = std::lower_bound(m_lines.begin(), m_lines.end(), at);
        int index = int(it - m_lines.begin());
        if (index == int(m_lines.size()) || (index > 0 && at - m_lines[index - 1] < m_lines[index] - at))
            --index;
        return index;
    }
    // The last line at or before `at`.
    int floor(double at) const {
        const auto it = std::upper_bound(m_lines.begin(), m_lines.end(), at + 1e-6);
        return std::max(0, int(it - m_lines.begin()) - 1);
    }
    double at(int index) const { return m_lines[std::size_t(index)]; }
    int count() const { return int(m_lines.size()); }

private:
    double m_snap;
    std::vector<double> m_raw;
    std::vector<double> m_lines;
};

struct Border {
    QColor colour;
    double width = 0;
};

// One spreadsheet cell as it builds up in the sparse map; an empty optional means that attribute
// is not written. The four sides are set independently, so a cell can carry one side from a frame
// and another from a line.
struct Cell {
    std::optional<QString> text;
    const ReportObject* style = nullptr; // the text's font and alignment
    std::optional<QColor> fill;
    std::optional<Border> left, top, right, bottom;
    int lastRow = -1, lastColumn = -1; // of a merged range starting here
    bool covered = false;              // inside a merged range, not its first cell
};

// Frame widths in millimetres map onto three border weights: 0.3 and below is thin, up to 0.6 is
// medium, above that is thick, so 0.5 gives medium and 0.8 gives thick.
uint8_t borderStyle(double widthMm) {
    return widthMm <= 0.3 ? LXW_BORDER_THIN : widthMm <= 0.6 ? LXW_BORDER_MEDIUM : LXW_BORDER_THICK;
}

// Keeps the 24 colour bits and drops the alpha byte that QColor::rgb() puts on top.
lxw_color_t rgb(const QColor& c) {
    return lxw_color_t(c.rgb() & 0xFFFFFF);
}

// Linear blend per channel: a t of 0 gives a, 1 gives b, and 0.5 the midpoint.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

class Sheet {
public:
    // The page's own 0 and full width and height are added so the grid spans the whole page even
    // where no object reaches its edges.
    explicit Sheet(const ReportDocument& document)
        : m_document(document) {
        for (const LaidOutPage& page : document.pages) {
            m_columns.add(0);
            m_columns.add(page.size.width());
            Lines rows(RowSnapMm);
            rows.add(0);
            rows.add(page.size.height());
            for (const PlacedObject& placed : page.objects) {
                const QRectF r = placed.object.rect.normalized();
                m_columns.add(r.left());
                m_columns.add(r.right());
                rows.add(r.top());
                rows.add(r.bottom());
            }
            rows.settle();
            m_pageRows.push_back(std::move(rows));
        }
        m_columns.settle();
        // A page with N row lines yields N-1 rows, and the pages are stacked. If page 1 has lines
        // at 0, 5 and 297 mm, it fills rows 0 and 1, and page 2 starts at row 2.
        int firstRow = 0;
        for (const Lines& rows : m_pageRows) {
            m_firstRow.push_back(firstRow);
            firstRow += rows.count() - 1;
        }
    }

    // Objects are placed page by page in list order. A later object overwrites an earlier one's
    // fill and border sides on the same cells, while texts on one cell are joined.
    void lay() {
        for (std::size_t p = 0; p < m_document.pages.size(); ++p)
            for (const PlacedObject& placed : m_document.pages[p].objects)
                place(int(p), placed);
    }

    void write(lxw_workbook* workbook, lxw_worksheet* sheet) {
        // Column widths go in pixels at 96 per inch, rounded and at least 1: a 25.4 mm column is
        // 96 px wide.
        for (int c = 0; c + 1 < m_columns.count(); ++c)
            worksheet_set_column_pixels(
                sheet, lxw_col_t(c), lxw_col_t(c),
                std::max(1u, uint32_t(std::lround((m_columns.at(c + 1) - m_columns.at(c)) * PixelsPerMm))),
                nullptr);
        for (std::size_t p = 0; p < m_pageRows.size(); ++p) {
            const Lines& rows = m_pageRows[p];
            // Row heights go in points, so a 10 mm row is 10 × 72 / 25.4 ≈ 28.35 pt, and each row
            // number is offset by its page's first row.
            for (int r = 0; r + 1 < rows.count(); ++r)
                worksheet_set_row(sheet, lxw_row_t(m_firstRow[p] + r),
                                  (rows.at(r + 1) - rows.at(r)) * PointsPerMm, nullptr);
        }
        // The map is ordered by row, then column, so the first cell of a merged range precedes all
        // its other cells. mergedLook marks those cells covered before the loop reaches them,
        // including cells it adds to the map while doing so, and the loop then skips them.
        for (auto& [key, cell] : m_cells) {
            if (cell.covered)
                continue;
            const auto row = lxw_row_t(key.first);
            const auto column = lxw_col_t(key.second);
            // A merged range is written with the look from mergedLook. A plain cell with no text
            // is still written blank so its fill and borders show.
            lxw_format* format =
                formatOf(workbook, cell.lastRow >= 0 ? mergedLook(key.first, key.second, cell) : cell);
            const QByteArray text = cell.text.value_or(QString()).toUtf8();
            if (cell.lastRow >= 0)
                worksheet_merge_range(sheet, row, column, lxw_row_t(cell.lastRow), lxw_col_t(cell.lastColumn),
                                      text.constData(), format);
            else if (cell.text)
                worksheet_write_string(sheet, row, column, text.constData(), format);
            else
                worksheet_write_blank(sheet, row, column, format);
        }
        for (const Picture& picture : m_pictures) {
            // Offsets are measured from the top-left of the cell holding the picture's corner. The
            // scale makes the image come out at the target size: a 50 mm target for a 400 px wide
            // image is about 189 px, a scale of about 0.47.
            lxw_image_options options{};
            options.x_offset = int32_t(std::lround(picture.xOffsetMm * PixelsPerMm));
            options.y_offset = int32_t(std::lround(picture.yOffsetMm * PixelsPerMm));
            options.x_scale = picture.widthMm * PixelsPerMm / picture.image->width();
            options.y_scale = picture.heightMm * PixelsPerMm / picture.image->height();
            options.object_position = LXW_OBJECT_MOVE_AND_SIZE;
            const ExportPicture& encoded = m_encoded.encode(*picture.image);
            worksheet_insert_image_buffer_opt(
                sheet, lxw_row_t(picture.row), lxw_col_t(picture.column),
                reinterpret_cast<const unsigned char*>(encoded.bytes.constData()),
                size_t(encoded.bytes.size()), &options);
        }
        // Each page after the first starts on a new sheet of paper.
        m_breaks.assign(m_firstRow.begin() + (m_firstRow.empty() ? 0 : 1), m_firstRow.end());
        // libxlsxwriter reads the break list up to a 0 entry, so one is appended; each real break
        // is the first row of a page after the first.
        m_breaks.push_back(0);
        // With a single page the list holds only the terminator, and no breaks are set.
        if (m_breaks.size() > 1)
            worksheet_set_h_pagebreaks(sheet, m_breaks.data());
        worksheet_set_paper(sheet, PaperA4);
        worksheet_set_margins(sheet, MarginInches, MarginInches, MarginInches, MarginInches);
        // One page wide and as many pages tall as needed, so a wide layout shrinks instead of
        // splitting across sheets of paper.
        worksheet_fit_to_pages(sheet, 1, 0);
        worksheet_gridlines(sheet, LXW_HIDE_ALL_GRIDLINES);
    }

private:
    struct Range {
        int top, left, bottom, right; // inclusive cells
    };
    struct Picture {
        int row, column;
        double xOffsetMm, yOffsetMm, widthMm, heightMm;
        const QImage* image;
    };

    Range rangeOf(int page, const QRectF& rect) const {
        const QRectF r = rect.normalized();
        const Lines& rows = m_pageRows[std::size_t(page)];
        const int left = std::min(m_columns.nearest(r.left()), m_columns.count() - 2);
        const int right = std::max(left + 1, m_columns.nearest(r.right()));
        const int top = std::min(rows.nearest(r.top()), rows.count() - 2);
        const int bottom = std::max(top + 1, rows.nearest(r.bottom()));
        const int base = m_firstRow[std::size_t(page)];
        return {base + top, left, base + bottom - 1, right - 1};
    }

    Cell& cell(int row, int column) { return m_cells[{row, column}]; }

    // A solid fill gives every cell the same colour. A gradient runs by column, with t going from
    // 0 at the left column to 1 at the right, so columns 4 to 6 get t of 0, 0.5 and 1; a
    // one-column range takes the start colour.
    void fill(const Range& range, const ReportFill& fill) {
        if (fill.kind == ReportFill::Kind::None)
            return;
        for (int c = range.left; c <= range.right; ++c) {
            // A gradient gives each column the colour at its middle.
            const double t =
                range.right == range.left ? 0 : double(c - range.left) / (range.right - range.left);
            const QColor colour =
                fill.kind == ReportFill::Kind::Solid ? fill.color : mix(fill.color, fill.endColor, t);
            for (int r = range.top; r <= range.bottom; ++r)
                cell(r, c).fill = colour;
        }
    }

    // Sets only the outer sides of the range's edge cells, and only the sides the frame turns on.
    void frame(const Range& range, const ReportFrame& frame) {
        const Border border{frame.color, frame.width};
        for (int r = range.top; r <= range.bottom; ++r) {
            if (frame.left)
                cell(r, range.left).left = border;
            if (frame.right)
                cell(r, range.right).right = border;
        }
        for (int c = range.left; c <= range.right; ++c) {
            if (frame.top)
                cell(range.top, c).top = border;
            if (frame.bottom)
                cell(range.bottom, c).bottom = border;
        }
    }

    // A straight line is the border between the cells it runs along; a slanting one has no cell form.
    void line(int page, const ReportObject& object) {
        const QRectF r = object.rect.normalized();
        const Border border{object.frame.color, object.frame.width};
        const Lines& rows = m_pageRows[std::size_t(page)];
        const int base = m_firstRow[std::size_t(page)];
        if (r.height() < RowSnapMm) {
            const int at = rows.nearest(r.center().y());
            const int left = m_columns.nearest(r.left()),
                      right = std::max(left + 1, m_columns.nearest(r.right()));
            for (int c = left; c < right; ++c) {
                if (at > 0)
                    cell(base + at - 1, c).bottom = border;
                else
                    cell(base, c).top = border;
            }
        } else if (r.width() < ColumnSnapMm) {
            // A line narrower than the column snap counts as vertical. It becomes the right side
            // of the column left of its nearest column line, or the left side of column 0.
            const int at = m_columns.nearest(r.center().x());
            const int top = rows.nearest(r.top()), bottom = std::max(top + 1, rows.nearest(r.bottom()));
            for (int row = top; row < bottom; ++row) {
                if (at > 0)
                    cell(base + row, at - 1).right = border;
                else
                    cell(base + row, 0).left = border;
            }
        }
    }

    bool overlapsMerge(const Range& range) const {
        for (const Range& merged : m_merges)
            if (range.left <= merged.right && merged.left <= range.right && range.top <= merged.bottom &&
                merged.top <= range.bottom)
                return true;
        return false;
    }

    // Tabs become four spaces before the text lands in the range's top-left cell. That cell takes
    // this object as its style, so the last text placed on a cell decides the font and alignment
    // of all its joined text.
    void text(const Range& range, const ReportObject& object) {
        QString content = object.text;
        content.replace(u'\t', u"    "_s);
        Cell& first = cell(range.top, range.left);
        if (first.text && !first.text->isEmpty())
            first.text = *first.text + u'\n' + content; // two texts on one cell: neither is lost
        else
            first.text = content;
        first.style = &object;
        // A merged range shows one fill; a shaded text stays in its first cell and runs over the
        // blank cells of its shade instead.
        const bool spans = (range.bottom > range.top || range.right > range.left) &&
                           object.fill.kind != ReportFill::Kind::Gradient;
        // A range is merged only once, and never when it would share a cell with a merge already
        // made; otherwise the text stays in its first cell.
        if (spans && !first.covered && first.lastRow < 0 && !overlapsMerge(range)) {
            m_merges.push_back(range);
            first.lastRow = range.bottom;
            first.lastColumn = range.right;
        }
    }

    void place(int page, const PlacedObject& placed) {
        const ReportObject& object = placed.object;
        const Range range = rangeOf(page, object.rect);
        // A line works from its own rect; the snapped range is used only by the other kinds.
        switch (object.kind) {
        case ReportObject::Kind::Line:
            line(page, object);
            return;
        case ReportObject::Kind::Box:
            fill(range, object.fill);
            frame(range, object.frame);
            return;
        case ReportObject::Kind::Picture: {
            fill(range, object.fill);
            frame(range, object.frame);
            // A picture object without an image still keeps its fill and frame.
            if (placed.picture.isNull())
                return;
            const QRectF target = placed.pictureRect();
            const Lines& rows = m_pageRows[std::size_t(page)];
            // floor rather than nearest picks the line at or before the picture's corner, so for a
            // corner on the page the offsets are zero or positive.
            const int column = m_columns.floor(target.left());
            const int row = rows.floor(target.top());
            m_pictures.push_back({m_firstRow[std::size_t(page)] + row, column,
                                  target.left() - m_columns.at(column), target.top() - rows.at(row),
                                  target.width(), target.height(), &placed.picture});
            return;
        }
        case ReportObject::Kind::Text:
            fill(range, object.fill);
            frame(range, object.frame);
            text(range, object);
            return;
        }
    }

    // A merged range shows the borders of its outer cells; Excel and LibreOffice draw them from
    // every cell of the range, so the range's cells all carry the outer sides.
    Cell mergedLook(int row, int column, const Cell first) {
        Cell look = first;
        // The first cell already holds the left and top sides. The right side comes from the
        // top-right cell and the bottom from the bottom-left cell, where frame put them.
        look.right = cell(row, first.lastColumn).right;
        look.bottom = cell(first.lastRow, column).bottom;
        // Every other cell of the range is marked covered so write() skips it.
        for (int r = row; r <= first.lastRow; ++r)
            for (int c = column; c <= first.lastColumn; ++c)
                if (r != row || c != column)
                    cell(r, c).covered = true;
        return look;
    }

    // Builds a text key from every attribute it will set, so cells that look alike share one
    // workbook format instead of each adding its own. Wrapping is decided the same way in the key
    // and in the format, so a cell whose joined texts contain a newline wraps even when its object
    // does not ask for it.
    lxw_format* formatOf(lxw_workbook* workbook, const Cell& c) {
        QString key;
        if (c.style) {
            const ReportObject& o = *c.style;
            key += u"%1|%2|%3%4%5|%6|%7|%8|%9"_s.arg(o.font.family)
                       .arg(o.font.pixels)
                       .arg(o.font.bold)
                       .arg(o.font.italic)
                       .arg(o.font.underline)
                       .arg(o.font.color.rgb())
                       .arg(int(o.hAlign))
                       .arg(int(o.vAlign))
                       .arg(o.wordWrap || (c.text && c.text->contains(u'\n')));
        }
        key += u"|"_s + (c.fill ? c.fill->name() : QString());
        for (const auto* side : {&c.left, &c.top, &c.right, &c.bottom})
            key += *side ? u"|%1:%2"_s.arg((*side)->colour.name()).arg(borderStyle((*side)->width)) : u"|"_s;
        auto found = m_formats.constFind(key);
        if (found != m_formats.constEnd())
            return *found;
        lxw_format* format = workbook_add_format(workbook);
        if (c.style) {
            const ReportObject& o = *c.style;
            format_set_font_name(format, o.font.family.toUtf8().constData());
            // The font size is given in pixels at 96 per inch, and 0.75 turns it into points, so
            // 16 px becomes 12 pt.
            format_set_font_size(format, o.font.pixels * 0.75);
            format_set_font_color(format, rgb(o.font.color));
            if (o.font.bold)
                format_set_bold(format);
            if (o.font.italic)
                format_set_italic(format);
            if (o.font.underline)
                format_set_underline(format, LXW_UNDERLINE_SINGLE);
            // format_set_align is called once for the horizontal alignment and once for the
            // vertical one, and the format keeps both.
            format_set_align(format, o.hAlign == ReportObject::HAlign::Center  ? LXW_ALIGN_CENTER
                                     : o.hAlign == ReportObject::HAlign::Right ? LXW_ALIGN_RIGHT
                                                                               : LXW_ALIGN_LEFT);
            format_set_align(format, o.vAlign == ReportObject::VAlign::Center   ? LXW_ALIGN_VERTICAL_CENTER
                                     : o.vAlign == ReportObject::VAlign::Bottom ? LXW_ALIGN_VERTICAL_BOTTOM
                                                                                : LXW_ALIGN_VERTICAL_TOP);
            if (o.wordWrap || (c.text && c.text->contains(u'\n')))
                format_set_text_wrap(format);
        }
        if (c.fill) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, rgb(*c.fill));
        }
        if (c.left) {
            format_set_left(format, borderStyle(c.left->width));
            format_set_left_color(format, rgb(c.left->colour));
        }
        if (c.top) {
            format_set_top(format, borderStyle(c.top->width));
            format_set_top_color(format, rgb(c.top->colour));
        }
        if (c.right) {
            format_set_right(format, borderStyle(c.right->width));
            format_set_right_color(format, rgb(c.right->colour));
        }
        if (c.bottom) {
            format_set_bottom(format, borderStyle(c.bottom->width));
            format_set_bottom_color(format, rgb(c.bottom->colour));
        }
        m_formats.insert(key, format);
        return format;
    }

    const ReportDocument& m_document;
    Lines m_columns{ColumnSnapMm};
    std::vector<Lines> m_pageRows;
    std::vector<int> m_firstRow;
    std::map<std::pair<int, int>, Cell> m_cells;
    std::vector<Range> m_merges;
    std::vector<Picture> m_pictures;
    std::vector<lxw_row_t> m_breaks;
    QHash<QString, lxw_format*> m_formats;
    ExportPictures m_encoded;
};

} // namespace

// The workbook is opened on the temporary path that AtomicFile hands over and is fully laid out
// and written inside the callback. workbook_close writes and frees the workbook, and its error
// becomes an Error naming the target path.
void SpreadsheetExport::write(const ReportDocument& document, const QString& path) {
    AtomicFile::writeThrough(path, [&](const QString& temporary) {
        lxw_workbook* workbook = workbook_new(QFile::encodeName(temporary).constData());
        if (!workbook)
            throw Error(AtomicFile::cannotWrite(path, tr("不能建立工作簿")));
        Sheet sheet(document);
        sheet.lay();
        sheet.write(workbook, workbook_add_worksheet(workbook, nullptr));
        if (const lxw_error error = workbook_close(workbook); error != LXW_NO_ERROR)
            throw Error(AtomicFile::cannotWrite(path, QString::fromUtf8(lxw_strerror(error))));
    });
}

} // namespace tarvolin::exporting
