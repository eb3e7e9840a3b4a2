#pragma once

#include <QImage>
#include <QString>

namespace tarvolin::browse {

// The outcome of making one file's thumbnail.
struct Thumbnail {
    // Where the picture came from; the loader reports Cache for a hit in the freedesktop cache.
    enum class Source { None, Exif, Decoded, Cache };

    QImage image;         // oriented, fitted into the requested box (never enlarged); null on failure
    bool partial = false; // the file is damaged: the picture may be incomplete
    QString error;        // non-empty on failure: a short reason for the grid cell
    Source source = Source::None;
};

} // namespace tarvolin::browse
