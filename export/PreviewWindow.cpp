/*
 * A top-level print preview for a ReportDocument, with buttons for paging, zoom modes, printing,
 * page setup and an export menu. A scroll area holds a PreviewCanvas that paints only the page
 * rectangles meeting the exposed region. It takes each page's image from pageImage(), which
 * renders on first use and caches by page at the current scale. relayout() derives the scale from
 * the zoom mode and clears the cache when the scale changes. It places all pages in the many-pages
 * view, and only the current page otherwise. Printing fits each page to the printer's page, and
 * each export asks for a file name and then writes under a wait cursor.
 */
#include "export/PreviewWindow.h"

#include "export/AtomicFile.h"
#include "export/HtmlExport.h"
#include "export/OrderSheet.h"
#include "export/PlainTextExport.h"
#include "export/ReportRenderer.h"
#include "export/RtfExport.h"
#include "export/SpreadsheetExport.h"
#include "platform/Error.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

constexpr int Margin = 10;    // grey border around the pages, screen pixels
constexpr int WheelStep = 20; // pixels per wheel notch
constexpr int ImageDpi = 300;
constexpr double MmPerInch = 25.4;
// Below this, pages are too small to tell apart; the view scrolls instead.
constexpr double MinManyPagesScale = 0.4;

} // namespace

// Paints the pages that the visible part of the preview shows, nothing else.
class PreviewCanvas : public QWidget {
public:
    explicit PreviewCanvas(PreviewWindow& window)
        : QWidget(nullptr)
        , m_window(window) {
        setObjectName(u"PreviewCanvas"_s);
        // paintEvent fills the whole exposed rectangle itself, so Qt need not clear the background
        // first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Where each page sits, for the current zoom and viewport width.
    void place(const std::vector<QRect>& rects, QSize size) {
        // Pages that are not shown have empty rectangles, which the paint and click code skip.
        m_rects = rects;
        resize(size);
        update();
    }
    const std::vector<QRect>& rects() const { return m_rects; }

protected:
    // With many pages shown, a click picks the page that the page buttons then start from.
    void mousePressEvent(QMouseEvent* event) override {
        // Outside the many-pages view, only the current page has a rectangle, so a click there
        // asks for the page already shown and setCurrentPage does nothing.
        for (std::size_t i = 0; i < m_rects.size(); ++i)
            if (m_rects[i].contains(event->position().toPoint()))
                m_window.setCurrentPage(int(i));
        QWidget::mousePressEvent(event);
    }

    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), palette().color(QPalette::Dark));
        for (std::size_t i = 0; i < m_rects.size(); ++i) {
            const QRect& rect = m_rects[i];
            // Skipping pages outside the exposed rectangle means only visible pages are ever
            // rendered into the cache.
            if (rect.isEmpty() || !rect.intersects(event->rect()))
                continue;
            painter.drawImage(rect.topLeft(), m_window.pageImage(int(i)));
            painter.setPen(int(i) == m_window.currentPage() &&
                                   m_window.zoom() == PreviewWindow::Zoom::ManyPages
                               ? QPen(palette().color(QPalette::Highlight), 2)
                               : QPen(Qt::black));
            // The rectangle is grown by one pixel at the top and left, so the one-pixel frame lies
            // just outside the image on every side.
            painter.drawRect(rect.adjusted(-1, -1, 0, 0));
        }
    }

private:
    PreviewWindow& m_window;
    std::vector<QRect> m_rects;
};

