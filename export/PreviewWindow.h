#pragma once

#include "export/ReportDataset.h"
#include "export/ReportDocument.h"

#include <QHash>
#include <QImage>
#include <QPrinter>
#include <QWidget>
#include <functional>
#include <map>

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;

namespace tarvolin::exporting {

class PreviewCanvas;

// The print preview of a prepared sheet: pages, zoom, printing and exports. One window per print;
// it keeps its own copy of the sheet, so earlier previews stay as they were.
class PreviewWindow : public QWidget {
    Q_OBJECT

public:
    enum class Zoom { Factor, WholePage, PageWidth, ManyPages };

    explicit PreviewWindow(ReportDocument document, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    int currentPage() const { return m_current; } // from 0
    Zoom zoom() const { return m_zoom; }
    void setCurrentPage(int page);
    void setZoom(Zoom zoom);

    void print();
    void pageSetup();
    void exportPdf();
    // One image per page at 300 dpi; `format` is the image writer's format name.
    void exportImages(const QByteArray& format);
    void exportHtml();
    void exportRtf();
    void exportSpreadsheet();
    // Plain text for a dot-matrix printer; once written, the print dialog offers to print it.
    void exportText();

signals:
    void pageChanged(int page);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class PreviewCanvas;

    QPushButton* addButton(const QString& name, const QString& caption);
    QMenu* buildExportMenu();
    void relayout();
    double pixelsPerMm() const;
    // The page at the current zoom, painted once and kept until the zoom changes.
    const QImage& pageImage(int page);
    QString askFileName(const QString& filter, const QString& suffix);
    // Asks for the file name, then writes it; a failure is named in the standard error box.
    void exportTo(const QString& filter, const QString& suffix,
                  const std::function<void(const QString&)>& write);
    void showPageInView();

    ReportDocument m_document;
    int m_current = 0;
    Zoom m_zoom = Zoom::Factor;
    double m_cachedScale = 0;
    QHash<int, QImage> m_cache;
    QPrinter m_printer;

    QScrollArea* m_area = nullptr;
    PreviewCanvas* m_canvas = nullptr;
    QMenu* m_exportMenu = nullptr;
    QLabel* m_pagePanel = nullptr;
};

// Opens the preview of a prepared sheet as a window of its own, filling the screen, and returns it;
// it deletes itself when closed.
PreviewWindow* showOrderSheetPreview(QWidget* parent, ReportDocument document);

// Prepares the order sheet from the template file and opens its preview. A template that cannot be
// prepared is named in the standard error box and the preview opens empty, as for a missing one.
PreviewWindow* showOrderSheetPreview(QWidget* parent, const QString& templatePath,
                                     std::map<QString, ReportDataset> datasets, const QString& customerName,
                                     const QString& customerTelephone);

} // namespace tarvolin::exporting
