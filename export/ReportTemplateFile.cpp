/*
 * Reads report templates from XML and writes them back in the same shape. A <report> root holds
 * <page> elements carrying size and margin attributes; each page holds <band> children, and each
 * band holds text, picture, line and box elements with optional font, frame, fill and content
 * children. Parser walks the input with one QXmlStreamReader, element by element, and throws Error
 * naming the file and current line at the first problem. writeObject and toXml produce that shape,
 * leaving out attributes whose absence reads back as the same value, and write saves the bytes
 * through QSaveFile. Both directions share the same spelling tables.
 */
#include "export/ReportTemplateFile.h"

#include "platform/Error.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <array>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

// Spellings of the band kind attribute, used for parsing, for writing and by bandKindName.
constexpr std::array BandKinds{
    std::pair{ReportBand::Kind::ReportTitle, "ReportTitle"},
    std::pair{ReportBand::Kind::PageHeader, "PageHeader"},
    std::pair{ReportBand::Kind::Header, "Header"},
    std::pair{ReportBand::Kind::GroupHeader, "GroupHeader"},
    std::pair{ReportBand::Kind::MasterData, "MasterData"},
    std::pair{ReportBand::Kind::GroupFooter, "GroupFooter"},
    std::pair{ReportBand::Kind::Footer, "Footer"},
    std::pair{ReportBand::Kind::ReportSummary, "ReportSummary"},
    std::pair{ReportBand::Kind::PageFooter, "PageFooter"},
};

// Object kinds are spelled as element names rather than as an attribute.
constexpr std::array ObjectKinds{
    std::pair{ReportObject::Kind::Text, "text"},
    std::pair{ReportObject::Kind::Picture, "picture"},
    std::pair{ReportObject::Kind::Line, "line"},
    std::pair{ReportObject::Kind::Box, "box"},
};

// Reads one file; every failure carries the line the reader stands on.
class Parser {
public:
    // fileName appears only in error messages.
    Parser(const QByteArray& xml, QString fileName)
        : m_xml(xml)
        , m_fileName(std::move(fileName)) {}

    // Expects exactly one <report> root whose children are all <page>; anything else fails.
    // Attributes on <report>, such as the version that toXml writes, are not read.
    ReportTemplate run() {
        ReportTemplate report;
        // Fails on empty or non-XML input, where no start element can be found.
        if (!m_xml.readNextStartElement())
            fail(ReportTemplateFile::tr("不是报表模板"));
        if (m_xml.name() != "report"_L1)
            fail(ReportTemplateFile::tr("根元素应为 <report>，而不是 <%1>").arg(m_xml.name()));
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != "page"_L1)
                unexpected();
            report.pages.push_back(readPage());
        }
        // readNextStartElement also returns false on malformed XML, so the nested loops end early
        // on a syntax error; that error is reported here instead of a partial template being
        // returned.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return report;
    }