PreviewWindow::PreviewWindow(ReportDocument document, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_document(std::move(document))
    , m_printer(QPrinter::HighResolution) {
    setObjectName(u"TFormdayin2"_s);
    setWindowTitle(tr("打印预览"));
    setAttribute(Qt::WA_DeleteOnClose);

    // The sheet sets the paper; the page setup may change it, printing then fits the page to it.
    const QSizeF paper = m_document.pages.empty() ? QSizeF(210, 297) : m_document.pages.front().size;
    // Zero margins are set, so the whole paper belongs to the sheet's own layout.
    m_printer.setPageLayout(QPageLayout(QPageSize(paper, QPageSize::Millimeter), QPageLayout::Portrait,
                                        QMarginsF(), QPageLayout::Millimeter));

    auto* bar = new QHBoxLayout;
    bar->setSpacing(4);
    connect(addButton(u"BitBtn1"_s, tr("打印")), &QPushButton::clicked, this, &PreviewWindow::print);
    addButton(u"BitBtn2"_s, tr("设计"))->setEnabled(false); // the designer is not part of this program yet
    connect(addButton(u"BitBtn3"_s, tr("首页")), &QPushButton::clicked, this, [this] { setCurrentPage(0); });
    connect(addButton(u"BitBtn4"_s, tr("前页")), &QPushButton::clicked, this,
            [this] { setCurrentPage(m_current - 1); });
    connect(addButton(u"BitBtn5"_s, tr("下页")), &QPushButton::clicked, this,
            [this] { setCurrentPage(m_current + 1); });
    connect(addButton(u"BitBtn6"_s, tr("尾页")), &QPushButton::clicked, this,
            [this] { setCurrentPage(m_document.pageCount() - 1); });
    connect(addButton(u"BitBtn7"_s, u"100%"_s), &QPushButton::clicked, this,
            [this] { setZoom(Zoom::Factor); });
    connect(addButton(u"BitBtn8"_s, tr("整页")), &QPushButton::clicked, this,
            [this] { setZoom(Zoom::WholePage); });
    connect(addButton(u"BitBtn9"_s, tr("页宽")), &QPushButton::clicked, this,
            [this] { setZoom(Zoom::PageWidth); });
    connect(addButton(u"BitBtn10"_s, tr("多页")), &QPushButton::clicked, this,
            [this] { setZoom(Zoom::ManyPages); });
    connect(addButton(u"BitBtn11"_s, tr("设置")), &QPushButton::clicked, this, &PreviewWindow::pageSetup);
    QPushButton* exportButton = addButton(u"BitBtn12"_s, tr("倒出"));
    connect(addButton(u"BitBtn13"_s, tr("关闭")), &QPushButton::clicked, this, &QWidget::close);
    // At this point the window's only direct QPushButton children are those made by addButton, and
    // they are laid out in the order they were created.
    const auto buttons = findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    for (QPushButton* button : buttons)
        bar->addWidget(button);
    bar->addStretch();

    m_exportMenu = buildExportMenu();
    connect(exportButton, &QPushButton::clicked, this, [this, exportButton] {
        // The menu opens just below the button, 7 pixels in from its left edge; a right click on
        // the button or on the preview opens it at the pointer instead.
        m_exportMenu->popup(exportButton->mapToGlobal(QPoint(7, exportButton->height())));
    });
    exportButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(exportButton, &QWidget::customContextMenuRequested, this,
            [this, exportButton](QPoint pos) { m_exportMenu->popup(exportButton->mapToGlobal(pos)); });

    m_area = new QScrollArea(this);
    m_area->setObjectName(u"frxP1"_s);
    m_area->setBackgroundRole(QPalette::Dark);
    m_area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_canvas = new PreviewCanvas(*this);
    m_area->setWidget(m_canvas);
    m_area->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_area, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { m_exportMenu->popup(m_area->mapToGlobal(pos)); });
    // The scroll bars take their own wheel turns, so they are watched like the rest of the window.
    m_area->viewport()->installEventFilter(this);
    m_area->verticalScrollBar()->installEventFilter(this);
    m_area->horizontalScrollBar()->installEventFilter(this);
    // The window itself is filtered as well, so a wheel turn over the buttons or the status bar
    // also scrolls the pages.
    installEventFilter(this);

    auto* status = new QStatusBar(this);
    status->setObjectName(u"StatusBar1"_s);
    status->setSizeGripEnabled(false);
    m_pagePanel = new QLabel(status);
    m_pagePanel->setObjectName(u"StatusPanel1"_s);
    m_pagePanel->setMinimumWidth(160);
    status->addWidget(m_pagePanel);
    auto* second = new QLabel(status);
    second->setObjectName(u"StatusPanel2"_s);
    // The second panel takes the remaining width of the status bar and is left without text here.
    status->addWidget(second, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);
    layout->addLayout(bar);
    layout->addWidget(m_area, 1);
    layout->addWidget(status);

    connect(this, &PreviewWindow::pageChanged, this, [this](int page) {
        m_pagePanel->setText(tr("第%1页  共%2页").arg(page + 1).arg(m_document.pageCount()));
    });
    // The initial text reads page 1 of N, or 0 of 0 when there are no pages; after that,
    // pageChanged keeps it current.
    m_pagePanel->setText(
        tr("第%1页  共%2页").arg(m_document.pageCount() == 0 ? 0 : 1).arg(m_document.pageCount()));
    resize(1000, 700);
    // The first layout happens after the resize, so the fit modes have a real viewport to measure.
    relayout();
}

