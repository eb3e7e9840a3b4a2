/*
 * Turns a ReportDocument into RTF text. Writer::run writes the body first, with one paragraph per
 * page carrying each of that page's objects as a floating drawing shape. Only then does it write
 * the header, because the font and colour tables fill up while text objects are visited. Shapes
 * get rising z numbers in visiting order, so later objects stack above earlier ones. Pictures are
 * encoded through ExportPictures and embedded as hex. write() passes the finished bytes to
 * AtomicFile.
 */
#include "export/RtfExport.h"

#include "export/AtomicFile.h"
#include "export/ExportPicture.h"
#include "export/Gb18030.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace tarvolin::exporting {

namespace {

// 1440 twips per inch over 25.4 mm per inch is about 56.69 per mm; 210 mm becomes 11905.5, which
// rounds to 11906 twips.
constexpr double TwipsPerMm = 1440 / 25.4;
// 914400 EMU per inch over 25.4 mm gives exactly 36000 per mm.
constexpr double EmuPerMm = 36000;
constexpr double TextInsetMm = 0.5;
// 454 / 56.69 is about 8.01 mm.
constexpr int TabStopTwips = 454; // 8 mm, as on screen
// Gradient fills are cut into strips about this wide, with no more than MaxShadeStrips of them.
constexpr double ShadeStripMm = 4;
constexpr int MaxShadeStrips = 64;

int twips(double mm) {
    return int(std::lround(mm * TwipsPerMm));
}
int emu(double mm) {
    return int(std::lround(mm * EmuPerMm));
}

// Drawing-object colours are 0x00BBGGRR.
int colourRef(const QColor& c) {
    // For example, pure red (255, 0, 0) gives 0x0000FF.
    return c.red() | c.green() << 8 | c.blue() << 16;
}

// Plain text into RTF: ASCII as it is, everything else as \uN? (a 16-bit signed number per
// UTF-16 unit, '?' for readers that know no Unicode).
QByteArray escaped(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 4);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Backslash and braces are RTF syntax, so they are written escaped.
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += char(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == u'\n') {
            out += "\\line ";
        } else if (u < 0x20) {
            // Other control characters become spaces.
            out += ' ';
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(int(int16_t(u))) + '?';
        }
    }
    return out;
}

// Writes one shape property as {\sp{\sn name}{\sv value}}.
QByteArray property(const char* name, qint64 value) {
    return QByteArray("{\\sp{\\sn ") + name + "}{\\sv " + QByteArray::number(value) + "}}";
}

class Writer {
public:
    QByteArray run(const ReportDocument& document) {
        QByteArray body;
        for (std::size_t i = 0; i < document.pages.size(); ++i) {
            // Each page's objects hang on one paragraph that starts the page.
            body += "\\pard\\plain\\fs2";
            if (i > 0)
                body += "\\pagebb";
            body += ' ';
            for (const PlacedObject& placed : document.pages[i].objects)
                object(body, placed);
            body += "\\par\n";
        }
        // Every page uses the first page's size in millimetres; an empty document gets 210 × 297.
        const QSizeF paper = document.pages.empty() ? QSizeF(210, 297) : document.pages.front().size;
        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\n{\\fonttbl";
        for (qsizetype i = 0; i < m_fonts.size(); ++i)
            rtf += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset134 " + fontName(m_fonts[i]) + ";}";
        // \deff0 needs an f0 entry, so Arial fills in when no text object added a font.
        if (m_fonts.isEmpty())
            rtf += "{\\f0\\fnil\\fcharset134 Arial;}";
        // The empty first entry is the automatic colour, which is why colourIndex adds 1.
        rtf += "}\n{\\colortbl;";
        for (const QColor& c : m_colours)
            rtf += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
                   "\\blue" + QByteArray::number(c.blue()) + ';';
        // Zero margins place the page's corner at the origin the shapes are measured from.
        rtf += "}\n\\paperw" + QByteArray::number(twips(paper.width())) + "\\paperh" +
               QByteArray::number(twips(paper.height())) + "\\margl0\\margr0\\margt0\\margb0\\deftab" +
               QByteArray::number(TabStopTwips) + "\\viewkind1\n\\sectd\\sbknone\n";
        return rtf + body + "}\n";
    }

private:
    // The face name in the document's code page, which every reader takes.
    static QByteArray fontName(const QString& family) {
        // Bytes of 0x80 and above and RTF-special characters become \'hh escapes; the byte 0xCB,
        // for example, becomes \'cb.
        QByteArray out;
        for (char byte : toGb18030(family)) {
            const auto b = uchar(byte);
            if (b >= 0x80 || b == '\\' || b == '{' || b == '}' || b == ';')
                out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
            else
                out += char(b);
        }
        return out;
    }

