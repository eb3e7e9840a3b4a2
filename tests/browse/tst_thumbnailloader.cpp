// The thumbnail loader: worker threads, the freedesktop and memory caches, wanted lists, invalidation.
#include "StallingGate.h"
#include "browse/JpegThumbnailer.h"
#include "browse/ThumbnailCache.h"
#include "browse/ThumbnailLoader.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tarvolin::browse;

namespace {

constexpr int Timeout = 30000;

QString fixture(const QString& name) {
    return QString::fromUtf8(TARVOLIN_FIXTURES_DIR) + u"/photos/"_s + name;
}

QString copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

QStringList emittedPaths(const QSignalSpy& spy) {
    QStringList paths;
    for (const QList<QVariant>& arguments : spy)
        paths << arguments.at(0).toString();
    return paths;
}

// Waits until no job runs, then takes in the results already sent.
bool settle(ThumbnailLoader& loader) {
    const QDeadlineTimer deadline(Timeout);
    while (!loader.isIdle() && !deadline.hasExpired())
        QTest::qWait(5);
    QCoreApplication::processEvents();
    return loader.isIdle();
}

void setModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

class ThumbnailLoaderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void firstOpeningDecodesSecondUsesCache_data();
    void firstOpeningDecodesSecondUsesCache();
    void changedFileIsMadeAgain();
    void invalidateRemakesFromTheFile();
    void invalidateForgetsAnUnwantedFile();
    void invalidateDropsTheResultOnItsWay();
    void failureIsRememberedNotRetried();
    void setWantedDropsWhatScrolledAway();
    void clearDropsResultsOnTheirWay();
    void newBoxRemakesTheWantedFiles();
    void memoryBudgetBoundsTheCache();
    void goesWhileAReadIsStuck();

private:
    // A file on a share that stops answering: its worker waits at the gate until released.
    QString makeBlocker(const QString& path);
    bool release(const QString& blocker);

    std::unique_ptr<ThumbnailLoader> makeLoader(const QSize& box);
    QString photo(const QString& fixtureName, const QString& name);

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_thumbnails;
    std::shared_ptr<tarvolin::test::StallingGate> m_gate;
    std::shared_ptr<std::atomic<int>> m_made; // thumbnails the makers have finished
};

void ThumbnailLoaderTest::initTestCase() {
    QVERIFY(m_home.isValid());
    // Nothing here may reach the real ~/.cache, not even a default-made loader.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_home.path()));
}

void ThumbnailLoaderTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_thumbnails = m_dir->filePath(u"thumbnails"_s);
    m_gate = std::make_shared<tarvolin::test::StallingGate>();
    m_made = std::make_shared<std::atomic<int>>(0);
}

QString ThumbnailLoaderTest::makeBlocker(const QString& path) {
    m_gate->hold(path);
    return path;
}

// Lets the worker waiting at the gate go on; it then finds no file. False if no worker came.
bool ThumbnailLoaderTest::release(const QString& blocker) {
    return m_gate->release(blocker);
}

std::unique_ptr<ThumbnailLoader> ThumbnailLoaderTest::makeLoader(const QSize& box) {
    auto loader = std::make_unique<ThumbnailLoader>();
    loader->setCacheDirectory(m_thumbnails);
    loader->setBoxSize(box);
    loader->setMaker([gate = m_gate, made = m_made](const QString& path, const QSize& size) {
        gate->pass(path);
        Thumbnail thumbnail = makeThumbnail(path, size);
        ++*made;
        return thumbnail;
    });
    return loader;
}

QString ThumbnailLoaderTest::photo(const QString& fixtureName, const QString& name) {
    return copyFile(fixture(fixtureName), m_dir->filePath(name));
}

