/*
 * Turns a laid-out report document into one HTML page with its pictures beside it. toHtml emits
 * one absolutely positioned element per placed object, with every size in millimetres built by the
 * style helpers and every attribute value passed through escaped. write runs toHtml with a fresh
 * ExportPictures and then encodes each picture again through that same object, so the numbered
 * files it stores match the src paths already in the page. It writes the files before the page.
 */
#include "export/HtmlExport.h"

#include "export/AtomicFile.h"
#include "export/ExportPicture.h"
#include "export/ReportFonts.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

constexpr double TextInsetMm = 0.5; // as on screen: text keeps off its frame

// Replaces the five characters that are special in HTML with entities, so the result fits both
// element content and double-quoted attribute values; the reserve leaves room for a few entities.
QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;"_s;
            break;
        case u'<':
            out += u"&lt;"_s;
            break;
        case u'>':
            out += u"&gt;"_s;
            break;
        case u'"':
            out += u"&quot;"_s;
            break;
        case u'\'':
            out += u"&#39;"_s;
            break;
        default:
            // Control characters other than tab and line end are not allowed in HTML.
            out += c.unicode() < 0x20 && c != u'\t' && c != u'\n' ? QChar(u' ') : c;
        }
    }
    return out;
}

// Always two decimals: 3 gives 3.00mm and 0.25 gives 0.25mm.
QString mm(double value) {
    return QString::number(value, 'f', 2) + u"mm"_s;
}