PreviewWindow::~PreviewWindow() = default;

QPushButton* PreviewWindow::addButton(const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    // The buttons never take keyboard focus.
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumWidth(64);
    return button;
}

QMenu* PreviewWindow::buildExportMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(u"PopupMenu1"_s);
    const auto add = [menu](const QString& name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    connect(add(u"EXCEL2"_s, tr("Excel-电子表格")), &QAction::triggered, this,
            &PreviewWindow::exportSpreadsheet);
    connect(add(u"RTF2"_s, tr("RTF-Word 文件")), &QAction::triggered, this, &PreviewWindow::exportRtf);
    connect(add(u"html2"_s, tr("Html--网页文件")), &QAction::triggered, this, &PreviewWindow::exportHtml);
    connect(add(u"PDF2"_s, tr("PDF---文件")), &QAction::triggered, this, &PreviewWindow::exportPdf);
    connect(add(u"BMP2"_s, tr("BMP---图片")), &QAction::triggered, this, [this] { exportImages("bmp"); });
    connect(add(u"JPG2"_s, tr("JPG---图片")), &QAction::triggered, this, [this] { exportImages("jpg"); });
    connect(add(u"tif2"_s, tr("TIF---图片")), &QAction::triggered, this, [this] { exportImages("tif"); });
    connect(add(u"txt2"_s, tr("纯文本 点阵打印机")), &QAction::triggered, this, &PreviewWindow::exportText);
    return menu;
}

void PreviewWindow::setCurrentPage(int page) {
    // An empty document returns early, since a clamp to 0 … -1 would have no valid range.
    if (m_document.pages.empty())
        return;
    // For example, "前页" on the first page asks for -1, which clamps to 0; that equals the current
    // page, so nothing changes and no signal is sent.
    page = std::clamp(page, 0, m_document.pageCount() - 1);
    if (page == m_current)
        return;
    m_current = page;
    // In the many-pages view every page keeps its rectangle, so only the highlight and the scroll
    // position change; the other modes lay out just the current page, so they need a new layout.
    if (m_zoom == Zoom::ManyPages) {
        m_canvas->update();
        showPageInView();
    } else {
        relayout();
    }
    emit pageChanged(m_current);
}

void PreviewWindow::setZoom(Zoom zoom) {
    m_zoom = zoom;
    relayout();
    showPageInView();
}

