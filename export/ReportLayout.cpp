/*
 * Turns a report template and its datasets into a ReportDocument whose objects are placed in
 * millimetres. Pass is one layout run: for each template page it sorts the bands into fixed ones
 * (title, page header, page footer) and a flow of data blocks and summaries. It then places the
 * flow down the page, starting a new page when the next band does not fit. Pass is also the
 * ReportScope, so expressions read its current rows, page number and counts. run makes a first
 * pass with zero total pages, and a second one only when a text uses TotalPages#; both share one
 * picture cache.
 */
#include "export/ReportLayout.h"

#include "export/ReportExpression.h"
#include "platform/Error.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

// Slack for floating-point sums of band heights, so a band that exactly fills the page is not
// pushed onto the next one.
constexpr double Tolerance = 1e-6; // mm

// A master data band with the bands that belong to it.
struct DataBlock {
    std::vector<const ReportBand*> headers;
    std::vector<const ReportBand*> groupHeaders; // outermost first
    const ReportBand* data = nullptr;
    std::vector<const ReportBand*> groupFooters; // innermost first
    std::vector<const ReportBand*> footers;
};

// What the page flow prints: either one band on its own or a data block.
struct FlowItem {
    const ReportBand* single = nullptr;
    DataBlock block;
};

double heightOf(const std::vector<const ReportBand*>& bands) {
    double height = 0;
    for (const ReportBand* band : bands)
        height += band->height;
    return height;
}

} // namespace

class ReportLayout::Pass : public ReportScope {
public:
    Pass(const ReportLayout& layout, int totalPages, QHash<QByteArray, QImage>& pictures)
        : m_layout(layout)
        , m_totalPages(totalPages)
        , m_pictures(pictures) {}

    ReportDocument run() {
        for (const ReportPage& page : m_layout.m_report.pages)
            layoutPage(page);
        return std::move(m_document);
    }

    QVariant field(const QString& dataset, const QString& field) const override {
        const ReportDataset& data = datasetNamed(dataset);
        // The row read is the dataset's current row in its data block; before that block runs, the
        // hash yields 0, the first row.
        return data.value(m_rows.value(data.name()), field);
    }
    // Counts the pages created so far, which makes it 1-based: the page being filled was pushed
    // before any band is placed on it.
    int pageNumber() const override { return int(m_document.pages.size()); }
    int totalPages() const override { return m_totalPages; }
    int count(const QString& band) const override {
        // Inside a group footer, Count gives the rows of the group just closed; elsewhere it gives
        // the rows printed since this pass began.
        return m_inGroupFooter ? m_groupCounts.value(band) : m_totalCounts.value(band);
    }
    QDate today() const override { return m_layout.m_today; }

private:
    const ReportDataset& datasetNamed(const QString& name) const {
        const auto found = m_layout.m_datasets.find(name);
        if (found != m_layout.m_datasets.end())
            return found->second;
        for (const auto& [key, dataset] : m_layout.m_datasets)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return dataset;
        throw Error(ReportLayout::tr("报表没有数据集“%1”").arg(name));
    }

    void layoutPage(const ReportPage& page) {
        m_page = &page;
        // Each template page has its own fixed bands; clearing them keeps a previous page's title
        // or footer from carrying over.
        m_title = m_pageHeader = m_pageFooter = nullptr;
        std::vector<FlowItem> flow;
        DataBlock pending;
        for (std::size_t i = 0; i < page.bands.size(); ++i) {
            const ReportBand& band = page.bands[i];
            switch (band.kind) {
            case ReportBand::Kind::ReportTitle:
                m_title = &band;
                break;
            case ReportBand::Kind::PageHeader:
                m_pageHeader = &band;
                break;
            case ReportBand::Kind::PageFooter:
                m_pageFooter = &band;
                break;
            case ReportBand::Kind::Header:
                pending.headers.push_back(&band);
                break;
            case ReportBand::Kind::GroupHeader:
                pending.groupHeaders.push_back(&band);
                break;
            case ReportBand::Kind::MasterData: {
                // Header and group header bands seen before a master data band become its block;
                // std::exchange hands them over and starts a fresh collection for the next block.
                DataBlock block = std::exchange(pending, DataBlock{});
                block.data = &band;
                // Footers and group footers directly after the data band join its block in
                // template order until another kind of band appears; i moves past them so the
                // outer loop skips them.
                for (; i + 1 < page.bands.size(); ++i) {
                    const ReportBand& next = page.bands[i + 1];
                    if (next.kind == ReportBand::Kind::GroupFooter)
                        block.groupFooters.push_back(&next);
                    else if (next.kind == ReportBand::Kind::Footer)
                        block.footers.push_back(&next);
                    else
                        break;
                }
                flow.push_back({nullptr, std::move(block)});
                break;
            }
            case ReportBand::Kind::ReportSummary:
                flow.push_back({&band, {}});
                break;
            case ReportBand::Kind::GroupFooter:
            case ReportBand::Kind::Footer:
                break; // belongs to no data band: never printed
            }
        }
        // The flow stops above the page footer's height, which is reserved on every page.
        m_bottom = page.height - page.bottomMargin - (m_pageFooter ? m_pageFooter->height : 0);
        // Only the first page of a template page gets the report title; overflow pages start with
        // the page header alone.
        startPage(true);
        for (const FlowItem& item : flow) {
            if (item.single)
                placeInFlow(*item.single);
            else
                layoutBlock(item.block);
        }
        finishPage();
    }

