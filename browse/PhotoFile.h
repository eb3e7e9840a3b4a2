#pragma once

#include "browse/PhotoPlacement.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QRect>
#include <QSize>
#include <QString>
#include <chrono>

namespace tarvolin::browse {

// A quarter turn as the user sees the photo, after its EXIF orientation.
enum class QuarterTurn { Clockwise, CounterClockwise };
// A mirror of the photo as the user sees it: left to right, or top to bottom.
enum class Flip { Horizontal, Vertical };

// One JPEG photo file held in memory for a rewrite: every change to a photo's pixels goes through
// here. A transform is lossless wherever the picture's size allows it exactly, else the picture is
// decoded, transformed and encoded again; the result is upright (orientation 1), keeps the camera
// metadata and gets its embedded EXIF thumbnail made anew. A save replaces the file atomically, so
// the file on disk is always either the old photo or the new one. Not thread-bound, not shared.
class PhotoFile {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::browse::PhotoFile)

public:
    // The re-encoding quality where a transform cannot be lossless.
    static constexpr int ReencodeQuality = 80;
    // Longest side of a rebuilt EXIF thumbnail when the old one was smaller or had none.
    static constexpr int ExifThumbnailSide = 160;

    // Reads the whole file. Throws Error, naming the photo and the reason, when it cannot be read
    // or holds no JPEG picture.
    static PhotoFile load(const QString& filePath);

    QString filePath() const { return m_filePath; }
    const QByteArray& bytes() const { return m_bytes; }
    // The picture as stored, before the orientation tag is applied.
    QSize storedSize() const { return m_storedSize; }
    int orientation() const { return m_orientation; }

    // Turns the picture upright by its orientation, then a quarter turn, in one transform. Throws
    // Error when the picture cannot be decoded in full; the held bytes are then unchanged.
    void turn(QuarterTurn turn);
    // Cuts the picture down to `rect`, in pixels of the picture as shown (its orientation applied);
    // the result is upright. Lossless where the rectangle's left and top edges lie on block edges
    // of the stored picture as turned upright, else decoded, cut and encoded again. Throws Error
    // when the rectangle is not inside the picture or the picture cannot be decoded in full; the
    // held bytes are then unchanged.
    void crop(const QRect& rect);
    // The picture as shown: the stored size with the orientation applied.
    QSize uprightSize() const;
    // Turns the picture upright, then mirrors it, in one transform; as turn().
    void flip(Flip flip);
    // Turns the picture upright, then lays it down as `change` says (any chain of turns and
    // mirrors of the picture as seen), in one transform; as turn().
    void place(const PhotoPlacement& change);
    // Whether the last transform kept every DCT coefficient.
    bool wasLossless() const { return m_lossless; }

    // Replaces the file with the held bytes: a temporary file in the same folder, flushed, given
    // the file's permission bits, then renamed over it. A read-only file is refused. Throws Error;
    // the old file is then untouched.
    void save() const;

    // Deletes what saves cut short by a crash or a power cut left in `folder`: our hidden temporary
    // files older than `age` (a younger one may be another counter's save in progress). Returns how
    // many were deleted; one that cannot be deleted is left.
    static int removeAbandonedSaves(const QString& folder, std::chrono::seconds age = std::chrono::hours(1));

private:
    PhotoFile() = default;
    void readHead();

    QString m_filePath;
    QByteArray m_bytes;
    QSize m_storedSize;
    int m_orientation = 1;
    bool m_invertedCmyk = false; // Adobe CMYK, stored as 255 = no ink
    int m_thumbnailSide = 0;     // of the embedded thumbnail to make; 0 when the photo has none
    bool m_lossless = false;
};

// Loads, turns and saves one photo: the rotation of the grid.
void rotatePhotoFile(const QString& filePath, QuarterTurn turn);

} // namespace tarvolin::browse