private:
    [[noreturn]] void fail(const QString& what) const {
        throw Error(ReportTemplateFile::tr("报表模板 %1 第 %2 行有错：%3")
                        .arg(m_fileName)
                        .arg(m_xml.lineNumber())
                        .arg(what));
    }
    // When the reader has already hit an error, that error is reported instead of the element
    // name, which would not be meaningful then.
    [[noreturn]] void unexpected() const {
        if (m_xml.hasError())
            fail(m_xml.errorString());
        fail(ReportTemplateFile::tr("这里不能有 <%1>").arg(m_xml.name()));
    }

    // An absent attribute gives fallback, while a present but empty one gives an empty string.
    // number, colour and choice treat that empty string as absent, but flag rejects it.
    QString attribute(const char* name, const QString& fallback = {}) const {
        const auto attributes = m_xml.attributes();
        return attributes.hasAttribute(QLatin1StringView(name))
                   ? attributes.value(QLatin1StringView(name)).toString()
                   : fallback;
    }
    double number(const char* name, std::optional<double> fallback = std::nullopt) const {
        const QString text = attribute(name);
        if (text.isEmpty()) {
            if (fallback)
                return *fallback;
            fail(ReportTemplateFile::tr("缺少属性 %1").arg(QLatin1StringView(name)));
        }
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok)
            fail(ReportTemplateFile::tr("属性 %1 的值“%2”不是数字").arg(QLatin1StringView(name), text));
        return value;
    }
    // Only the exact words true and false are accepted; an absent attribute means false.
    bool flag(const char* name) const {
        const QString text = attribute(name, u"false"_s);
        if (text != "true"_L1 && text != "false"_L1)
            fail(ReportTemplateFile::tr("属性 %1 应为 true 或 false").arg(QLatin1StringView(name)));
        return text == "true"_L1;
    }
    // Parsed with QColor::fromString, so colour names and #rrggbb forms both work; an unreadable
    // colour fails instead of falling back.
    QColor colour(const char* name, const QColor& fallback) const {
        const QString text = attribute(name);
        if (text.isEmpty())
            return fallback;
        const QColor value = QColor::fromString(text);
        if (!value.isValid())
            fail(ReportTemplateFile::tr("属性 %1 的值“%2”不是颜色").arg(QLatin1StringView(name), text));
        return value;
    }
    // Looks the text up in a spelling table: empty text gives fallback, and a spelling missing
    // from the table fails. The end of the function is never reached, because fail does not
    // return.
    template <typename T, std::size_t N>
    T choice(const char* name, const std::array<std::pair<T, const char*>, N>& choices, T fallback) const {
        const QString text = attribute(name);
        if (text.isEmpty())
            return fallback;
        for (const auto& [value, spelling] : choices)
            if (text == QLatin1StringView(spelling))
                return value;
        fail(ReportTemplateFile::tr("属性 %1 的值“%2”无效").arg(QLatin1StringView(name), text));
    }

    // Every page attribute is optional and defaults to ReportPage's values. Only a non-positive
    // width or height is rejected; margins are not checked.
    ReportPage readPage() {
        ReportPage page;
        page.width = number("width", page.width);
        page.height = number("height", page.height);
        page.leftMargin = number("left", page.leftMargin);
        page.topMargin = number("top", page.topMargin);
        page.rightMargin = number("right", page.rightMargin);
        page.bottomMargin = number("bottom", page.bottomMargin);
        if (page.width <= 0 || page.height <= 0)
            fail(ReportTemplateFile::tr("页面大小无效"));
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != "band"_L1)
                unexpected();
            page.bands.push_back(readBand());
        }
        return page;
    }

    ReportBand readBand() {
        ReportBand band;
        // kind is checked first because choice would otherwise fall back to MasterData without
        // complaint when kind is missing.
        if (attribute("kind").isEmpty())
            fail(ReportTemplateFile::tr("缺少属性 kind"));
        band.kind = choice("kind", BandKinds, band.kind);
        band.name = attribute("name");
        band.height = number("height");
        band.dataset = attribute("dataset");
        band.condition = attribute("condition");
        // The column count is truncated to an integer, so "2.7" gives 2 and "0.5" gives 0, which
        // the check below rejects.
        band.columns = int(number("columns", 1));
        band.columnWidth = number("columnWidth", 0);
        band.columnGap = number("columnGap", 0);
        // A height of 0 is allowed; a negative height or fewer than one column is not.
        if (band.height < 0 || band.columns < 1)
            fail(ReportTemplateFile::tr("区域的高度或列数无效"));
        if (band.kind == ReportBand::Kind::MasterData && band.dataset.isEmpty())
            fail(ReportTemplateFile::tr("数据区域缺少属性 dataset"));
        if (band.kind == ReportBand::Kind::GroupHeader && band.condition.isEmpty())
            fail(ReportTemplateFile::tr("分组头缺少属性 condition"));
        // Every child element is read as an object, and readObject rejects names that are not
        // object kinds.
        while (m_xml.readNextStartElement())
            band.objects.push_back(readObject());
        return band;
    }

    // Called with the reader on the object's start element, whose name selects the kind.
    ReportObject readObject() {
        ReportObject object;
        bool known = false;
        for (const auto& [kind, spelling] : ObjectKinds)
            if (m_xml.name() == QLatin1StringView(spelling)) {
                object.kind = kind;
                known = true;
            }
        if (!known)
            unexpected();
        object.name = attribute("name");
        // All four geometry attributes are required and have no default.
        object.rect = QRectF(number("x"), number("y"), number("width"), number("height"));
        object.hAlign = choice("halign",
                               std::array{std::pair{ReportObject::HAlign::Left, "left"},
                                          std::pair{ReportObject::HAlign::Center, "center"},
                                          std::pair{ReportObject::HAlign::Right, "right"}},
                               object.hAlign);
        object.vAlign = choice("valign",
                               std::array{std::pair{ReportObject::VAlign::Top, "top"},
                                          std::pair{ReportObject::VAlign::Center, "center"},
                                          std::pair{ReportObject::VAlign::Bottom, "bottom"}},
                               object.vAlign);
        object.wordWrap = flag("wrap");
        // A picture's field is kept in text, the same member that holds a text object's content.
        if (object.kind == ReportObject::Kind::Picture) {
            object.text = attribute("field");
            if (object.text.isEmpty())
                fail(ReportTemplateFile::tr("图片缺少属性 field"));
        }
        // Children may come in any order and may repeat. A later <font> or <fill> overwrites an
        // earlier one, and a later <frame> adds sides; bold, italic and underline reset to false
        // when a later <font> omits them.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == "font"_L1) {
                object.font.family = attribute("family", object.font.family);
                object.font.pixels = number("size", object.font.pixels);
                object.font.bold = flag("bold");
                object.font.italic = flag("italic");
                object.font.underline = flag("underline");
                object.font.color = colour("color", object.font.color);
                // Moves past the end of <font>. Without this, the next readNextStartElement would
                // meet that end tag, return false and end the loop before the later children.
                m_xml.skipCurrentElement();
            } else if (m_xml.name() == "frame"_L1) {
                // Sides default to all four for every kind except a line, which has no sides
                // unless they are listed; a line still takes its width and colour from here.
                const QStringList sides =
                    attribute("sides", object.kind == ReportObject::Kind::Line ? QString() : u"all"_s)
                        .split(u' ', Qt::SkipEmptyParts);
                // Sides are separated by spaces and may repeat; "all" sets all four at once, and
                // "left bottom" sets just those two.
                for (const QString& side : sides) {
                    const bool all = side == "all"_L1;
                    if (!all && side != "left"_L1 && side != "top"_L1 && side != "right"_L1 &&
                        side != "bottom"_L1)
                        fail(ReportTemplateFile::tr("边框“%1”无效").arg(side));
                    object.frame.left |= all || side == "left"_L1;
                    object.frame.top |= all || side == "top"_L1;
                    object.frame.right |= all || side == "right"_L1;
                    object.frame.bottom |= all || side == "bottom"_L1;
                }
                object.frame.width = number("width", object.frame.width);
                object.frame.color = colour("color", object.frame.color);
                m_xml.skipCurrentElement();
            } else if (m_xml.name() == "fill"_L1) {
                // A <fill> without a kind is solid, and both of its colours default to white.
                object.fill.kind = choice("kind",
                                          std::array{std::pair{ReportFill::Kind::None, "none"},
                                                     std::pair{ReportFill::Kind::Solid, "solid"},
                                                     std::pair{ReportFill::Kind::Gradient, "gradient"}},
                                          ReportFill::Kind::Solid);
                object.fill.color = colour("color", Qt::white);
                object.fill.endColor = colour("end", Qt::white);
                m_xml.skipCurrentElement();
            } else if (m_xml.name() == "content"_L1 && object.kind == ReportObject::Kind::Text) {
                // readElementText leaves the reader on the end tag, so no skip is needed here.
                object.text = m_xml.readElementText();
                if (m_xml.hasError())
                    fail(m_xml.errorString());
            } else {
                unexpected();
            }
        }
        return object;
    }

    QXmlStreamReader m_xml;
    QString m_fileName;
};

