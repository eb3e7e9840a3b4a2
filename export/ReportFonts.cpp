/*
 * Lists the requested family first, then substitute faces chosen by its name's prefix, then two
 * general CJK faces appended for every family as last fallbacks.
 */
#include "export/ReportFonts.h"

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

QStringList reportFontFamilies(const QString& family) {
    QStringList families{family};
    if (family.startsWith(u"楷体"_s))
        families << u"AR PL UKai CN"_s << u"AR PL UKai TW"_s << u"AR PL KaitiM GB"_s;
    if (family.startsWith(u"宋体"_s) || family.startsWith(u"仿宋"_s))
        families << u"AR PL UMing CN"_s << u"Noto Serif CJK SC"_s;
    families << u"Noto Sans CJK SC"_s << u"WenQuanYi Zen Hei"_s;
    return families;
}

} // namespace tarvolin::exporting