void ThumbnailLoaderTest::firstOpeningDecodesSecondUsesCache_data() {
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("shown");
    // Shown sizes come from the stored thumbnail, so they round twice: 128x86 where 1800x1200 fitted
    // straight into the box would give 128x85.
    QTest::newRow("small cell") << QSize(100, 100) << u"normal"_s << QSize(128, 85) << QSize(100, 66);
    QTest::newRow("grid cell") << QSize(128, 140) << u"large"_s << QSize(256, 171) << QSize(128, 86);
    QTest::newRow("grid cell at ratio 2")
        << QSize(256, 280) << u"x-large"_s << QSize(512, 341) << QSize(256, 171);
}

void ThumbnailLoaderTest::firstOpeningDecodesSecondUsesCache() {
    QFETCH(QSize, box);
    QFETCH(QString, folder);
    QFETCH(QSize, stored);
    QFETCH(QSize, shown);
    const QString path = photo(u"Landscape_1.jpg"_s, u"客户 照片 #1.jpg"_s);
    {
        auto loader = makeLoader(box);
        QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
        QThread* emittedOn = nullptr;
        connect(loader.get(), &ThumbnailLoader::thumbnailReady, this,
                [&emittedOn] { emittedOn = QThread::currentThread(); });
        QVERIFY(!loader->cached(path));
        loader->setWanted({path});
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, Timeout);
        QCOMPARE(ready.at(0).at(0).toString(), path);
        QCOMPARE(emittedOn, QThread::currentThread());
        const auto thumbnail = loader->cached(path);
        QVERIFY(thumbnail);
        QCOMPARE(thumbnail->source, Thumbnail::Source::Decoded);
        QCOMPARE(thumbnail->image.size(), shown);
    }

    const QString entry =
        m_thumbnails + u'/' + folder + u'/' +
        QString::fromLatin1(
            QCryptographicHash::hash(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8(),
                                     QCryptographicHash::Md5)
                .toHex()) +
        u".png"_s;
    QVERIFY2(QFile::exists(entry), qPrintable(entry));
    const QImage stamped = QImageReader(entry).read();
    QCOMPARE(stamped.size(), stored);
    QCOMPARE(stamped.text(u"Thumb::URI"_s), QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    QCOMPARE(stamped.text(u"Thumb::MTime"_s),
             QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));

    auto reopened = makeLoader(box);
    QSignalSpy ready(reopened.get(), &ThumbnailLoader::thumbnailReady);
    reopened->setWanted({path});
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, Timeout);
    const auto thumbnail = reopened->cached(path);
    QCOMPARE(thumbnail->source, Thumbnail::Source::Cache);
    QCOMPARE(thumbnail->image.size(), shown);
}

void ThumbnailLoaderTest::changedFileIsMadeAgain() {
    const QString path = photo(u"Landscape_1.jpg"_s, u"photo.jpg"_s);
    setModified(path, QDateTime::fromSecsSinceEpoch(1700000000));
    const QSize box(128, 128);
    for (const auto& [modified, source] :
         {std::pair{1700000000, Thumbnail::Source::Decoded}, std::pair{1700000000, Thumbnail::Source::Cache},
          std::pair{1700000100, Thumbnail::Source::Decoded},
          std::pair{1700000100, Thumbnail::Source::Cache}}) {
        setModified(path, QDateTime::fromSecsSinceEpoch(modified));
        auto loader = makeLoader(box);
        QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
        loader->setWanted({path});
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, Timeout);
        QCOMPARE(loader->cached(path)->source, source);
    }
    const ThumbnailCache cache(m_thumbnails);
    const QImage entry = QImageReader(cache.thumbnailPath(path, ThumbnailCache::Size::Normal)).read();
    QCOMPARE(entry.text(u"Thumb::MTime"_s), u"1700000100"_s);
}

