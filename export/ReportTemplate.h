#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <vector>

namespace tarvolin::exporting {

// What a report object is made of. Positions and sizes are in millimetres from the band's
// top-left corner; font sizes in pixels of a 96-dpi screen, the unit the sheet is designed in.
struct ReportFont {
    QString family = QStringLiteral("宋体");
    double pixels = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
};

struct ReportFrame {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    double width = 0.1; // mm
    QColor color = Qt::black;

    bool any() const { return left || top || right || bottom; }
};

struct ReportFill {
    enum class Kind { None, Solid, Gradient };
    Kind kind = Kind::None;
    QColor color;    // solid colour, or where a gradient starts (left)
    QColor endColor; // where a gradient ends (right)
};

struct ReportObject {
    enum class Kind { Text, Picture, Line, Box };
    enum class HAlign { Left, Center, Right };
    enum class VAlign { Top, Center, Bottom };

    Kind kind = Kind::Text;
    QString name;
    QRectF rect; // mm
    // Text with [expressions]; for a picture, the field that holds the image as dataset."field".
    QString text;
    ReportFont font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = false;
    ReportFrame frame;
    ReportFill fill;
};

struct ReportBand {
    enum class Kind {
        ReportTitle,
        PageHeader,
        Header,
        GroupHeader,
        MasterData,
        GroupFooter,
        Footer,
        ReportSummary,
        PageFooter
    };

    Kind kind = Kind::MasterData;
    QString name;
    double height = 0;      // mm
    QString dataset;        // master data: the dataset it repeats for
    QString condition;      // group header: rows whose condition gives the same text form one group
    int columns = 1;        // master data: cells across the page
    double columnWidth = 0; // mm; 0 = the page's width divided by the columns
    double columnGap = 0;   // mm
    std::vector<ReportObject> objects;
};

struct ReportPage {
    double width = 210; // mm, A4 portrait
    double height = 297;
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;
    std::vector<ReportBand> bands; // in the order they are designed

    double printableWidth() const { return width - leftMargin - rightMargin; }
};

struct ReportTemplate {
    std::vector<ReportPage> pages;

    bool isEmpty() const { return pages.empty(); }
};

QString bandKindName(ReportBand::Kind kind);

} // namespace tarvolin::exporting
