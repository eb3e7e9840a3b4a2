#pragma once

#include <QByteArray>
#include <QSize>
#include <optional>

class QIODevice;

namespace tarvolin::browse {

// What a JPEG file says about itself before its image data: enough to choose the quickest way
// to a thumbnail without reading the rest of the file.
struct JpegHead {
    QSize storedSize;         // from the frame header, before orientation; invalid when none was found
    int orientation = 1;      // EXIF orientation 1-8; anything else counts as 1
    bool adobeMarker = false; // Adobe APP14 present: CMYK samples are stored inverted
    QByteArray exifThumbnail; // the JPEG thumbnail of the EXIF block (IFD1), empty when none
    bool endsEarly = false;   // the file ends before its image data starts
};

// Reads the segments before the image data. Large segments are skipped by seeking, so a camera
// file costs one or two reads of its first kilobytes. nullopt when the device holds no JPEG.
std::optional<JpegHead> readJpegHead(QIODevice& device);

} // namespace tarvolin::browse