double PreviewWindow::pixelsPerMm() const {
    if (m_document.pages.empty())
        return 1;
    const QSizeF page = m_document.pages[std::size_t(m_current)].size;
    // The size without scroll bars, minus the grey margin on each side, is what a page may fill.
    const QSize view = m_area->maximumViewportSize() - QSize(2 * Margin, 2 * Margin);
    switch (m_zoom) {
    case Zoom::Factor:
        // The screen's logical dpi turns 100% into real size: at 96 dpi that is 3.78 pixels per
        // millimetre.
        return logicalDpiX() / MmPerInch;
    case Zoom::WholePage:
        // For example, a 980 × 680 view and an A4 page give min(4.67, 2.29) = 2.29. The floor of
        // 0.05 keeps a tiny window from producing a zero or negative scale.
        return std::max(0.05, std::min(view.width() / page.width(), view.height() / page.height()));
    case Zoom::PageWidth:
        // The page is taller than the view, so leave the vertical scroll bar its room.
        return std::max(0.05,
                        (view.width() - m_area->verticalScrollBar()->sizeHint().width()) / page.width());
    case Zoom::ManyPages: {
        // The largest pages at which every page fits in the view, in as many columns as suits.
        const int count = m_document.pageCount();
        double best = 0;
        // Each column count is tried, with rows following from it. For three A4 pages in a 980 ×
        // 680 view: 1 column gives 0.74, 2 columns give 1.13, and 3 columns give min(1.52, 2.29) =
        // 1.52, so all three sit side by side.
        for (int columns = 1; columns <= count; ++columns) {
            const int rows = (count + columns - 1) / columns;
            const double width = (view.width() - (columns - 1) * Margin) / (columns * page.width());
            const double height = (view.height() - (rows - 1) * Margin) / (rows * page.height());
            best = std::max(best, std::min(width, height));
        }
        // The scale never goes below MinManyPagesScale; with that many pages the view scrolls
        // instead.
        return std::max(MinManyPagesScale, best * 0.995); // room for rounding to whole pixels
    }
    }
    return 1;
}

void PreviewWindow::relayout() {
    const double scale = pixelsPerMm();
    // The cache is keyed only by page number, so images rendered at another scale must be dropped
    // here.
    if (scale != m_cachedScale) {
        m_cache.clear();
        m_cachedScale = scale;
    }
    std::vector<QRect> rects(m_document.pages.size());
    const int viewWidth = m_area->maximumViewportSize().width();
    QSize size(0, 0);
    if (m_zoom == Zoom::ManyPages) {
        int x = Margin, y = Margin, rowHeight = 0;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const QSize page = (m_document.pages[i].size * scale).toSize();
            // A new row starts when the page and its right margin would pass the viewport's width,
            // but never for the first page of a row, so a page wider than the view is still
            // placed.
            if (x > Margin && x + page.width() + Margin > viewWidth) {
                x = Margin;
                y += rowHeight + Margin;
                rowHeight = 0;
            }
            rects[i] = QRect(QPoint(x, y), page);
            x += page.width() + Margin;
            rowHeight = std::max(rowHeight, page.height());
            // x already includes the margin after the page, so the canvas covers the right and
            // bottom margins.
            size = size.expandedTo(QSize(x, y + rowHeight + Margin));
        }
    } else if (!rects.empty()) {
        const QSize page = (m_document.pages[std::size_t(m_current)].size * scale).toSize();
        size = page + QSize(2 * Margin, 2 * Margin);
        rects[std::size_t(m_current)] = QRect(QPoint(Margin, Margin), page);
    }
    m_canvas->place(rects, size);
}

void PreviewWindow::showPageInView() {
    if (m_document.pages.empty())
        return;
    // This indexing relies on relayout() having made one rectangle for every page.
    const QRect rect = m_canvas->rects()[std::size_t(m_current)];
    if (m_zoom == Zoom::ManyPages)
        m_area->ensureVisible(rect.center().x(), rect.top(), rect.width() / 2, Margin);
    else
        m_area->verticalScrollBar()->setValue(0);
}