// Opaque colours become #rrggbb. Any other alpha becomes rgba with alpha as a fraction to three
// places, so alpha 128 prints as 0.502.
QString colour(const QColor& c) {
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return u"rgba(%1,%2,%3,%4)"_s.arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

// A CSS string in single quotes; the style attribute around it is escaped as a whole afterwards.
QString cssString(const QString& text) {
    QString out = u"'"_s;
    for (QChar c : text) {
        // Backslash, the quote and control characters become a CSS hex escape ended by a space, so
        // a family name cannot close its string: a single quote becomes \27 and a space.
        if (c == u'\\' || c == u'\'' || c.unicode() < 0x20)
            out += u"\\%1 "_s.arg(uint(c.unicode()), 0, 16);
        else
            out += c;
    }
    return out + u"'"_s;
}

// Rectangle (10, 20, 30, 5) gives left:10.00mm;top:20.00mm;width:30.00mm;height:5.00mm; the
// stylesheet's box-sizing:border-box keeps borders inside these sizes.
QString placed(const QRectF& rect) {
    return u"left:%1;top:%2;width:%3;height:%4;"_s.arg(mm(rect.x()), mm(rect.y()), mm(rect.width()),
                                                       mm(rect.height()));
}

// No fill yields an empty string, so the element stays transparent; a gradient runs left to right
// from color to endColor.
QString fillStyle(const ReportFill& fill) {
    switch (fill.kind) {
    case ReportFill::Kind::None:
        return {};
    case ReportFill::Kind::Solid:
        return u"background:%1;"_s.arg(colour(fill.color));
    case ReportFill::Kind::Gradient:
        return u"background:linear-gradient(to right,%1,%2);"_s.arg(colour(fill.color),
                                                                    colour(fill.endColor));
    }
    return {};
}

// Every flagged side gets the same width and colour, so a 0.1-wide black frame on the left alone
// yields border-left:0.10mm solid #000000; and no flagged side yields nothing.
QString frameStyle(const ReportFrame& frame) {
    QString style;
    const QString line = u"%1 solid %2;"_s.arg(mm(frame.width), colour(frame.color));
    if (frame.left)
        style += u"border-left:"_s + line;
    if (frame.top)
        style += u"border-top:"_s + line;
    if (frame.right)
        style += u"border-right:"_s + line;
    if (frame.bottom)
        style += u"border-bottom:"_s + line;
    return style;
}

// Each family that reportFontFamilies gives is quoted and listed in order, with serif as the last
// fallback; the size goes out in px with at most four significant digits.
QString fontStyle(const ReportFont& font) {
    QStringList families;
    for (const QString& family : reportFontFamilies(font.family))
        families << cssString(family);
    QString style = u"font-family:%1,serif;font-size:%2px;color:%3;"_s.arg(
        families.join(u','), QString::number(font.pixels, 'g', 4), colour(font.color));
    if (font.bold)
        style += u"font-weight:bold;"_s;
    if (font.italic)
        style += u"font-style:italic;"_s;
    if (font.underline)
        style += u"text-decoration:underline;"_s;
    return style;
}

// Left and top alignment add nothing and rely on the defaults. Text divs are column flex boxes in
// the stylesheet, so justify-content moves text vertically.
QString textStyle(const ReportObject& object) {
    QString style = placed(object.rect) + fontStyle(object.font) + fillStyle(object.fill) +
                    frameStyle(object.frame) + u"padding:%1 %2;"_s.arg(mm(TextInsetMm / 2), mm(TextInsetMm));
    style += object.hAlign == ReportObject::HAlign::Center  ? u"text-align:center;"_s
             : object.hAlign == ReportObject::HAlign::Right ? u"text-align:right;"_s
                                                            : QString();
    style += object.vAlign == ReportObject::VAlign::Center   ? u"justify-content:center;"_s
             : object.vAlign == ReportObject::VAlign::Bottom ? u"justify-content:flex-end;"_s
                                                             : QString();
    // Without this, the stylesheet's white-space:pre keeps each line as written and clips what
    // overflows; with it, lines break at spaces or, if needed, inside words.
    if (object.wordWrap)
        style += u"white-space:pre-wrap;overflow-wrap:anywhere;"_s;
    return style;
}

QString lineSvg(const ReportObject& object) {
    // The line runs from the rectangle's top-left to its bottom-right corner; a flat rectangle
    // still needs an area to draw in.
    const QRectF r = object.rect.normalized();
    // Growing the box by the stroke width gives even a zero-height line an area: a line at (10,
    // 20), 30 wide with stroke 0.2, gets box (9.8, 19.8, 30.4, 0.4).
    const double pad = object.frame.width;
    const QRectF box = r.adjusted(-pad, -pad, pad, pad);
    // End points are relative to the box, here (0.2, 0.2) and (30.2, 0.2); the viewBox uses the
    // box's own size, so one user unit is one millimetre.
    const QPointF from = object.rect.topLeft() - box.topLeft();
    const QPointF to = object.rect.bottomRight() - box.topLeft();
    return u"<svg style=\"%1\" viewBox=\"0 0 %2 %3\"><line x1=\"%4\" y1=\"%5\" x2=\"%6\" y2=\"%7\" "
           "stroke=\"%8\" stroke-width=\"%9\"/></svg>\n"_s.arg(escaped(placed(box)))
               .arg(box.width())
               .arg(box.height())
               .arg(from.x())
               .arg(from.y())
               .arg(to.x())
               .arg(to.y())
               .arg(escaped(colour(object.frame.color)))
               .arg(object.frame.width);
}

} // namespace

// The folder sits beside the page, and only the last suffix is dropped: /a/order.v2.html gives
// /a/order.v2_files.
QString HtmlExport::pictureFolder(const QString& path) {
    const QFileInfo file(path);
    return file.dir().filePath(file.completeBaseName() + u"_files"_s);
}

