// An effect template's pieces and slots: the splice arithmetic and the refusal of layouts that
// do not fit their pieces.
#include "EffectFixture.h"
#include "platform/Error.h"
#include "tools/EffectTemplate.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using tools::EffectTemplate;

// Registers the damaging function type so that it can be a QTest data column.
Q_DECLARE_METATYPE(std::function<void(test::CraftedTemplate&)>)

namespace {

using Damage = std::function<void(test::CraftedTemplate&)>;

// Copies each crafted row's four fields, in order, into the row type that fromRows takes.
std::vector<EffectTemplate::Row> rowsOf(const test::CraftedTemplate& crafted) {
    std::vector<EffectTemplate::Row> rows;
    for (const auto& row : crafted.rows)
        rows.push_back({row.a, row.b, row.c, row.d});
    return rows;
}

} // namespace

class EffectTemplateTest : public QObject {
    Q_OBJECT

private slots:
    void splicesPhotosWithTheirLengths();
    void splicingTheOriginalDataGivesTheUncutMovie();
    void readsItsDatabase();
    void refusesLayoutsThatDoNotFit_data();
    void refusesLayoutsThatDoNotFit();
    void parsesSlotSize_data();
    void parsesSlotSize();
};

// The header's length at byte 4 must match the new size, and each slot's tag length is its photo
// size plus 2 for the character id. Each length field sits at a - 5, moved by the size difference
// of the photos before it: if the first photo is 1000 bytes and replaces 600, the second field
// lies 400 bytes later.
void EffectTemplateTest::splicesPhotosWithTheirLengths() {
    const test::CraftedTemplate crafted = test::craftTemplate(3, QSize(40, 30));
    const EffectTemplate effect = EffectTemplate::fromRows(rowsOf(crafted), u"三格.dll"_s);
    QCOMPARE(effect.slotCount(), 3);
    QCOMPARE(effect.slotSize(), QSize(40, 30));

    // Photos larger and smaller than the data they replace, so the shift runs both ways.
    const std::vector<QByteArray> photos{test::jpegOf(QSize(400, 300), Qt::red),
                                         test::jpegOf(QSize(8, 8), Qt::green),
                                         test::jpegOf(QSize(200, 90), Qt::blue)};
    const QByteArray movie = effect.splice(photos);
    QCOMPARE(qFromLittleEndian<quint32>(movie.constData() + 4), quint32(movie.size()));
    const auto found = test::slotsOf(movie);
    QCOMPARE(found.size(), size_t(3));
    for (size_t k = 0; k < 3; ++k) {
        QCOMPARE(found[k].tagLength, quint32(photos[k].size() + 2));
        QCOMPARE(found[k].data, photos[k]);
    }
    // The length fields sit where the template's positions say, moved by the photos before them.
    qint64 shift = 0;
    for (size_t k = 0; k < 3; ++k) {
        const qint64 a = crafted.rows[k].a.toLongLong();
        QCOMPARE(qFromLittleEndian<quint32>(movie.constData() + a - 5 + shift),
                 quint32(photos[k].size() + 2));
        shift += photos[k].size() - crafted.rows[k].b;
    }
    QCOMPARE(movie.size(), crafted.uncut.size() + shift);
}

// Putting back the data each slot held must give the uncut movie byte for byte.
void EffectTemplateTest::splicingTheOriginalDataGivesTheUncutMovie() {
    const test::CraftedTemplate crafted = test::craftTemplate(4, QSize(16, 16));
    const EffectTemplate effect = EffectTemplate::fromRows(rowsOf(crafted), u"t.dll"_s);
    std::vector<QByteArray> original;
    for (const auto& slot : test::slotsOf(crafted.uncut))
        original.push_back(slot.data);
    QCOMPARE(effect.splice(original), crafted.uncut);
}

// Loading from a file must match the rows written, down to the last piece's bytes; a missing file
// throws an Error that names it.
void EffectTemplateTest::readsItsDatabase() {
    QTemporaryDir dir;
    const test::CraftedTemplate crafted = test::craftTemplate(2, QSize(30, 20));
    test::writeTemplateDatabase(dir.filePath(u"a.dll"_s), crafted.rows);
    const EffectTemplate effect = EffectTemplate::load(dir.filePath(u"a.dll"_s), u"a.dll"_s);
    QCOMPARE(effect.slotCount(), 2);
    QCOMPARE(effect.slotSize(), QSize(30, 20));
    QCOMPARE(effect.pieces().back().bytes, crafted.rows.back().d);

    try {
        EffectTemplate::load(dir.filePath(u"none.dll"_s), u"none.dll"_s);
        QFAIL("a missing database was read");
    } catch (const Error& error) {
        QVERIFY(error.message().contains(u"none.dll"_s));
    }
}