const QImage& PreviewWindow::pageImage(int page) {
    auto found = m_cache.find(page);
    if (found == m_cache.end()) {
        const LaidOutPage& laidOut = m_document.pages[std::size_t(page)];
        const double ratio = devicePixelRatioF();
        // The image is sized from m_cachedScale, which relayout() keeps equal to the scale the
        // rectangles were made with, so the image matches its rectangle.
        const QSize size = (laidOut.size * m_cachedScale).toSize();
        // The buffer is in device pixels for sharp high-dpi output: at a ratio of 2, a 200 × 283
        // page takes a 400 × 566 image.
        QImage image(size * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        ReportRenderer::paint(painter, laidOut, m_cachedScale);
        painter.end();
        found = m_cache.insert(page, std::move(image));
    }
    return *found;
}

void PreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new size changes the viewport, and with it the scale of the fit modes.
    relayout();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        // Every wheel event on the watched widgets becomes vertical scrolling in steps of
        // WheelStep, whatever widget received it.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta != 0) {
            // A notch towards the user scrolls down.
            const int notches = std::abs(delta) < 120 ? 1 : std::abs(delta) / 120;
            QScrollBar* bar = m_area->verticalScrollBar();
            bar->setValue(bar->value() + (delta < 0 ? 1 : -1) * notches * WheelStep);
        }
        // Returning true even when the vertical delta is zero swallows horizontal wheel turns too.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewWindow::print() {
    if (m_document.pages.empty())
        return;
    QPrintDialog dialog(&m_printer, this);
    dialog.setObjectName(u"PrintDialog"_s);
    // The dialog counts pages from 1.
    dialog.setMinMax(1, m_document.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 0, last = m_document.pageCount() - 1;
    if (m_printer.printRange() == QPrinter::PageRange) {
        // The dialog's 1-based range becomes 0-based here: pages 2–5 become 1..4, and a "to" value
        // past the end is cut to the last page.
        first = std::max(0, m_printer.fromPage() - 1);
        last = std::min(last, m_printer.toPage() - 1);
    } else if (m_printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_current;
    }
    widgets::guarded(this, [&] {
        // With the full page, coordinates start at the paper's corner, and the paint rectangle in
        // device pixels says where the printable area lies.
        m_printer.setFullPage(true);
        QPainter painter;
        if (!painter.begin(&m_printer))
            throw Error(tr("无法开始打印到 %1").arg(m_printer.printerName()));
        const QRect target = m_printer.pageLayout().paintRectPixels(m_printer.resolution());
        for (int i = first; i <= last; ++i) {
            // A new sheet is started between pages, never before the first.
            if (i > first)
                m_printer.newPage();
            const LaidOutPage& page = m_document.pages[std::size_t(i)];
            // The scale keeps the page's proportions and fits it whole: an A4 page on 600 dpi A4
            // paper (4960 × 7016 pixels) gets about 23.6 pixels per millimetre.
            const double scale =
                std::min(target.width() / page.size.width(), target.height() / page.size.height());
            // Saving and restoring stops the translation from adding up from one page to the next.
            painter.save();
            painter.translate(target.topLeft());
            ReportRenderer::paint(painter, page, scale);
            painter.restore();
        }
        if (!painter.end())
            throw Error(tr("打印没有完成：%1").arg(m_printer.printerName()));
    });
}

void PreviewWindow::pageSetup() {
    QPageSetupDialog dialog(&m_printer, this);
    dialog.setObjectName(u"PageSetupDialog"_s);
    dialog.exec();
}

QString PreviewWindow::askFileName(const QString& filter, const QString& suffix) {
    QFileDialog dialog(this, tr("倒出"));
    dialog.setObjectName(u"ExportFileDialog"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    // An empty result means the dialog was cancelled, which every caller checks.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void PreviewWindow::exportTo(const QString& filter, const QString& suffix,
                             const std::function<void(const QString&)>& write) {
    const QString path = askFileName(filter, suffix);
    if (path.isEmpty())
        return;
    // The wait cursor is restored on both the normal and the error path; failures derived from
    // std::exception are shown in an error box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        write(path);
    } catch (const std::exception& error) {
        QApplication::restoreOverrideCursor();
        widgets::showErrorBox(this, widgets::messageOf(error));
        return;
    }
    QApplication::restoreOverrideCursor();
}

void PreviewWindow::exportPdf() {
    exportTo(tr("PDF 文件 (*.pdf)"), u"pdf"_s, [this](const QString& path) {
        // The renderer writes to the temporary name that AtomicFile passes in, not to the chosen
        // path.
        AtomicFile::writeThrough(path, [this](const QString& temporary) {
            ReportRenderer::writePdf(m_document, temporary, windowTitle());
        });
    });
}

