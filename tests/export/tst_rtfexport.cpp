// The sheet as RTF: texts as Unicode escapes, pictures as JPEG, one page break between the pages.
#include "TwoPageSheet.h"
#include "export/RtfExport.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

namespace {

// The text of an RTF part as a reader sees it: escapes undone, control words dropped.
QString readable(const QByteArray& rtf) {
    // The bytes are walked once. Braces and newlines are dropped, plain bytes are taken as Latin-1
    // characters, a backslash before a backslash or brace yields that character, and every other
    // control word is skipped.
    QString text;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{' || c == '}' || c == '\n')
            continue;
        if (c != '\\') {
            text += QChar(char16_t(uchar(c)));
            continue;
        }
        // A backslash as the last byte is followed by a space here, which matches neither the
        // escape test nor the control-word pattern, so only the backslash is skipped.
        const char next = i + 1 < rtf.size() ? rtf[i + 1] : ' ';
        if (next == '\\' || next == '{' || next == '}') {
            text += QChar(char16_t(uchar(next)));
            ++i;
            continue;
        }
        // The pattern takes a lowercase word, an optional signed number and one optional
        // delimiting space, looking at most 40 bytes ahead.
        const auto match =
            QRegularExpression(u"^\\\\([a-z]+)(-?\\d+)? ?"_s).match(QString::fromLatin1(rtf.mid(i, 40)));
        if (match.captured(1) == u"u"_s) {
            text += QChar(char16_t(match.captured(2).toInt()));
            i += match.capturedLength(); // and the '?' after it
        } else {
            // Other control words leave i on their last matched byte so the loop resumes right
            // after them. A failed match has length 0, which leaves i in place, so only the
            // backslash is skipped.
            i += std::max<qsizetype>(match.capturedLength(), 1) - 1;
        }
    }
    return text;
}

} // namespace

class TestRtfExport : public QObject {
    Q_OBJECT

private slots:
    void pagesTextsAndPictures();
};

void TestRtfExport::pagesTextsAndPictures() {
    const QByteArray rtf = RtfExport::toRtf(test::TwoPageSheet::build());
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi"));
    QVERIFY(rtf.trimmed().endsWith('}'));
    for (char byte : rtf)
        QVERIFY(uchar(byte) < 0x80); // 7-bit: Chinese only as escapes
    // Braces are counted outside escapes: a backslash skips the next byte, so \{ and \} do not
    // count. The depth must never go negative and must end at 0.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        QVERIFY(depth >= 0);
    }
    QCOMPARE(depth, 0);
    QVERIFY(rtf.contains("\\u29611?\\u29808?")); // 玫瑰

    // Splitting at the single page break gives the first page's bytes and, from the break on, the
    // second page's.
    const qsizetype pageBreak = rtf.indexOf("\\pagebb");
    QVERIFY(pageBreak > 0);
    QCOMPARE(rtf.count("\\pagebb"), 1);
    const QList<QByteArray> parts{rtf.left(pageBreak), rtf.mid(pageBreak)};
    for (int page = 0; page < 2; ++page) {
        const QString text = readable(parts[page]);
        QVERIFY2(text.contains(u" 第%1页  共2页"_s.arg(page + 1)), qPrintable(text));
        QVERIFY(text.contains(test::TwoPageSheet::Remark + QString::number(page == 0 ? 1 : 7)));
        const int pictures = int(parts[page].count("\\jpegblip"));
        // Each page holds one JPEG picture per row on it: RowsPerPage on the first page and the
        // rest on the second.
        QCOMPARE(pictures, page == 0 ? test::TwoPageSheet::RowsPerPage
                                     : test::TwoPageSheet::Rows - test::TwoPageSheet::RowsPerPage);
        // The picture's bytes are the picture.
        const qsizetype start = parts[page].indexOf("\\pichgoal");
        // Takes the first picture after its \pichgoal word. Its hex data is expected to start on
        // the next line and run up to the closing brace.
        const qsizetype hexStart = parts[page].indexOf('\n', start) + 1;
        const QByteArray hex = parts[page].mid(hexStart, parts[page].indexOf('}', hexStart) - hexStart);
        const QImage image = QImage::fromData(QByteArray::fromHex(hex), "JPG");
        QVERIFY(!image.isNull());
        const QColor found = image.pixelColor(image.width() / 2, image.height() / 2);
        // JPEG is lossy, so the centre pixel's blue channel only has to come within 12 of the
        // expected colour.
        QVERIFY(std::abs(found.blue() - test::TwoPageSheet::pictureColour(page).blue()) < 12);
    }
    QVERIFY(readable(rtf).contains(u"玫瑰婚纱摄影"_s));
}

QTEST_MAIN(TestRtfExport)
#include "tst_rtfexport.moc"
