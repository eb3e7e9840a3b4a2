#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

namespace tarvolin::browse {

// The shared thumbnail cache of the freedesktop Thumbnail Managing Standard, so thumbnails made once
// (by this program or a file manager) serve every later opening of a folder.
class ThumbnailCache {
public:
    // The folders by longest side: normal 128, large 256, x-large 512, xx-large 1024.
    enum class Size { Normal, Large, XLarge, XXLarge };

    // What identifies the file a thumbnail was made from.
    struct FileStamp {
        QString uri;
        qint64 modified = 0; // seconds since the epoch
        qint64 bytes = 0;
    };

    explicit ThumbnailCache(const QString& thumbnailsDirectory = defaultDirectory());

    // $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails.
    static QString defaultDirectory();
    // The smallest size whose thumbnails cover a box of that many device pixels.
    static Size sizeFor(const QSize& box);
    static int pixels(Size size);
    static QString folderName(Size size);
    // file:///… with everything outside the unreserved set percent-encoded.
    static QString uriOf(const QString& filePath);
    // nullopt when the file cannot be seen.
    static std::optional<FileStamp> stampOf(const QString& filePath);

    QString directory() const { return m_directory; }
    QString thumbnailPath(const QString& filePath, Size size) const;

    // The stored thumbnail if it was made from the file as it is now, else a null image.
    QImage load(const QString& filePath, Size size) const;
    // Writes atomically (temporary file, then rename); folders 0700, the file 0600.
    bool store(const FileStamp& stamp, Size size, const QImage& thumbnail) const;
    // Every size of the file's thumbnail.
    void remove(const QString& filePath) const;

private:
    QString pathForUri(const QString& uri, Size size) const;

    QString m_directory;
};

} // namespace tarvolin::browse
