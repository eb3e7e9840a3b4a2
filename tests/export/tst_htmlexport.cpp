// The sheet as a web page: both pages, texts as escaped text, pictures beside the file.
#include "TwoPageSheet.h"
#include "export/HtmlExport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

class TestHtmlExport : public QObject {
    Q_OBJECT

private slots:
    void pagesTextsAndPictures();
};

void TestHtmlExport::pagesTextsAndPictures() {
    // QTemporaryDir deletes its contents when it goes out of scope, including the pictures folder
    // written beside the page.
    QTemporaryDir dir;
    // The space and Chinese characters in the file name reach the picture paths, which are
    // percent-decoded below before checking.
    const QString path = dir.filePath(u"订单 1.html"_s);
    HtmlExport::write(test::TwoPageSheet::build(), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(html.startsWith(u"<!DOCTYPE html>"_s));
    QVERIFY(html.contains(u"<meta charset=\"utf-8\">"_s));

    // Splitting on the opening of each page div and dropping the text before the first one gives
    // one string per page.
    const QStringList pages = html.split(u"<div class=\"page\""_s).mid(1);
    QCOMPARE(pages.size(), 2);
    for (int page = 0; page < 2; ++page) {
        QVERIFY(pages[page].contains(u"width:210.00mm;height:297.00mm"_s));
        QVERIFY(pages[page].contains(u"> 第%1页  共2页</div>"_s.arg(page + 1)));
        // Rows 1 to RowsPerPage belong to the first page and the rest to the second; each file
        // name must appear exactly on the page its row falls on.
        const int first = page == 0 ? 1 : test::TwoPageSheet::RowsPerPage + 1;
        const int last = page == 0 ? test::TwoPageSheet::RowsPerPage : test::TwoPageSheet::Rows;
        for (int row = 1; row <= test::TwoPageSheet::Rows; ++row)
            QCOMPARE(pages[page].contains(u">"_s + test::TwoPageSheet::fileName(row) + u"</div>"_s),
                     row >= first && row <= last);
    }
    // Texts are text, escaped; nothing of the remark reaches the markup unescaped.
    QVERIFY(html.contains(u">&lt;加急&gt; &amp; &quot;{重要}&quot; \\ 周五取件3</div>"_s));
    // The remark's raw angle brackets must not appear anywhere in the markup.
    QVERIFY(!html.contains(u"<加急>"_s));
    // The font name is written into the page as it stands.
    QVERIFY(html.contains(u"楷体_GB2312"_s));

    // Each placed picture points into the folder named after the file, at a picture of its colour.
    const QString folder = dir.filePath(u"订单 1_files"_s);
    // Only two files are written, one per distinct picture, with sequential names rather than the
    // photos' own names.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files, (QStringList{u"1.jpg"_s, u"2.jpg"_s})); // one per distinct picture, named by us
    int placed = 0;
    for (int page = 0; page < 2; ++page) {
        auto it = QRegularExpression(u"<img src=\"([^\"]+)\""_s).globalMatch(pages[page]);
        while (it.hasNext()) {
            // The captured src is percent-decoded so that it can be compared with the folder name,
            // which contains a space.
            const QString source = QUrl::fromPercentEncoding(it.next().captured(1).toUtf8());
            QVERIFY2(source.startsWith(u"订单 1_files/"_s), qPrintable(source));
            const QImage image(dir.filePath(source));
            QVERIFY2(!image.isNull(), qPrintable(source));
            const QColor expected = test::TwoPageSheet::pictureColour(page);
            // JPEG compression shifts colours, so the centre pixel only has to come within 12 of
            // the expected green and blue.
            const QColor found = image.pixelColor(image.width() / 2, image.height() / 2);
            QVERIFY(std::abs(found.green() - expected.green()) < 12 &&
                    std::abs(found.blue() - expected.blue()) < 12);
            ++placed;
        }
    }
    // Every row places a picture even though only two picture files exist.
    QCOMPARE(placed, test::TwoPageSheet::Rows);
}

QTEST_MAIN(TestHtmlExport)
#include "tst_htmlexport.moc"
