#include "requirements/ProductionText.h"

using namespace Qt::StringLiterals;

namespace tarvolin::requirements::ProductionText {

namespace {

const QString QuantityPiece = u"  数量："_s;
const QString SizePiece = u"  尺寸："_s;
const QString Colon = u"："_s;
const QString SizeMark = u"尺寸："_s;

// Blanks are spaces and control characters only; a full-width space typed into a size stays.
QString trimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= u' ')
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString compose(const QString& category, const QString& quantity, const QString& size) {
    return category + QuantityPiece + quantity + SizePiece + size;
}

QString quantityOf(const std::optional<QString>& text) {
    if (!text)
        return {};
    const qsizetype colon = text->indexOf(Colon);
    if (colon < 0)
        return {};
    const qsizetype begin = colon + Colon.size();
    // A text cut short before its size piece still gives its quantity.
    qsizetype end = text->indexOf(SizeMark);
    if (end < 0)
        end = text->size();
    if (end <= begin)
        return {};
    return trimBlanks(text->mid(begin, end - begin));
}

QString sizeOf(const std::optional<QString>& text) {
    if (!text)
        return {};
    const qsizetype mark = text->indexOf(SizeMark);
    if (mark < 0)
        return {};
    return trimBlanks(text->mid(mark + SizeMark.size()));
}

} // namespace tarvolin::requirements::ProductionText