QString HtmlExport::toHtml(const ReportDocument& document, const QString& title, const QString& folderName,
                           ExportPictures& pictures) {
    QString html;
    html += u"<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>"_s +
            escaped(title) + u"</title>\n"_s;
    html += u"<style>\n"
            "body{margin:0;padding:4mm 0}\n"
            ".page{position:relative;margin:0 auto 4mm;overflow:hidden;outline:1px solid #888}\n"
            ".page>*{position:absolute;box-sizing:border-box;margin:0}\n"
            ".page>div.t{display:flex;flex-direction:column;overflow:hidden;white-space:pre;tab-size:8mm;"
            "line-height:1.15}\n"
            ".page>svg{overflow:visible}\n"
            "@page{margin:0}\n"
            "@media print{body{padding:0}.page{margin:0;outline:none;break-after:page}}\n"
            "</style>\n</head>\n<body>\n"_s;
    // Percent-encoding the folder name once keeps spaces and non-ASCII characters valid in every
    // img src.
    const QString folderUrl = QString::fromUtf8(QUrl::toPercentEncoding(folderName));
    for (const LaidOutPage& page : document.pages) {
        html += u"<div class=\"page\" style=\"width:%1;height:%2\">\n"_s.arg(mm(page.size.width()),
                                                                             mm(page.size.height()));
        for (const PlacedObject& placedObject : page.objects) {
            const ReportObject& object = placedObject.object;
            switch (object.kind) {
            case ReportObject::Kind::Line:
                html += lineSvg(object);
                break;
            case ReportObject::Kind::Box:
                html += u"<div style=\"%1\"></div>\n"_s.arg(
                    escaped(placed(object.rect) + fillStyle(object.fill) + frameStyle(object.frame)));
                break;
            case ReportObject::Kind::Picture:
                // Fill and frame go into a separate div drawn first, because the img is placed in
                // pictureRect rather than in the object's rectangle.
                if (object.fill.kind != ReportFill::Kind::None || object.frame.any())
                    html += u"<div style=\"%1\"></div>\n"_s.arg(
                        escaped(placed(object.rect) + fillStyle(object.fill) + frameStyle(object.frame)));
                // A picture without image data leaves only its fill and frame. Its index and
                // suffix form the file name that write stores under the same index.
                if (!placedObject.picture.isNull()) {
                    const ExportPicture& picture = pictures.encode(placedObject.picture);
                    html += u"<img src=\"%1/%2.%3\" alt=\"\" style=\"%4\">\n"_s.arg(
                        folderUrl, QString::number(picture.index), QString::fromLatin1(picture.suffix()),
                        escaped(placed(placedObject.pictureRect())));
                }
                break;
            case ReportObject::Kind::Text:
                html += u"<div class=\"t\" style=\"%1\">%2</div>\n"_s.arg(escaped(textStyle(object)),
                                                                          escaped(object.text));
                break;
            }
        }
        html += u"</div>\n"_s;
    }
    html += u"</body>\n</html>\n"_s;
    return html;
}

void HtmlExport::write(const ReportDocument& document, const QString& path, const QString& title) {
    const QString folder = pictureFolder(path);
    ExportPictures pictures;
    // An empty title falls back to the page's base name. toHtml gets only the folder's own name,
    // so src paths stay relative to the page.
    const QString html = toHtml(document, title.isEmpty() ? QFileInfo(path).completeBaseName() : title,
                                QFileInfo(folder).fileName(), pictures);
    // The pictures first, so the page never points at a picture that is not there.
    bool any = false;
    // This looks for at least one picture with data, so that a sheet without pictures gets no
    // empty folder.
    for (const LaidOutPage& page : document.pages)
        for (const PlacedObject& placedObject : page.objects)
            any = any ||
                  (placedObject.object.kind == ReportObject::Kind::Picture && !placedObject.picture.isNull());
    if (any) {
        if (!QDir().mkpath(folder))
            throw Error(AtomicFile::cannotWrite(
                path, tr("不能建立图片文件夹 %1").arg(QDir::toNativeSeparators(folder))));
        // Encoding through the same pictures object gives back the indices the page already names.
        // written keeps each index to one file, even when several objects yield it.
        QHash<int, bool> written;
        std::vector<std::pair<QString, QByteArray>> files;
        for (const LaidOutPage& page : document.pages)
            for (const PlacedObject& placedObject : page.objects) {
                if (placedObject.object.kind != ReportObject::Kind::Picture || placedObject.picture.isNull())
                    continue;
                const ExportPicture& picture = pictures.encode(placedObject.picture);
                if (written.contains(picture.index))
                    continue;
                written.insert(picture.index, true);
                files.emplace_back(u"%1.%2"_s.arg(picture.index).arg(QString::fromLatin1(picture.suffix())),
                                   picture.bytes);
            }
        AtomicFile::writeAll(folder, files, path);
    }
    // Stored as UTF-8, matching the meta charset in the page's head.
    AtomicFile::write(path, html.toUtf8());
}

} // namespace tarvolin::exporting