    void startPage(bool first) {
        LaidOutPage page;
        page.size = QSizeF(m_page->width, m_page->height);
        m_document.pages.push_back(std::move(page));
        m_y = m_page->topMargin;
        if (first && m_title) {
            place(*m_title, m_page->leftMargin, m_y);
            m_y += m_title->height;
        }
        if (m_pageHeader) {
            place(*m_pageHeader, m_page->leftMargin, m_y);
            m_y += m_pageHeader->height;
        }
        m_flowTop = m_y;
    }

    void finishPage() {
        if (m_pageFooter)
            place(*m_pageFooter, m_page->leftMargin,
                  m_page->height - m_page->bottomMargin - m_pageFooter->height);
    }

    // Starts a new page unless `height` fits below what the page holds; a band taller than an
    // empty page goes on it anyway.
    void makeRoom(double height) {
        // Example: with m_bottom 270, m_y 265 and a 10 mm band, 275 exceeds 270, so a new page
        // starts, unless m_y is still at m_flowTop, where the band overflows this page instead of
        // starting empty page after empty page.
        if (m_y + height > m_bottom + Tolerance && m_y > m_flowTop + Tolerance) {
            finishPage();
            startPage(false);
        }
    }

    // keepWith adds the heights of what must follow on the same page, so a heading never ends a
    // page on its own.
    void placeInFlow(const ReportBand& band, double keepWith = 0) {
        makeRoom(band.height + keepWith);
        place(band, m_page->leftMargin, m_y);
        m_y += band.height;
    }

    void layoutBlock(const DataBlock& block) {
        const ReportBand& data = *block.data;
        const ReportDataset& dataset = datasetNamed(data.dataset);
        const QString key = dataset.name();
        if (dataset.rowCount() == 0)
            return;
        const int levels = int(block.groupHeaders.size());
        // Example: with no column width set, a printable width of 180 mm over 3 columns gives 60
        // mm cells, placed at the left margin plus column times (60 + columnGap).
        const double cellWidth =
            data.columnWidth > 0 ? data.columnWidth : m_page->printableWidth() / double(data.columns);
        m_rows[key] = 0;
        // Each header keeps with the headers after it, every group header and one data row:
        // headers of 10 and 8 mm, 6 mm of group headers and a 5 mm row make the first header need
        // 29 mm.
        for (std::size_t i = 0; i < block.headers.size(); ++i)
            placeInFlow(*block.headers[i], heightOf({block.headers.begin() + i + 1, block.headers.end()}) +
                                               heightOf(block.groupHeaders) + data.height);

        QStringList keys(levels);
        int column = 0;
        // The cells of a multi-column row share one y; m_y moves down by the band's height only
        // when a row closes, full or cut short.
        const auto finishRow = [&] {
            if (column > 0)
                m_y += data.height;
            column = 0;
        };
        const auto closeGroups = [&](int fromLevel) {
            finishRow();
            m_inGroupFooter = true;
            // Groups close innermost first, the innermost level using the first group footer; a
            // level without a matching footer prints none.
            for (int level = levels - 1; level >= fromLevel; --level) {
                const std::size_t footer = std::size_t(levels - 1 - level);
                if (footer < block.groupFooters.size())
                    placeInFlow(*block.groupFooters[footer]);
            }
            m_inGroupFooter = false;
        };

        for (int row = 0; row < dataset.rowCount(); ++row) {
            m_rows[key] = row;
            // changed ends as the outermost level whose key differs from the previous row's, or
            // levels when none does; on the first row it is 0, so every group opens.
            int changed = levels;
            for (int level = 0; level < levels; ++level) {
                const QString value = ReportExpression::toText(
                    ReportExpression::evaluate(block.groupHeaders[level]->condition, *this));
                if (row == 0 || (changed == levels && value != keys[level]))
                    changed = qMin(changed, level);
                keys[level] = value;
            }
            if (changed < levels) {
                // Footers of the closing groups must read those groups' last row, so the current
                // row is set back by one while they are placed.
                if (row > 0) {
                    m_rows[key] = row - 1;
                    closeGroups(changed);
                    m_rows[key] = row;
                }
                // A new group restarts this band's group count; counts are kept by band name, as
                // Count names them.
                m_groupCounts.remove(data.name);
                for (int level = changed; level < levels; ++level)
                    placeInFlow(*block.groupHeaders[level],
                                heightOf({block.groupHeaders.begin() + level + 1, block.groupHeaders.end()}) +
                                    data.height);
            }
            if (column == 0)
                makeRoom(data.height);
            place(data, m_page->leftMargin + column * (cellWidth + data.columnGap), m_y);
            ++m_groupCounts[data.name];
            ++m_totalCounts[data.name];
            if (++column == data.columns)
                finishRow();
        }
        // After the last row every group closes, innermost first, and then the block's footers
        // print.
        closeGroups(0);
        for (const ReportBand* footer : block.footers)
            placeInFlow(*footer);
    }