    // Fonts are numbered in the order first seen; the index is the N in \fN and in the font table.
    int fontIndex(const QString& family) {
        qsizetype at = m_fonts.indexOf(family);
        if (at < 0) {
            at = m_fonts.size();
            m_fonts << family;
        }
        return int(at);
    }

    // QColor::rgb() reports alpha as opaque, so colours that differ only in alpha share one entry.
    // A colour is added only when no match exists, so at most one entry can match.
    int colourIndex(const QColor& colour) {
        const QColor opaque = colour.toRgb();
        qsizetype at = -1;
        for (qsizetype i = 0; i < m_colours.size(); ++i)
            if (m_colours[i].rgb() == opaque.rgb())
                at = i;
        if (at < 0) {
            at = m_colours.size();
            m_colours << opaque;
        }
        return int(at) + 1; // 0 is the automatic colour
    }

    // A drawing object on the page: its place in twips from the page's corner, no text flowing round it.
    QByteArray shapeStart(const QRectF& rect) {
        const QRectF r = rect.normalized();
        return "{\\shp{\\*\\shpinst\\shpleft" + QByteArray::number(twips(r.left())) + "\\shptop" +
               QByteArray::number(twips(r.top())) + "\\shpright" + QByteArray::number(twips(r.right())) +
               "\\shpbottom" + QByteArray::number(twips(r.bottom())) +
               "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3\\shpwrk0\\shpfblwtxt0\\shp"
               "z" +
               QByteArray::number(m_z++) + property("posrelh", 1) + property("posrelv", 1);
    }

    // A gradient writes no fill here; shade() lays it as separate solid strips beneath.
    static QByteArray fill(const ReportFill& fill) {
        switch (fill.kind) {
        case ReportFill::Kind::None:
            return property("fFilled", 0);
        case ReportFill::Kind::Solid:
            return property("fFilled", 1) + property("fillColor", colourRef(fill.color));
        case ReportFill::Kind::Gradient: // laid by shade()
            return property("fFilled", 0);
        }
        return {};
    }

    // The rectangle is normalized, so the flip flags carry the direction. From (10, 20) to (5, 30)
    // gives a box spanning x 5 to 10 with fFlipH 1, which draws the diagonal from top-right to
    // bottom-left.
    void line(QByteArray& out, QPointF from, QPointF to, const ReportFrame& frame) {
        out += shapeStart(QRectF(from, to)) + property("shapeType", 20) +
               property("fFlipH", to.x() < from.x() ? 1 : 0) + property("fFlipV", to.y() < from.y() ? 1 : 0) +
               property("lineColor", colourRef(frame.color)) + property("lineWidth", emu(frame.width)) + "}}";
    }

    // Each enabled side is its own line shape. They come after the fill or text box, so they sit
    // above it.
    void frameLines(QByteArray& out, const QRectF& r, const ReportFrame& frame) {
        if (frame.left)
            line(out, r.topLeft(), r.bottomLeft(), frame);
        if (frame.top)
            line(out, r.topLeft(), r.topRight(), frame);
        if (frame.right)
            line(out, r.topRight(), r.bottomRight(), frame);
        if (frame.bottom)
            line(out, r.bottomLeft(), r.bottomRight(), frame);
    }

    // \fs counts half-points: 12 pixels × 1.5 gives 18, which is 9 pt, with 2 as the floor. Each
    // text line becomes a paragraph that repeats the whole format, because \pard\plain resets it.
    QByteArray paragraphs(const ReportObject& object) {
        QByteArray format = "\\pard\\plain";
        format += object.hAlign == ReportObject::HAlign::Center  ? "\\qc"
                  : object.hAlign == ReportObject::HAlign::Right ? "\\qr"
                                                                 : "\\ql";
        format += "\\f" + QByteArray::number(fontIndex(object.font.family)) + "\\fs" +
                  QByteArray::number(std::max(2L, std::lround(object.font.pixels * 1.5))) + "\\cf" +
                  QByteArray::number(colourIndex(object.font.color));
        if (object.font.bold)
            format += "\\b";
        if (object.font.italic)
            format += "\\i";
        if (object.font.underline)
            format += "\\ul";
        QByteArray out;
        for (const QString& line : object.text.split(u'\n'))
            out += format + ' ' + escaped(line) + "\\par ";
        return out;
    }

    // vAlign maps to anchorText 0, 1 or 2, and wordWrap picks WrapText 0, otherwise 2. The insets
    // are 18000 EMU at the sides and 9000 at the top and bottom. The shade is written first so its
    // z is below the text box.
    void text(QByteArray& out, const ReportObject& object) {
        const int anchor = object.vAlign == ReportObject::VAlign::Center   ? 1
                           : object.vAlign == ReportObject::VAlign::Bottom ? 2
                                                                           : 0;
        // A text box keeps only a solid fill when read back; a shade goes on a box behind it.
        const bool shaded = object.fill.kind == ReportFill::Kind::Gradient;
        if (shaded)
            shade(out, object.rect, object.fill);
        out += shapeStart(object.rect) + property("shapeType", 202) +
               fill(shaded ? ReportFill{} : object.fill) + property("fLine", 0) +
               property("dxTextLeft", emu(TextInsetMm)) + property("dxTextRight", emu(TextInsetMm)) +
               property("dyTextTop", emu(TextInsetMm / 2)) + property("dyTextBottom", emu(TextInsetMm / 2)) +
               property("anchorText", anchor) + property("WrapText", object.wordWrap ? 0 : 2) + "{\\shptxt " +
               paragraphs(object) + "}}}";
        frameLines(out, object.rect, object.frame);
    }