// Writes up to ten significant digits with no trailing zeros: 210 becomes "210" and one third
// becomes "0.3333333333".
QString number(double value) {
    return QString::number(value, 'g', 10);
}

// Reverse lookup in a spelling table; a value not in the table gives an empty string.
template <typename T, std::size_t N>
QString spelling(T value, const std::array<std::pair<T, const char*>, N>& choices) {
    for (const auto& [choice, text] : choices)
        if (choice == value)
            return QString::fromLatin1(text);
    return {};
}

// Writes the element named by the object's kind, with attributes first and then font, frame, fill
// and content children in that order, which readObject accepts.
void writeObject(QXmlStreamWriter& xml, const ReportObject& object) {
    xml.writeStartElement(spelling(object.kind, ObjectKinds));
    if (!object.name.isEmpty())
        xml.writeAttribute("name"_L1, object.name);
    xml.writeAttribute("x"_L1, number(object.rect.x()));
    xml.writeAttribute("y"_L1, number(object.rect.y()));
    xml.writeAttribute("width"_L1, number(object.rect.width()));
    xml.writeAttribute("height"_L1, number(object.rect.height()));
    if (object.kind == ReportObject::Kind::Picture)
        xml.writeAttribute("field"_L1, object.text);
    // Alignment, wrap, name and the font flags are written only when they differ from what reading
    // assumes when they are absent.
    if (object.hAlign != ReportObject::HAlign::Left)
        xml.writeAttribute("halign"_L1,
                           object.hAlign == ReportObject::HAlign::Center ? u"center"_s : u"right"_s);
    if (object.vAlign != ReportObject::VAlign::Top)
        xml.writeAttribute("valign"_L1,
                           object.vAlign == ReportObject::VAlign::Center ? u"center"_s : u"bottom"_s);
    if (object.wordWrap)
        xml.writeAttribute("wrap"_L1, u"true"_s);
    // A font is written only for text objects, with its colour as #rrggbb from QColor::name.
    if (object.kind == ReportObject::Kind::Text) {
        const ReportFont& font = object.font;
        xml.writeEmptyElement("font"_L1);
        xml.writeAttribute("family"_L1, font.family);
        xml.writeAttribute("size"_L1, number(font.pixels));
        if (font.bold)
            xml.writeAttribute("bold"_L1, u"true"_s);
        if (font.italic)
            xml.writeAttribute("italic"_L1, u"true"_s);
        if (font.underline)
            xml.writeAttribute("underline"_L1, u"true"_s);
        xml.writeAttribute("color"_L1, font.color.name());
    }
    const ReportFrame& frame = object.frame;
    // A line always gets a frame element, because its pen comes from the frame's width and colour;
    // other objects get one only when at least one side is set.
    if (frame.any() || object.kind == ReportObject::Kind::Line) {
        QStringList sides;
        // Four sides are written as "all". A line with no sides writes no sides attribute, which
        // reads back as no sides for a line.
        if (frame.left && frame.top && frame.right && frame.bottom)
            sides << u"all"_s;
        else {
            if (frame.left)
                sides << u"left"_s;
            if (frame.top)
                sides << u"top"_s;
            if (frame.right)
                sides << u"right"_s;
            if (frame.bottom)
                sides << u"bottom"_s;
        }
        xml.writeEmptyElement("frame"_L1);
        if (!sides.isEmpty())
            xml.writeAttribute("sides"_L1, sides.join(u' '));
        xml.writeAttribute("width"_L1, number(frame.width));
        xml.writeAttribute("color"_L1, frame.color.name());
    }
    // A missing fill element reads back as None; the end colour is written only for gradients.
    if (object.fill.kind != ReportFill::Kind::None) {
        xml.writeEmptyElement("fill"_L1);
        const bool gradient = object.fill.kind == ReportFill::Kind::Gradient;
        xml.writeAttribute("kind"_L1, gradient ? u"gradient"_s : u"solid"_s);
        xml.writeAttribute("color"_L1, object.fill.color.name());
        if (gradient)
            xml.writeAttribute("end"_L1, object.fill.endColor.name());
    }
    // Content comes last, as the element's text, and readElementText reads it back.
    if (object.kind == ReportObject::Kind::Text)
        xml.writeTextElement("content"_L1, object.text);
    xml.writeEndElement();
}

} // namespace

