#include "browse/ThumbnailCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>
#include <QUrl>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

namespace {

constexpr QFile::Permissions PrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// zlib level 1: a 256-pixel thumbnail encodes in a quarter of the default level's time for some
// 10% more bytes. Qt maps quality q to level (100 - q) * 9 / 91.
constexpr int PngQuality = 85;

constexpr ThumbnailCache::Size AllSizes[] = {ThumbnailCache::Size::Normal, ThumbnailCache::Size::Large,
                                             ThumbnailCache::Size::XLarge, ThumbnailCache::Size::XXLarge};

// Creates the folder and any missing parent with owner-only access, as the standard asks.
bool makePrivatePath(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makePrivatePath(parent))
        return false;
    return QDir().mkdir(clean, PrivateFolder) || QFileInfo(clean).isDir();
}

} // namespace

ThumbnailCache::ThumbnailCache(const QString& thumbnailsDirectory)
    : m_directory(thumbnailsDirectory) {}

QString ThumbnailCache::defaultDirectory() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + u"/.cache"_s;
    return base + u"/thumbnails"_s;
}

ThumbnailCache::Size ThumbnailCache::sizeFor(const QSize& box) {
    const int side = std::max(box.width(), box.height());
    for (Size size : AllSizes) {
        if (side <= pixels(size))
            return size;
    }
    return Size::XXLarge;
}

int ThumbnailCache::pixels(Size size) {
    switch (size) {
    case Size::Normal:
        return 128;
    case Size::Large:
        return 256;
    case Size::XLarge:
        return 512;
    case Size::XXLarge:
        return 1024;
    }
    return 256;
}

QString ThumbnailCache::folderName(Size size) {
    switch (size) {
    case Size::Normal:
        return u"normal"_s;
    case Size::Large:
        return u"large"_s;
    case Size::XLarge:
        return u"x-large"_s;
    case Size::XXLarge:
        return u"xx-large"_s;
    }
    return u"large"_s;
}

QString ThumbnailCache::uriOf(const QString& filePath) {
    return QUrl::fromLocalFile(QFileInfo(filePath).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

std::optional<ThumbnailCache::FileStamp> ThumbnailCache::stampOf(const QString& filePath) {
    const QFileInfo info(filePath);
    if (!info.exists())
        return std::nullopt;
    return FileStamp{uriOf(filePath), info.lastModified().toSecsSinceEpoch(), info.size()};
}

QString ThumbnailCache::pathForUri(const QString& uri, Size size) const {
    const QByteArray md5 = QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex();
    return m_directory + u'/' + folderName(size) + u'/' + QString::fromLatin1(md5) + u".png"_s;
}

QString ThumbnailCache::thumbnailPath(const QString& filePath, Size size) const {
    return pathForUri(uriOf(filePath), size);
}

QImage ThumbnailCache::load(const QString& filePath, Size size) const {
    const auto stamp = stampOf(filePath);
    if (!stamp)
        return {};
    QImageReader reader(pathForUri(stamp->uri, size), "png");
    QImage image;
    if (!reader.read(&image))
        return {};
    if (image.text(u"Thumb::URI"_s) != stamp->uri)
        return {};
    bool numeric = false;
    if (image.text(u"Thumb::MTime"_s).toLongLong(&numeric) != stamp->modified || !numeric)
        return {};
    // Optional in the standard, but it catches a rewrite within the same second.
    const QString bytes = image.text(u"Thumb::Size"_s);
    if (!bytes.isEmpty() && bytes.toLongLong() != stamp->bytes)
        return {};
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == format ? image : image.convertToFormat(format);
}

bool ThumbnailCache::store(const FileStamp& stamp, Size size, const QImage& thumbnail) const {
    if (thumbnail.isNull())
        return false;
    const QString path = pathForUri(stamp.uri, size);
    if (!makePrivatePath(QFileInfo(path).path()))
        return false;
    // Written beside its final name and renamed over it, so no reader ever meets half a file.
    // QTemporaryFile creates it 0600. Not synced to disk: a cache entry lost in a crash is made again.
    QTemporaryFile file(path + u".XXXXXX"_s);
    if (!file.open())
        return false;
    // On the image, not the writer: QImageWriter::setText() splits keys at the colon.
    QImage tagged = thumbnail;
    tagged.setText(u"Thumb::URI"_s, stamp.uri);
    tagged.setText(u"Thumb::MTime"_s, QString::number(stamp.modified));
    tagged.setText(u"Thumb::Size"_s, QString::number(stamp.bytes));
    tagged.setText(u"Software"_s, u"Tarvolin"_s);
    QImageWriter writer(&file, "png");
    writer.setQuality(PngQuality);
    if (!writer.write(tagged) || !file.flush())
        return false;
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

void ThumbnailCache::remove(const QString& filePath) const {
    const QString uri = uriOf(filePath);
    for (Size size : AllSizes)
        QFile::remove(pathForUri(uri, size));
}

} // namespace tarvolin::browse
