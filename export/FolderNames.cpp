/*
 * Builds and checks the names the export writes on disk. exportFolder joins the telephone, the
 * customer name and the clock time with the suffix that isExportFolder looks for, and passes the
 * result through safe(). nameBytes, fits and fitted measure and cut names by their encoded byte
 * length rather than by character count.
 */
#include "export/FolderNames.h"

#include <QFile>
#include <QTextBoundaryFinder>
#include <QTime>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting::FolderNames {

QString unspecifiedGroup() {
    return u"未指定制作要求"_s;
}

QString exportFolder(const QString& telephone, const QString& customerName, const QTime& time) {
    const QString clock = time.toString(u"hh'点'mm'分'ss'秒'"_s);
    return safe(telephone + u'-' + customerName + u'-' + clock + u"-倒出已选"_s);
}

bool isExportFolder(const QString& name) {
    return name.endsWith(u"-倒出已选"_s);
}

QString safe(const QString& text) {
    static const QString refused = u"/\\:*?\"<>|"_s;
    QString name = text;
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c))
            c = u'_';
    }
    // Only the trailing run is replaced, so "a. ." becomes "a___" while inner dots stay. Likewise
    // "." becomes "_" and ".." becomes "__".
    for (qsizetype i = name.size() - 1; i >= 0 && (name[i] == u'.' || name[i] == u' '); --i)
        name[i] = u'_';
    // Reached with an empty string only when the input text was empty.
    return name.isEmpty() ? u"_"_s : name;
}

qsizetype nameBytes(const QString& name) {
    return QFile::encodeName(name).size();
}

bool fits(const QString& name) {
    return nameBytes(name) <= MaxNameBytes;
}

QString fitted(const QString& text, qsizetype maxBytes) {
    if (nameBytes(text) <= maxBytes)
        return safe(text);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype bytes = 0;
    // Adds whole graphemes until the next one would pass the limit. With UTF-8 names and maxBytes
    // 4, "甲乙" counts 3 bytes and keeps "甲", then reaches 6 bytes and stops.
    for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
        bytes += nameBytes(text.mid(end, next - end));
        if (bytes > maxBytes)
            break;
        end = next;
    }
    // The characters safe() replaces are single bytes, so the cut still fits after it.
    return safe(text.left(end));
}

} // namespace tarvolin::exporting::FolderNames