QString bandKindName(ReportBand::Kind kind) {
    return spelling(kind, BandKinds);
}

// Parses from memory; fileName only names the source in error messages.
ReportTemplate ReportTemplateFile::parse(const QByteArray& xml, const QString& fileName) {
    return Parser(xml, fileName).run();
}

// An open failure carries the file's own error text; parse errors name path.
ReportTemplate ReportTemplateFile::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(tr("无法打开报表模板 %1：%2").arg(path, file.errorString()));
    return parse(file.readAll(), path);
}

// Produces indented XML with a declaration and a version attribute on the root.
QByteArray ReportTemplateFile::toXml(const ReportTemplate& report) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement("report"_L1);
    xml.writeAttribute("version"_L1, u"1"_s);
    for (const ReportPage& page : report.pages) {
        xml.writeStartElement("page"_L1);
        xml.writeAttribute("width"_L1, number(page.width));
        xml.writeAttribute("height"_L1, number(page.height));
        xml.writeAttribute("left"_L1, number(page.leftMargin));
        xml.writeAttribute("top"_L1, number(page.topMargin));
        xml.writeAttribute("right"_L1, number(page.rightMargin));
        xml.writeAttribute("bottom"_L1, number(page.bottomMargin));
        for (const ReportBand& band : page.bands) {
            xml.writeStartElement("band"_L1);
            xml.writeAttribute("kind"_L1, bandKindName(band.kind));
            if (!band.name.isEmpty())
                xml.writeAttribute("name"_L1, band.name);
            xml.writeAttribute("height"_L1, number(band.height));
            if (!band.dataset.isEmpty())
                xml.writeAttribute("dataset"_L1, band.dataset);
            if (!band.condition.isEmpty())
                xml.writeAttribute("condition"_L1, band.condition);
            // Column settings are written only when columns is not 1, so a single-column band
            // loses any width or gap it had set: reading gives 0 for both.
            if (band.columns != 1) {
                xml.writeAttribute("columns"_L1, QString::number(band.columns));
                xml.writeAttribute("columnWidth"_L1, number(band.columnWidth));
                xml.writeAttribute("columnGap"_L1, number(band.columnGap));
            }
            for (const ReportObject& object : band.objects)
                writeObject(xml, object);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// QSaveFile writes to a temporary file and replaces path only on commit, so a failed write leaves
// any existing file unchanged.
void ReportTemplateFile::write(const ReportTemplate& report, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toXml(report)) < 0 || !file.commit())
        throw Error(tr("无法写入报表模板 %1：%2").arg(path, file.errorString()));
}

} // namespace tarvolin::exporting