void PreviewWindow::exportHtml() {
    exportTo(tr("网页文件 (*.html *.htm)"), u"html"_s,
             [this](const QString& path) { HtmlExport::write(m_document, path, windowTitle()); });
}

void PreviewWindow::exportRtf() {
    exportTo(tr("RTF 文件 (*.rtf)"), u"rtf"_s,
             [this](const QString& path) { RtfExport::write(m_document, path); });
}

void PreviewWindow::exportSpreadsheet() {
    exportTo(tr("Excel 工作簿 (*.xlsx)"), u"xlsx"_s,
             [this](const QString& path) { SpreadsheetExport::write(m_document, path); });
}

void PreviewWindow::exportText() {
    bool written = false;
    std::vector<QStringList> pages;
    // The pages are computed once, inside the export, so exactly the lines written to the file are
    // offered for printing afterwards.
    exportTo(tr("文本文件 (*.txt)"), u"txt"_s, [&](const QString& path) {
        pages = PlainTextExport::pages(m_document);
        AtomicFile::write(path, PlainTextExport::encode(pages));
        written = true;
    });
    // Nothing is printed when the file dialog was cancelled or writing failed, since written is
    // then still false.
    if (!written)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // The text printer starts from the preview printer's layout, including any page setup changes.
    printer.setPageLayout(m_printer.pageLayout());
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(u"TextPrintDialog"_s);
    if (dialog.exec() != QDialog::Accepted)
        return;
    widgets::guarded(this, [&] { PlainTextExport::print(pages, printer); });
}

void PreviewWindow::exportImages(const QByteArray& format) {
    const QString suffix = QString::fromLatin1(format);
    const QString path = askFileName(tr("%1 图片 (*.%2)").arg(suffix.toUpper(), suffix), suffix);
    if (path.isEmpty())
        return;
    // One file per page: the chosen name with the page number before the extension.
    const QFileInfo chosen(path);
    // For example, "/tmp/sheet.jpg" with three pages gives sheet_1.jpg, sheet_2.jpg and
    // sheet_3.jpg. A name without an extension takes the format's suffix, and completeBaseName
    // keeps inner dots, so "a.b.jpg" gives "a.b".
    const QString stem = chosen.dir().filePath(chosen.completeBaseName());
    const QString extension = chosen.suffix().isEmpty() ? suffix : chosen.suffix();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    widgets::guarded(this, [&] {
        for (int i = 0; i < m_document.pageCount(); ++i) {
            const QString file = u"%1_%2.%3"_s.arg(stem).arg(i + 1).arg(extension);
            QImageWriter writer(file, format);
            // Each page is rendered at 300 dpi, so an A4 page becomes about 2480 × 3508 pixels.
            if (!writer.write(ReportRenderer::toImage(m_document.pages[std::size_t(i)], ImageDpi)))
                throw Error(tr("无法写入图片 %1：%2").arg(file, writer.errorString()));
        }
    });
    QApplication::restoreOverrideCursor();
}

PreviewWindow* showOrderSheetPreview(QWidget* parent, ReportDocument document) {
    // The window deletes itself on close.
    auto* window = new PreviewWindow(std::move(document), parent);
    // Without a window manager a maximised window keeps its size, so it is given the screen first.
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        window->setGeometry(screen->availableGeometry());
    window->showMaximized();
    return window;
}

PreviewWindow* showOrderSheetPreview(QWidget* parent, const QString& templatePath,
                                     std::map<QString, ReportDataset> datasets, const QString& customerName,
                                     const QString& customerTelephone) {
    ReportDocument document;
    // The document is assigned only if build returns; the preview is shown with whatever it then
    // holds.
    widgets::guarded(parent, [&] {
        document = OrderSheet::build(templatePath, std::move(datasets), customerName, customerTelephone);
    });
    return showOrderSheetPreview(parent, std::move(document));
}

} // namespace tarvolin::exporting
