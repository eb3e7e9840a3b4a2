// Renders the program's hand-drawn SVG icon to a square PNG at build time:
//
//   tarvolin-icon <icon.svg> <icon.png> <size>
//
// It knows only the shapes and paint the icon uses (rect, circle, polygon, and path with absolute
// M, L, H, V, Z; fill, stroke and their width, caps and joins) and fails on anything else, so
// the PNG never quietly differs from the SVG.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Carries the message main prints. Every check throws one instead of returning a flag, so the
// first unsupported feature stops the tool with exit code 1.
struct Failure {
    QString what;
};

// Splits on runs of blanks and commas, so "0 0, 48 48" gives four values. Empty text gives an
// empty list, which each caller then rejects by its count.
QList<double> numbers(const QString& text) {
    static const QRegularExpression separators(u"[\\s,]+"_s);
    QList<double> values;
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        values << part.toDouble(&ok);
        if (!ok)
            throw Failure{u"not a number: "_s + part};
    }
    return values;
}

// Falls back only when a fallback is given, and needs exactly one number: "1 2" throws.
double number(const QXmlStreamAttributes& attributes, const QString& name,
              std::optional<double> fallback = {}) {
    if (!attributes.hasAttribute(name)) {
        if (!fallback)
            throw Failure{u"missing attribute "_s + name};
        return *fallback;
    }
    const QList<double> values = numbers(attributes.value(name).toString());
    if (values.size() != 1)
        throw Failure{u"attribute "_s + name + u" is not one number"_s};
    return values.first();
}

// "none" becomes transparent; paintShape reads alpha 0 as no stroke, and a transparent fill paints
// nothing.
QColor colour(const QString& text) {
    if (text == u"none"_s)
        return Qt::transparent;
    const QColor colour = QColor::fromString(text);
    if (!colour.isValid())
        throw Failure{u"not a colour: "_s + text};
    return colour;
}

// Strips every token, blank and comma from a copy first, so lower-case or other commands and
// exponents throw before anything is drawn. Numbers then gather in pending: H and V take one each,
// and M and L take pairs. Trace "M 2 3 4 5 H 9 Z": move to (2,3), line to (4,5), line to (9,5),
// then close.
QPainterPath pathData(const QString& data) {
    static const QRegularExpression token(u"[MLHVZ]|-?[0-9]*\\.?[0-9]+"_s);
    QPainterPath path;
    QChar command;
    QList<double> pending;
    auto it = token.globalMatch(data);
    QString rest = data;
    rest.remove(token).remove(QRegularExpression(u"[\\s,]"_s));
    if (!rest.isEmpty())
        throw Failure{u"path data beyond absolute M, L, H, V, Z: "_s + data};
    while (it.hasNext()) {
        const QString part = it.next().captured();
        // A letter only sets the command; Z closes at once and takes no numbers.
        if (part.front().isLetter()) {
            command = part.front();
            if (command == u'Z')
                path.closeSubpath();
            continue;
        }
        pending << part.toDouble();
        const QPointF current = path.currentPosition();
        if (command == u'H') {
            path.lineTo(pending.takeFirst(), current.y());
        } else if (command == u'V') {
            path.lineTo(current.x(), pending.takeFirst());
        } else if (pending.size() == 2 && (command == u'M' || command == u'L')) {
            const QPointF point(pending[0], pending[1]);
            pending.clear();
            command == u'M' ? path.moveTo(point) : path.lineTo(point);
            command = command == u'M' ? u'L' : command; // pairs after a move draw lines
        } else if (command != u'M' && command != u'L') {
            throw Failure{u"number without a command in path data: "_s + data};
        }
    }
    // A trailing lone coordinate under M or L ends up here.
    if (!pending.isEmpty())
        throw Failure{u"odd number of coordinates in path data: "_s + data};
    return path;
}

// The outline of one shape element, in the icon's own coordinates.
QPainterPath outline(QStringView element, const QXmlStreamAttributes& attributes) {
    QPainterPath path;
    // x and y default to 0, while width and height are required. ry defaults to rx, so rx="4"
    // alone rounds both axes by 4.
    if (element == u"rect") {
        const QRectF rect(number(attributes, u"x"_s, 0), number(attributes, u"y"_s, 0),
                          number(attributes, u"width"_s), number(attributes, u"height"_s));
        const double rx = number(attributes, u"rx"_s, 0);
        path.addRoundedRect(rect, rx, number(attributes, u"ry"_s, rx));
    } else if (element == u"circle") {
        const double r = number(attributes, u"r"_s);
        path.addEllipse(QPointF(number(attributes, u"cx"_s), number(attributes, u"cy"_s)), r, r);
    } else if (element == u"polygon") {
        const QList<double> values = numbers(attributes.value(u"points"_s).toString());
        // Needs an even count of at least six numbers: "0,0 10,0 5,8" gives three points, and five
        // numbers throw.
        if (values.size() < 6 || values.size() % 2 != 0)
            throw Failure{u"polygon needs at least three points"_s};
        QPolygonF polygon;
        for (qsizetype i = 0; i < values.size(); i += 2)
            polygon << QPointF(values[i], values[i + 1]);
        path.addPolygon(polygon);
        // Closing the polygon makes the stroke join the last point back to the first.
        path.closeSubpath();
    } else if (element == u"path") {
        path = pathData(attributes.value(u"d"_s).toString());
    } else {
        // Elements such as g or text throw rather than being skipped, so nothing is silently left
        // out of the PNG.
        throw Failure{u"element not drawn here: "_s + element.toString()};
    }
    return path;
}