    void place(const ReportBand& band, double x, double y) {
        LaidOutPage& page = m_document.pages.back();
        for (const ReportObject& object : band.objects) {
            PlacedObject placed{object, {}};
            placed.object.rect.translate(x, y);
            if (object.kind == ReportObject::Kind::Text) {
                // A text set from outside is the caller's data (a customer's name may hold a
                // bracket), never an expression.
                const auto set = m_layout.m_objectTexts.constFind(object.name);
                // An unnamed object always expands its own text, even when a text has been set
                // under the empty name.
                placed.object.text = set != m_layout.m_objectTexts.constEnd() && !object.name.isEmpty()
                                         ? *set
                                         : ReportExpression::expand(object.text, *this);
            } else if (object.kind == ReportObject::Kind::Picture) {
                // For a picture object, the text is an expression whose value holds the picture's
                // encoded bytes.
                placed.picture = picture(object.text);
            }
            page.objects.push_back(std::move(placed));
        }
    }

    QImage picture(const QString& field) {
        const QVariant value = ReportExpression::evaluate(field, *this);
        const QByteArray bytes = value.toByteArray();
        if (bytes.isEmpty())
            return {};
        // Decoded once for both passes: the same bytes give the same picture.
        auto found = m_pictures.constFind(bytes);
        if (found == m_pictures.constEnd())
            found = m_pictures.insert(bytes, QImage::fromData(bytes));
        return *found;
    }

    const ReportLayout& m_layout;
    int m_totalPages;
    QHash<QByteArray, QImage>& m_pictures;
    ReportDocument m_document;
    const ReportPage* m_page = nullptr;
    const ReportBand* m_title = nullptr;
    const ReportBand* m_pageHeader = nullptr;
    const ReportBand* m_pageFooter = nullptr;
    double m_y = 0;
    double m_flowTop = 0;
    double m_bottom = 0;
    QHash<QString, int> m_rows; // dataset -> current row
    QHash<QString, int> m_groupCounts;
    QHash<QString, int> m_totalCounts;
    bool m_inGroupFooter = false;
};

ReportLayout::ReportLayout(const ReportTemplate& report, std::map<QString, ReportDataset> datasets)
    : m_report(report)
    , m_datasets(std::move(datasets)) {}

void ReportLayout::setObjectText(const QString& objectName, const QString& text) {
    m_objectTexts.insert(objectName, text);
}

ReportDocument ReportLayout::run() const {
    QHash<QByteArray, QImage> pictures;
    // The first pass runs with total pages 0, so TotalPages# prints 0 there; its page count then
    // feeds the second pass.
    ReportDocument first = Pass(*this, 0, pictures).run();
    bool countsPages = false;
    for (const ReportPage& page : m_report.pages)
        for (const ReportBand& band : page.bands)
            for (const ReportObject& object : band.objects)
                countsPages = countsPages || (!m_objectTexts.contains(object.name) &&
                                              ReportExpression::usesPageCount(object.text));
    if (!countsPages)
        return first;
    return Pass(*this, first.pageCount(), pictures).run();
}

} // namespace tarvolin::exporting