// Rotating or cropping rewrites the file; the loader is told, and the wanted file is made again from
// the file, whatever the caches hold.
void ThumbnailLoaderTest::invalidateRemakesFromTheFile() {
    const QString path = photo(u"Landscape_1.jpg"_s, u"photo.jpg"_s);
    auto loader = makeLoader(QSize(128, 128));
    QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
    loader->setWanted({path});
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, Timeout);
    QCOMPARE(loader->cached(path)->image.size(), QSize(128, 85));

    copyFile(fixture(u"Portrait_8.jpg"_s), path);
    QCOMPARE(loader->cached(path)->image.size(), QSize(128, 85)); // memory keeps it until told
    loader->invalidate(path);
    QVERIFY(!loader->cached(path));
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, Timeout);
    QCOMPARE(loader->cached(path)->source, Thumbnail::Source::Decoded);
    QCOMPARE(loader->cached(path)->image.size(), QSize(85, 128));
}

void ThumbnailLoaderTest::invalidateForgetsAnUnwantedFile() {
    const QString path = photo(u"Landscape_1.jpg"_s, u"photo.jpg"_s);
    auto loader = makeLoader(QSize(128, 128));
    QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
    loader->setWanted({path});
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, Timeout);
    QVERIFY(settle(*loader)); // the entry is written after the thumbnail is shown
    const QString entry = ThumbnailCache(m_thumbnails).thumbnailPath(path, ThumbnailCache::Size::Normal);
    QVERIFY(QFile::exists(entry));

    loader->setWanted({});
    loader->invalidate(path);
    QVERIFY(!loader->cached(path));
    QVERIFY(!QFile::exists(entry));
    QVERIFY(settle(*loader));
    QCOMPARE(ready.count(), 1);
}

// A job that was reading the file when it changed brings an outdated picture: it is dropped and the
// file made once more.
void ThumbnailLoaderTest::invalidateDropsTheResultOnItsWay() {
    const QString blocker = makeBlocker(m_dir->filePath(u"rewritten.jpg"_s));
    auto loader = makeLoader(QSize(128, 128));
    QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
    loader->setWanted({blocker});
    // The worker has read the file once the release succeeds; its result is then still on its way.
    QVERIFY(release(blocker));
    loader->invalidate(blocker);
    m_gate->openAll();
    QVERIFY(settle(*loader));
    QCOMPARE(emittedPaths(ready), QStringList{blocker});
    QVERIFY(!loader->cached(blocker)->error.isEmpty());
}

void ThumbnailLoaderTest::failureIsRememberedNotRetried() {
    const QString empty = m_dir->filePath(u"empty.jpg"_s);
    QFile(empty).open(QIODevice::WriteOnly);
    const QString good = photo(u"hopper.jpg"_s, u"good.jpg"_s);
    auto loader = makeLoader(QSize(128, 128));
    QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
    loader->setWanted({empty});
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, Timeout);
    const auto failure = loader->cached(empty);
    QVERIFY(failure);
    QVERIFY(failure->image.isNull());
    QCOMPARE(failure->error, u"无法读取：文件是空的"_s);

    loader->setWanted({empty, good});
    loader->setWanted({empty, good});
    QVERIFY(settle(*loader));
    QCOMPARE(emittedPaths(ready), (QStringList{empty, good}));
    QVERIFY(!QFile::exists(ThumbnailCache(m_thumbnails).thumbnailPath(empty, ThumbnailCache::Size::Normal)));
}

// While every worker waits on a slow file, the grid scrolls: of the first list only what is still
// wanted is ever made.
void ThumbnailLoaderTest::setWantedDropsWhatScrolledAway() {
    QStringList blockers;
    for (int i = 0; i < QThread::idealThreadCount(); ++i)
        blockers << makeBlocker(m_dir->filePath(u"slow-%1.jpg"_s.arg(i)));
    QStringList photos;
    for (int i = 0; i < 24; ++i)
        photos << photo(u"hopper.jpg"_s, u"photo-%1.jpg"_s.arg(i));

    auto loader = makeLoader(QSize(128, 128));
    QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
    loader->setWanted(blockers + photos);
    const QStringList stillWanted{photos.at(17), photos.at(3)};
    loader->setWanted(blockers + stillWanted);
    for (const QString& blocker : blockers)
        QVERIFY(release(blocker));
    QVERIFY(settle(*loader));

    QStringList emitted = emittedPaths(ready);
    emitted.sort();
    QStringList expected = blockers + stillWanted;
    expected.sort();
    QCOMPARE(emitted, expected);
    QCOMPARE(QDir(m_thumbnails + u"/normal"_s).entryList(QDir::Files).size(), 2);
}