// Each row damages one part of a valid three-slot template; "compressed movie" turns the movie's
// first signature byte from F to C, and byte 4 is the lowest byte of the header's file length.
void EffectTemplateTest::refusesLayoutsThatDoNotFit_data() {
    QTest::addColumn<Damage>("damage");
    QTest::newRow("position past the end") << Damage([](auto& t) { t.rows[1].a = t.uncut.size() + 1000; });
    QTest::newRow("position before the start") << Damage([](auto& t) { t.rows[0].a = 2; });
    QTest::newRow("position inside the piece")
        << Damage([](auto& t) { t.rows[0].a = t.rows[0].a.toLongLong() - 3; });
    QTest::newRow("negative position") << Damage([](auto& t) { t.rows[0].a = -7; });
    QTest::newRow("fractional position")
        << Damage([](auto& t) { t.rows[0].a = t.rows[0].a.toDouble() + 0.5; });
    QTest::newRow("data size too large") << Damage([](auto& t) { t.rows[0].b += 10; });
    QTest::newRow("data size too small") << Damage([](auto& t) { t.rows[1].b -= 1; });
    QTest::newRow("huge data size") << Damage([](auto& t) { t.rows[0].b = qint64(1) << 40; });
    QTest::newRow("piece shorter than its tag header")
        << Damage([](auto& t) { t.rows[1].d = t.rows[1].d.right(3); });
    QTest::newRow("slot that is no image tag") << Damage([](auto& t) {
        QByteArray& d = t.rows[0].d;
        d[d.size() - 8] = char(0xBF); // DefineBits (6) instead of DefineBitsJPEG2 (21)
        d[d.size() - 7] = char(0x01);
    });
    QTest::newRow("middle row without slot") << Damage([](auto& t) { t.rows[1].a = QVariant(); });
    QTest::newRow("closing row with slot") << Damage([](auto& t) { t.rows.back().a = 5; });
    QTest::newRow("compressed movie") << Damage([](auto& t) { t.rows[0].d[0] = 'C'; });
    QTest::newRow("no rows") << Damage([](auto& t) { t.rows.clear(); });
    QTest::newRow("file length not the movie's")
        << Damage([](auto& t) { t.rows[0].d[4] = char(t.rows[0].d[4] + 1); });
    QTest::newRow("no slot size") << Damage([](auto& t) { t.rows[0].c.clear(); });
}

// Every damaged layout must throw an Error, and its message must name the template file.
void EffectTemplateTest::refusesLayoutsThatDoNotFit() {
    QFETCH(Damage, damage);
    test::CraftedTemplate crafted = test::craftTemplate(3, QSize(20, 20));
    damage(crafted);
    try {
        EffectTemplate::fromRows(rowsOf(crafted), u"坏模板.dll"_s);
        QFAIL("a template whose layout does not fit was accepted");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(u"坏模板.dll"_s), qPrintable(error.message()));
    }
}

// Rows that must give no size read as an empty QSize through value_or.
void EffectTemplateTest::parsesSlotSize_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::newRow("plain") << u"300x200"_s << QSize(300, 200);
    QTest::newRow("odd") << u"333x101"_s << QSize(333, 101);
    // Only the first 12 characters of the height count: "000000000012345" becomes "000000000012",
    // which is 12.
    QTest::newRow("height cut at 12 characters") << u"10x000000000012345"_s << QSize(10, 12);
    QTest::newRow("empty") << QString() << QSize();
    QTest::newRow("no x") << u"300"_s << QSize();
    QTest::newRow("zero") << u"0x200"_s << QSize();
    QTest::newRow("words") << u"wide x high"_s << QSize();
    QTest::newRow("enormous") << u"99999x99999"_s << QSize();
}

void EffectTemplateTest::parsesSlotSize() {
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QCOMPARE(EffectTemplate::parseSlotSize(text).value_or(QSize()), size);
}

QTEST_GUILESS_MAIN(EffectTemplateTest)
#include "tst_effecttemplate.moc"
