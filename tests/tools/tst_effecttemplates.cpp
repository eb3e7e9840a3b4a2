// The shipped templates: valid movies that play, cut so that the splice gives them back exactly.
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "tools/EffectTemplateDesigns.h"
#include "tools/EffectTemplateFiles.h"
#include "tools/SwfParser.h"
#include "tools/SwfRenderer.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>
#include <QTest>
#include <QtEndian>

using namespace tarvolin;
using namespace tarvolin::tools;
using namespace Qt::StringLiterals;

namespace {

// Built once and shared by every data row and test, so the rows' indices always point into the
// same list.
const std::vector<EffectTemplateMovie>& templates() {
    static const std::vector<EffectTemplateMovie> all = EffectTemplateDesigns::all();
    return all;
}

// One row per template, named by its file name and carrying its index into templates().
void addTemplateRows() {
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < templates().size(); ++i)
        QTest::newRow(qPrintable(templates()[i].fileName)) << int(i);
}

// Sampled pixels of the frame that are not pure black.
int litPixels(const QImage& image) {
    // Every fourth pixel in each direction is sampled, so a 320 by 180 frame gives 80 by 45
    // samples.
    int lit = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4)
            lit += (image.pixel(x, y) & 0xFFFFFF) != 0;
    }
    return lit;
}

} // namespace

class TestEffectTemplates : public QObject {
    Q_OBJECT

private slots:
    void atLeastSixWithOneToSixSlots();
    void parsesAndPlays_data() { addTemplateRows(); }
    void parsesAndPlays();
    void piecesAndPlaceholdersGiveBackTheMovie_data() { addTemplateRows(); }
    void piecesAndPlaceholdersGiveBackTheMovie();
    void installWritesTemplatesAndCatalogue();
};

// At least six templates, each with one to six slots and a file name no other template shares.
void TestEffectTemplates::atLeastSixWithOneToSixSlots() {
    QVERIFY(templates().size() >= 6);
    QStringList names;
    for (const EffectTemplateMovie& movie : templates()) {
        QVERIFY(!movie.pictureSlots.empty() && movie.pictureSlots.size() <= 6);
        names << movie.fileName;
    }
    names.removeDuplicates();
    QCOMPARE(names.size(), qsizetype(templates().size()));
}

// Frame count over frame rate must be 2 to 6 seconds, with one bitmap per slot at the slot size.
// The last frame must have more than half of its 80 by 45 samples lit and must differ from the
// first.
void TestEffectTemplates::parsesAndPlays() {
    QFETCH(int, index);
    const EffectTemplateMovie& movie = templates()[std::size_t(index)];
    const SwfMovie parsed = SwfParser::parse(movie.movie);
    const double seconds = parsed.frames.size() / parsed.frameRate;
    QVERIFY2(seconds >= 2 && seconds <= 6, qPrintable(QString::number(seconds)));
    QCOMPARE(parsed.bitmaps.size(), movie.pictureSlots.size());
    for (const auto& [id, bitmap] : parsed.bitmaps)
        QCOMPARE(bitmap.image.size(), movie.slotSize);

    SwfRenderer renderer(parsed);
    SwfTimeline timeline(parsed);
    QImage first(320, 180, QImage::Format_RGB32);
    QImage last(320, 180, QImage::Format_RGB32);
    timeline.seek(0);
    {
        QPainter painter(&first);
        renderer.render(painter, first.rect(), timeline);
    }
    timeline.seek(timeline.frameCount() - 1);
    {
        QPainter painter(&last);
        renderer.render(painter, last.rect(), timeline);
    }
    QVERIFY(litPixels(last) > 80 * 45 / 2);
    QVERIFY2(first != last, "the movie does not move");
}

// Cutting gives one row per slot plus a closing row without a slot, and joining with the
// placeholders gives the movie back. The walk adds each piece and then its placeholder;
// lengthField + 6 == position means each piece ends after the 4 byte length and the 2 byte id.
void TestEffectTemplates::piecesAndPlaceholdersGiveBackTheMovie() {
    QFETCH(int, index);
    const EffectTemplateMovie& movie = templates()[std::size_t(index)];
    const std::vector<EffectTemplateRow> rows = EffectTemplatePieces::cut(movie);
    QCOMPARE(rows.size(), movie.pictureSlots.size() + 1);
    QCOMPARE(EffectTemplatePieces::join(rows, movie.placeholders), movie.movie);

    qint64 position = 0;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const EffectTemplateRow& row = rows[i];
        position += row.d.size();
        QVERIFY(row.a.has_value());
        QCOMPARE(row.b, qint64(movie.placeholders[i].size()));
        QCOMPARE(row.c, u"%1x%2"_s.arg(movie.slotSize.width()).arg(movie.slotSize.height()));
        // The length field starts at a - 5; the piece ends after the tag's character id.
        const qint64 lengthField = *row.a - 5;
        QCOMPARE(lengthField + 6, position);
        QCOMPARE(qFromLittleEndian<quint32>(movie.movie.constData() + lengthField), quint32(row.b + 2));
        QCOMPARE(movie.movie.mid(position, row.b), movie.placeholders[i]);
        position += row.b;
    }
    QVERIFY(!rows.back().a.has_value());
    QCOMPARE(position + rows.back().d.size(), movie.movie.size());
}

// The catalogue, read in id order, must list the templates in design order with previews that
// decode. Each stored file must join back to its movie, with the same a, b and c as a fresh cut.
void TestEffectTemplates::installWritesTemplatesAndCatalogue() {
    test::ProgramFolderFixture folder;
    QVERIFY(folder.isValid());
    EffectTemplateFiles::install(folder.path());
    // A second build step replaces the rows instead of adding more.
    EffectTemplateFiles::install(folder.path());

    data::Connection catalogue(folder.file(data::ProgramFolder::EffectCatalogue));
    QSqlQuery rows(catalogue.database());
    QVERIFY(rows.exec(u"SELECT pic, wenjian FROM xiaoguo ORDER BY id"_s));
    std::size_t count = 0;
    while (rows.next()) {
        const EffectTemplateMovie& movie = templates().at(count++);
        QCOMPARE(rows.value(1).toString(), movie.fileName);
        QVERIFY(!QImage::fromData(rows.value(0).toByteArray()).isNull());
        const QString path =
            QDir(folder.path()).filePath(data::ProgramFolder::EffectTemplateDir + u"/"_s + movie.fileName);
        const std::vector<EffectTemplateRow> stored = EffectTemplateFiles::readTemplate(path);
        QCOMPARE(EffectTemplatePieces::join(stored, movie.placeholders), movie.movie);
        const std::vector<EffectTemplateRow> cut = EffectTemplatePieces::cut(movie);
        QCOMPARE(stored.size(), cut.size());
        for (std::size_t i = 0; i < cut.size(); ++i) {
            QCOMPARE(stored[i].a, cut[i].a);
            QCOMPARE(stored[i].b, cut[i].b);
            QCOMPARE(stored[i].c, cut[i].c);
        }
    }
    // The catalogue has exactly one row per template even after the second install.
    QCOMPARE(count, templates().size());
}

QTEST_MAIN(TestEffectTemplates)
#include "tst_effecttemplates.moc"