    // Word processors read a shade's angle differently or not at all: the shade from left to right
    // is laid as narrow upright strips of its colours.
    void shade(QByteArray& out, const QRectF& rect, const ReportFill& fill) {
        // A 50 mm width gives 12 strips of about 4.17 mm; 3 mm is clamped up to 1 strip and 400 mm
        // down to 64. t runs from 0 to 1, so the first strip takes color and the last takes
        // endColor. Only the RGB parts are blended.
        const int strips = std::clamp(int(rect.width() / ShadeStripMm), 1, MaxShadeStrips);
        const double width = rect.width() / strips;
        for (int i = 0; i < strips; ++i) {
            const double t = strips == 1 ? 0 : double(i) / (strips - 1);
            const QColor colour = QColor::fromRgbF(
                float(fill.color.redF() + (fill.endColor.redF() - fill.color.redF()) * t),
                float(fill.color.greenF() + (fill.endColor.greenF() - fill.color.greenF()) * t),
                float(fill.color.blueF() + (fill.endColor.blueF() - fill.color.blueF()) * t));
            // Each strip overlaps the next a little, so no hairline shows between them.
            const QRectF strip(rect.left() + i * width, rect.top(), i + 1 < strips ? width + 0.2 : width,
                               rect.height());
            out += shapeStart(strip) + property("shapeType", 1) +
                   this->fill({ReportFill::Kind::Solid, colour, {}}) + property("fLine", 0) + "}}";
        }
    }

    // With no fill, only the frame lines are written.
    void box(QByteArray& out, const ReportObject& object) {
        if (object.fill.kind == ReportFill::Kind::Gradient)
            shade(out, object.rect, object.fill);
        else if (object.fill.kind != ReportFill::Kind::None)
            out += shapeStart(object.rect) + property("shapeType", 1) + fill(object.fill) +
                   property("fLine", 0) + "}}";
        frameLines(out, object.rect, object.frame);
    }

    // The box's fill and frame come first, beneath the picture. \picw and \pich give the image's
    // pixel size, and the goal values give the size of pictureRect in twips. The hex is split into
    // lines of 128 characters.
    void picture(QByteArray& out, const PlacedObject& placed) {
        box(out, placed.object);
        if (placed.picture.isNull())
            return;
        const ExportPicture& picture = m_pictures.encode(placed.picture);
        const QRectF target = placed.pictureRect();
        out += shapeStart(target) + property("shapeType", 75) + property("fLine", 0) +
               "{\\sp{\\sn pib}{\\sv {\\pict" + (picture.png ? "\\pngblip" : "\\jpegblip") + "\\picw" +
               QByteArray::number(placed.picture.width()) + "\\pich" +
               QByteArray::number(placed.picture.height()) + "\\picwgoal" +
               QByteArray::number(twips(target.width())) + "\\pichgoal" +
               QByteArray::number(twips(target.height())) + '\n';
        const QByteArray hex = picture.bytes.toHex();
        for (qsizetype at = 0; at < hex.size(); at += 128)
            out += hex.mid(at, 128) + '\n';
        out += "}}}}}";
    }

    // A newline follows every object so each shape starts on its own line.
    void object(QByteArray& out, const PlacedObject& placed) {
        const ReportObject& object = placed.object;
        switch (object.kind) {
        case ReportObject::Kind::Line:
            line(out, object.rect.topLeft(), object.rect.bottomRight(), object.frame);
            break;
        case ReportObject::Kind::Box:
            box(out, object);
            break;
        case ReportObject::Kind::Picture:
            picture(out, placed);
            break;
        case ReportObject::Kind::Text:
            text(out, object);
            break;
        }
        out += '\n';
    }

    // Both tables are filled while the body is written and read afterwards by run().
    QStringList m_fonts;
    QList<QColor> m_colours;
    ExportPictures m_pictures;
    // Increases by one with each shape, across all pages.
    int m_z = 0;
};

} // namespace

// A fresh Writer per call, so the font and colour tables and the z counter start empty.
QByteArray RtfExport::toRtf(const ReportDocument& document) {
    return Writer().run(document);
}

// Errors come from AtomicFile::write.
void RtfExport::write(const ReportDocument& document, const QString& path) {
    AtomicFile::write(path, toRtf(document));
}

} // namespace tarvolin::exporting
