// The freedesktop thumbnail cache: where entries live, what they carry, and when they stop counting.
#include "browse/ThumbnailCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin::browse;

namespace {

// Aborts the whole run with qFatal on a failed or short write, since every later check depends on
// the file. It returns the path so calls can be chained.
QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Draws a gradient rather than a flat colour. x*255/width keeps the red and green channels between
// 0 and 254.
QImage picture(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
    }
    return image;
}

// QVERIFY in a void helper returns only from the helper, so the failure is recorded but the caller
// keeps running.
void setModified(const QString& path, const QDateTime& time) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

} // namespace

// Lets ThumbnailCache::Size serve as a column type in the data-driven size test.
Q_DECLARE_METATYPE(ThumbnailCache::Size)

class ThumbnailCacheTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void namedAsTheStandardSays();
    void uriPercentEncodesThePath();
    void sizeFollowsTheBox_data();
    void sizeFollowsTheBox();
    void defaultDirectoryFromXdgCacheHome();
    void storedEntryIsAPrivateTaggedPng();
    void loadsOnlyWhileTheFileIsUnchanged_data();
    void loadsOnlyWhileTheFileIsUnchanged();
    void readsEntriesOfOtherPrograms();
    void removeDropsEverySize();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // m_thumbnails is only a path, and none of its folders exist until a store creates them.
    QString m_thumbnails;
    QString m_photo;
};

// Runs before every test function, so each one gets a fresh temporary folder.
void ThumbnailCacheTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A cache folder whose parents do not exist yet.
    m_thumbnails = m_dir->filePath(u"home/.cache/thumbnails"_s);
    QDir().mkpath(m_dir->filePath(u"photos"_s));
    // The name holds a non-ASCII character, a space and '#', so URI encoding matters. The 5000
    // bytes and the fixed modification time are the stamp values checked later.
    m_photo = writeFile(m_dir->filePath(u"photos/客户 1#.jpg"_s), QByteArray(5000, 'x'));
    setModified(m_photo, QDateTime::fromSecsSinceEpoch(1700000000));
}

// The standard's own example: the MD5 of the URI, in the size's folder.
void ThumbnailCacheTest::namedAsTheStandardSays() {
    // thumbnailPath only computes a name, so the folder need not exist. Only the size folder
    // changes between the two results, and the hashed file name stays the same.
    const ThumbnailCache cache(u"/home/jens/.cache/thumbnails"_s);
    QCOMPARE(cache.thumbnailPath(u"/home/jens/photos/me.png"_s, ThumbnailCache::Size::Normal),
             u"/home/jens/.cache/thumbnails/normal/c6ee772d9e49320e97ec29a7eb5b1697.png"_s);
    QCOMPARE(cache.thumbnailPath(u"/home/jens/photos/me.png"_s, ThumbnailCache::Size::Large),
             u"/home/jens/.cache/thumbnails/large/c6ee772d9e49320e97ec29a7eb5b1697.png"_s);
}

void ThumbnailCacheTest::uriPercentEncodesThePath() {
    // The UTF-8 bytes are percent-encoded, with space as %20 and '#' as %23, while '/' is kept.
    QCOMPARE(ThumbnailCache::uriOf(u"/srv/客户 1/#2.jpg"_s),
             u"file:///srv/%E5%AE%A2%E6%88%B7%201/%232.jpg"_s);
    // ".." segments are resolved before the URI is built.
    QCOMPARE(ThumbnailCache::uriOf(u"/srv/a/../b/c.jpg"_s), u"file:///srv/b/c.jpg"_s);
}

// The rows fit a choice by the box's larger side against 128, 256 and 512: 140 gives Large, 280
// gives XLarge and 600 gives XXLarge.
void ThumbnailCacheTest::sizeFollowsTheBox_data() {
    QTest::addColumn<QSize>("box");
    QTest::addColumn<ThumbnailCache::Size>("size");
    QTest::addColumn<QString>("folder");
    QTest::newRow("small cell") << QSize(100, 90) << ThumbnailCache::Size::Normal << u"normal"_s;
    QTest::newRow("exactly 128") << QSize(128, 128) << ThumbnailCache::Size::Normal << u"normal"_s;
    QTest::newRow("grid cell at ratio 1") << QSize(128, 140) << ThumbnailCache::Size::Large << u"large"_s;
    QTest::newRow("grid cell at ratio 1.5") << QSize(192, 210) << ThumbnailCache::Size::Large << u"large"_s;
    QTest::newRow("grid cell at ratio 2") << QSize(256, 280) << ThumbnailCache::Size::XLarge << u"x-large"_s;
    QTest::newRow("beyond 512") << QSize(600, 300) << ThumbnailCache::Size::XXLarge << u"xx-large"_s;
}