void ThumbnailLoaderTest::clearDropsResultsOnTheirWay() {
    const QString blocker = makeBlocker(m_dir->filePath(u"slow.jpg"_s));
    const QString waiting = photo(u"hopper.jpg"_s, u"photo.jpg"_s);
    auto loader = makeLoader(QSize(128, 128));
    QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
    loader->setWanted({blocker, waiting});
    QVERIFY(release(blocker)); // its result is on its way now; the photo's may be too
    loader->clear();
    QVERIFY(settle(*loader));
    QCOMPARE(ready.count(), 0);
    QVERIFY(!loader->cached(waiting));
    QVERIFY(!loader->cached(blocker));
}

// A new device pixel ratio: the wanted files come again at the new size, from the disk cache when
// its size still covers the box.
void ThumbnailLoaderTest::newBoxRemakesTheWantedFiles() {
    const QString path = photo(u"Landscape_1.jpg"_s, u"photo.jpg"_s);
    auto loader = makeLoader(QSize(128, 128));
    QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
    loader->setWanted({path});
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, Timeout);

    loader->setBoxSize(QSize(64, 64));
    QCOMPARE(loader->boxSize(), QSize(64, 64));
    QVERIFY(!loader->cached(path));
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, Timeout);
    QCOMPARE(loader->cached(path)->image.size(), QSize(64, 43));
    QCOMPARE(loader->cached(path)->source, Thumbnail::Source::Cache);

    loader->setBoxSize(QSize(200, 200));
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 3, Timeout);
    QCOMPARE(loader->cached(path)->image.size(), QSize(200, 134));
    QCOMPARE(loader->cached(path)->source, Thumbnail::Source::Decoded);
}

void ThumbnailLoaderTest::memoryBudgetBoundsTheCache() {
    QStringList photos;
    for (int i = 0; i < 6; ++i)
        photos << photo(u"hopper.jpg"_s, u"photo-%1.jpg"_s.arg(i));
    auto loader = makeLoader(QSize(64, 64));
    // Room for two 64x64 thumbnails (16 KB each) and their bookkeeping, not three.
    loader->setMemoryBudget(40000);
    QSignalSpy ready(loader.get(), &ThumbnailLoader::thumbnailReady);
    loader->setWanted(photos);
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 6, Timeout);
    const QStringList order = emittedPaths(ready);
    QVERIFY(loader->cached(order.at(5)));
    QVERIFY(loader->cached(order.at(4)));
    for (int i = 0; i < 4; ++i)
        QVERIFY2(!loader->cached(order.at(i)), qPrintable(order.at(i)));
}

// A share that stopped answering holds a read for ever: the loader goes without waiting for it, and
// the read's late end touches nothing of the loader.
void ThumbnailLoaderTest::goesWhileAReadIsStuck() {
    const QString stuck = makeBlocker(m_dir->filePath(u"stuck.jpg"_s));
    {
        auto loader = makeLoader(QSize(128, 128));
        loader->setWanted({stuck, photo(u"hopper.jpg"_s, u"photo.jpg"_s)});
        QVERIFY(m_gate->waitForArrival(stuck));
    }
    QCOMPARE(m_gate->waiting(stuck), 1);
    const int made = *m_made;
    QVERIFY(release(stuck));
    QTRY_COMPARE_WITH_TIMEOUT(m_made->load(), made + 1, Timeout);
    QTest::qWait(50); // its result is sent to nobody
}

QTEST_GUILESS_MAIN(ThumbnailLoaderTest)
#include "tst_thumbnailloader.moc"
