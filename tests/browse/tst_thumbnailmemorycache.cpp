// The memory cache of thumbnails: least recently used out first, bounded by bytes.
#include "browse/ThumbnailMemoryCache.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin::browse;

namespace {

// Builds a square gray test image of the given side; RGB32 stores 4 bytes per pixel, so side 100
// gives 40000 pixel bytes, side 50 gives 10000, side 90 gives 32400 and side 200 gives 160000.
Thumbnail thumbnailOf(int side) {
    Thumbnail thumbnail;
    thumbnail.image = QImage(side, side, QImage::Format_RGB32);
    thumbnail.image.fill(Qt::gray);
    return thumbnail;
}

// 100x100 RGB32 pixels: 40000 bytes, plus a little bookkeeping.
constexpr qint64 OneThumbnail = 40000;

} // namespace

// Each slot builds its own cache, so no scenario depends on the order in which the slots run.
class ThumbnailMemoryCacheTest : public QObject {
    Q_OBJECT

private slots:
    void dropsLeastRecentlyUsedBeyondBudget();
    void loweringTheBudgetEvicts();
    void newestStaysEvenWhenAloneTooLarge();
    void replacingAnEntryKeepsTheCount();
    void failuresAreRememberedCheaply();
};

void ThumbnailMemoryCacheTest::dropsLeastRecentlyUsedBeyondBudget() {
    // The budget is 3 × 40000 + 3000 = 123000 bytes, which leaves room for three 100-pixel
    // thumbnails and their bookkeeping. Four would need more than 160000 bytes, so exactly one has
    // to leave.
    ThumbnailMemoryCache cache(3 * OneThumbnail + 3000);
    cache.insert(u"a"_s, thumbnailOf(100));
    cache.insert(u"b"_s, thumbnailOf(100));
    cache.insert(u"c"_s, thumbnailOf(100));
    // A lookup counts as a use, so the order from oldest to newest becomes b, c, a, and the next
    // insert pushes out b rather than a.
    QVERIFY(cache.find(u"a"_s)); // a is now the most recent
    cache.insert(u"d"_s, thumbnailOf(100));
    QVERIFY(cache.contains(u"a"_s));
    QVERIFY(!cache.contains(u"b"_s));
    QVERIFY(cache.contains(u"c"_s));
    QVERIFY(cache.contains(u"d"_s));
    QVERIFY(cache.usedBytes() <= cache.budget());
}

void ThumbnailMemoryCacheTest::loweringTheBudgetEvicts() {
    // A default cache has a 64 MiB budget, so all four thumbnails fit before the budget is
    // lowered.
    ThumbnailMemoryCache cache;
    QCOMPARE(cache.budget(), 64LL * 1024 * 1024);
    for (const QString& key : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
        cache.insert(key, thumbnailOf(100));
    // At 82000 bytes only two thumbnails fit. They were inserted a, b, c, d with no lookups, so a
    // and b are the oldest and are evicted.
    cache.setBudget(2 * OneThumbnail + 2000);
    QCOMPARE(cache.count(), 2);
    QVERIFY(cache.contains(u"c"_s));
    QVERIFY(cache.contains(u"d"_s));
}

void ThumbnailMemoryCacheTest::newestStaysEvenWhenAloneTooLarge() {
    ThumbnailMemoryCache cache(OneThumbnail);
    cache.insert(u"small"_s, thumbnailOf(50));
    // The 200-pixel image alone is 160000 bytes, four times the budget. The test expects the small
    // entry to go while the newest one stays rather than being refused.
    cache.insert(u"large"_s, thumbnailOf(200));
    QCOMPARE(cache.count(), 1);
    QVERIFY(cache.find(u"large"_s));
    // The entry that is kept is the full 200-pixel image, not a scaled copy.
    QCOMPARE(cache.find(u"large"_s)->image.width(), 200);
}

void ThumbnailMemoryCacheTest::replacingAnEntryKeepsTheCount() {
    ThumbnailMemoryCache cache;
    cache.insert(u"a"_s, thumbnailOf(100));
    // The default budget evicts nothing here, so once is the cost of a single entry.
    const qint64 once = cache.usedBytes();
    // Inserting under an existing key replaces the entry, so neither the count nor the byte total
    // may double.
    cache.insert(u"a"_s, thumbnailOf(100));
    QCOMPARE(cache.count(), 1);
    QCOMPARE(cache.usedBytes(), once);
    cache.remove(u"a"_s);
    QCOMPARE(cache.usedBytes(), 0);
    QVERIFY(!cache.find(u"a"_s));
}

void ThumbnailMemoryCacheTest::failuresAreRememberedCheaply() {
    // The 90-pixel picture takes 32400 of the 40000 bytes. A failure entry carries only error text
    // and no image, so storing it must not push the picture out.
    ThumbnailMemoryCache cache(OneThumbnail);
    cache.insert(u"picture"_s, thumbnailOf(90));
    Thumbnail failure;
    failure.error = u"无法读取：文件是空的"_s;
    cache.insert(u"broken"_s, failure);
    QVERIFY(cache.contains(u"picture"_s));
    QCOMPARE(cache.find(u"broken"_s)->error, failure.error);
}

QTEST_GUILESS_MAIN(ThumbnailMemoryCacheTest)
#include "tst_thumbnailmemorycache.moc"