void ThumbnailCacheTest::sizeFollowsTheBox() {
    QFETCH(QSize, box);
    QFETCH(ThumbnailCache::Size, size);
    QFETCH(QString, folder);
    QCOMPARE(ThumbnailCache::sizeFor(box), size);
    QCOMPARE(ThumbnailCache::folderName(size), folder);
    // The chosen size must cover the larger side of the box, except XXLarge, which is the largest
    // size there is.
    QVERIFY(ThumbnailCache::pixels(size) >= std::max(box.width(), box.height()) ||
            size == ThumbnailCache::Size::XXLarge);
}

void ThumbnailCacheTest::defaultDirectoryFromXdgCacheHome() {
    // Saves the variable so it can be put back after the test.
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir->filePath(u"xdg"_s)));
    QCOMPARE(ThumbnailCache::defaultDirectory(), m_dir->filePath(u"xdg/thumbnails"_s));
    qunsetenv("XDG_CACHE_HOME");
    // With XDG_CACHE_HOME unset, the default falls back to .cache/thumbnails under the home
    // folder.
    QCOMPARE(ThumbnailCache::defaultDirectory(), QDir::homePath() + u"/.cache/thumbnails"_s);
    qputenv("XDG_CACHE_HOME", saved);
}

void ThumbnailCacheTest::storedEntryIsAPrivateTaggedPng() {
    const ThumbnailCache cache(m_thumbnails);
    const auto stamp = ThumbnailCache::stampOf(m_photo);
    // stampOf returns an optional, so it is checked before being dereferenced.
    QVERIFY(stamp);
    QVERIFY(cache.store(*stamp, ThumbnailCache::Size::Large, picture(QSize(256, 171))));

    const QString path = cache.thumbnailPath(m_photo, ThumbnailCache::Size::Large);
    // QImageReader::format reports the detected format from the content, not from the file
    // extension.
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage stored = reader.read();
    QCOMPARE(stored.size(), QSize(256, 171));
    // The entry carries the URI, the modification time in whole seconds, the byte size and the
    // Software tag.
    QCOMPARE(stored.text(u"Thumb::URI"_s), ThumbnailCache::uriOf(m_photo));
    QCOMPARE(stored.text(u"Thumb::MTime"_s), u"1700000000"_s);
    QCOMPARE(stored.text(u"Thumb::Size"_s), u"5000"_s);
    QCOMPARE(stored.text(u"Software"_s), u"Tarvolin"_s);

    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // The User bits describe the current user's access, so they are masked out and only the owner,
    // group and other bits are compared. The entry is owner read/write only, and every created
    // folder, parents included, adds only the owner execute bit.
    QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             ownerOnly);
    for (const QString& folder :
         QStringList{m_thumbnails + u"/large"_s, m_thumbnails, m_dir->filePath(u"home/.cache"_s)}) {
        QCOMPARE(QFileInfo(folder).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 ownerOnly | QFile::ExeOwner);
    }
    // Nothing but the entry: the temporary file was renamed into place.
    QCOMPARE(QDir(m_thumbnails + u"/large"_s).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(path).fileName()});
}

// Each change spoils one condition of the entry, and only the unchanged row may load.
void ThumbnailCacheTest::loadsOnlyWhileTheFileIsUnchanged_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("loads");
    QTest::newRow("unchanged") << u"none"_s << true;
    QTest::newRow("modified later") << u"time"_s << false;
    QTest::newRow("rewritten within the same second") << u"size"_s << false;
    QTest::newRow("entry made for another file") << u"uri"_s << false;
    QTest::newRow("entry is not a picture") << u"garbage"_s << false;
    QTest::newRow("file gone") << u"removed"_s << false;
}