void paintShape(QPainter& painter, QStringView element, const QXmlStreamAttributes& attributes) {
    // Any attribute outside this set, such as transform or opacity, throws before drawing.
    static const QSet<QString> known{u"x"_s,
                                     u"y"_s,
                                     u"width"_s,
                                     u"height"_s,
                                     u"rx"_s,
                                     u"ry"_s,
                                     u"cx"_s,
                                     u"cy"_s,
                                     u"r"_s,
                                     u"points"_s,
                                     u"d"_s,
                                     u"fill"_s,
                                     u"stroke"_s,
                                     u"stroke-width"_s,
                                     u"stroke-linecap"_s,
                                     u"stroke-linejoin"_s};
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (!known.contains(attribute.qualifiedName().toString()))
            throw Failure{u"attribute not drawn here: "_s + attribute.qualifiedName().toString()};
    }
    const QPainterPath path = outline(element, attributes);
    // SVG's defaults: black fill, no stroke, butt caps, miter joins.
    painter.fillPath(path, colour(attributes.hasAttribute(u"fill"_s) ? attributes.value(u"fill"_s).toString()
                                                                     : u"#000000"_s));
    const QColor stroke =
        colour(attributes.hasAttribute(u"stroke"_s) ? attributes.value(u"stroke"_s).toString() : u"none"_s);
    // A missing stroke, or stroke="none", stops here, so the stroke width, caps and joins are then
    // never read.
    if (stroke.alpha() == 0)
        return;
    // The width is in viewBox units; the painter's scale widens it along with the shape.
    QPen pen(stroke, number(attributes, u"stroke-width"_s, 1));
    const QString cap = attributes.value(u"stroke-linecap"_s).toString();
    // Unknown or absent values fall back to flat caps and SVG miter joins.
    pen.setCapStyle(cap == u"round"_s ? Qt::RoundCap : cap == u"square"_s ? Qt::SquareCap : Qt::FlatCap);
    const QString join = attributes.value(u"stroke-linejoin"_s).toString();
    pen.setJoinStyle(join == u"round"_s   ? Qt::RoundJoin
                     : join == u"bevel"_s ? Qt::BevelJoin
                                          : Qt::SvgMiterJoin);
    painter.strokePath(path, pen);
}

// Reads start elements in document order. The first must be svg with a viewBox of "0 0 w w". Every
// later start element is painted in turn, nested or not, so later shapes cover earlier ones.
QImage render(const QString& svgPath, int size) {
    QFile file(svgPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure{u"cannot read "_s + svgPath};
    QXmlStreamReader xml(&file);
    // Pixels that no shape covers stay fully transparent in the PNG.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    bool inSvg = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView element = xml.name();
        if (!inSvg) {
            const QList<double> viewBox = numbers(xml.attributes().value(u"viewBox"_s).toString());
            if (element != u"svg" || viewBox.size() != 4 || viewBox[0] != 0 || viewBox[1] != 0 ||
                viewBox[2] != viewBox[3])
                throw Failure{u"the icon must be an svg with a square viewBox from 0 0"_s};
            // For example, viewBox 0 0 48 48 at size 256 scales both axes by about 5.33.
            painter.scale(size / viewBox[2], size / viewBox[3]);
            inSvg = true;
            continue;
        }
        paintShape(painter, element, xml.attributes());
    }
    // A malformed file ends the loop at the error, and it is reported here.
    if (xml.hasError())
        throw Failure{svgPath + u": "_s + xml.errorString()};
    // A document with no start element never sets inSvg.
    if (!inSvg)
        throw Failure{svgPath + u" holds no svg element"_s};
    return image;
}

} // namespace

// Exits with 2 for bad usage or size, 1 for a render or write failure, and 0 on success.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <icon.svg> <icon.png> <size>\n", argv[0]);
        return 2;
    }
    // A size that is not a number gives 0, which the range check then rejects.
    const int size = QByteArray(argv[3]).toInt();
    if (size <= 0 || size > 1024) {
        std::fprintf(stderr, "tarvolin-icon: size %s out of range\n", argv[3]);
        return 2;
    }
    try {
        const QImage image = render(QFile::decodeName(argv[1]), size);
        if (!image.save(QFile::decodeName(argv[2]), "PNG"))
            throw Failure{u"cannot write "_s + QFile::decodeName(argv[2])};
    } catch (const Failure& failure) {
        std::fprintf(stderr, "tarvolin-icon: %s\n", qPrintable(failure.what));
        return 1;
    }
    return 0;
}