void ThumbnailCacheTest::loadsOnlyWhileTheFileIsUnchanged() {
    QFETCH(QString, change);
    QFETCH(bool, loads);
    const ThumbnailCache cache(m_thumbnails);
    // Alike in time and size, so only the URI tells them apart.
    const QString other = writeFile(m_dir->filePath(u"photos/other.jpg"_s), QByteArray(5000, 'x'));
    setModified(other, QDateTime::fromSecsSinceEpoch(1700000000));
    const ThumbnailCache::Size size = ThumbnailCache::Size::Normal;
    // In the uri row the entry is stored for the other file and then moved onto m_photo's entry
    // path, so the file in the right place names another file's URI.
    QVERIFY(cache.store(*ThumbnailCache::stampOf(change == u"uri"_s ? other : m_photo), size,
                        picture(QSize(128, 96))));
    const QString entry = cache.thumbnailPath(m_photo, size);
    if (change == u"uri"_s) {
        QVERIFY(QFile::rename(cache.thumbnailPath(other, size), entry));
    } else if (change == u"time"_s) {
        // Moves the modification time a minute later.
        setModified(m_photo, QDateTime::fromSecsSinceEpoch(1700000060));
    } else if (change == u"size"_s) {
        // A new size with the same time, so only Thumb::Size reveals the change.
        writeFile(m_photo, QByteArray(4000, 'y'));
        setModified(m_photo, QDateTime::fromSecsSinceEpoch(1700000000));
    } else if (change == u"garbage"_s) {
        writeFile(entry, "not a png");
    } else if (change == u"removed"_s) {
        QVERIFY(QFile::remove(m_photo));
    }

    const QImage loaded = cache.load(m_photo, size);
    // A rejected or unreadable entry gives a null image.
    QCOMPARE(!loaded.isNull(), loads);
    if (loads)
        QCOMPARE(loaded.size(), QSize(128, 96));
}

// A file manager's entry (only the required keys, its own compression) serves this program too.
void ThumbnailCacheTest::readsEntriesOfOtherPrograms() {
    // No store call creates the folder here, so it is made by hand. The entry has no Thumb::Size
    // and no Software text and still loads, since its URI and time match.
    QDir().mkpath(m_thumbnails + u"/normal"_s);
    const ThumbnailCache cache(m_thumbnails);
    QImage entry = picture(QSize(96, 128));
    entry.setText(u"Thumb::URI"_s, ThumbnailCache::uriOf(m_photo));
    entry.setText(u"Thumb::MTime"_s, u"1700000000"_s);
    QImageWriter writer(cache.thumbnailPath(m_photo, ThumbnailCache::Size::Normal), "png");
    QVERIFY(writer.write(entry));
    QCOMPARE(cache.load(m_photo, ThumbnailCache::Size::Normal).size(), QSize(96, 128));
    // Each size has its own file, so the Large lookup finds nothing.
    QVERIFY(cache.load(m_photo, ThumbnailCache::Size::Large).isNull());
}

void ThumbnailCacheTest::removeDropsEverySize() {
    const ThumbnailCache cache(m_thumbnails);
    const auto stamp = *ThumbnailCache::stampOf(m_photo);
    // A second file with its own stamp; its Large entry must survive the removal of m_photo's
    // entries.
    const QString other = writeFile(m_dir->filePath(u"photos/other.jpg"_s), "other");
    QVERIFY(cache.store(stamp, ThumbnailCache::Size::Normal, picture(QSize(128, 96))));
    QVERIFY(cache.store(stamp, ThumbnailCache::Size::Large, picture(QSize(256, 192))));
    QVERIFY(
        cache.store(*ThumbnailCache::stampOf(other), ThumbnailCache::Size::Large, picture(QSize(256, 192))));
    cache.remove(m_photo);
    QVERIFY(!QFile::exists(cache.thumbnailPath(m_photo, ThumbnailCache::Size::Normal)));
    QVERIFY(!QFile::exists(cache.thumbnailPath(m_photo, ThumbnailCache::Size::Large)));
    QVERIFY(!cache.load(other, ThumbnailCache::Size::Large).isNull());
}

QTEST_GUILESS_MAIN(ThumbnailCacheTest)
#include "tst_thumbnailcache.moc"
