#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>

namespace tarvolin::exporting {

// A picture of the sheet as the file formats take it: JPEG for photos, PNG where it is
// transparent. The same picture placed many times is encoded once.
struct ExportPicture {
    QByteArray bytes;
    bool png = false;
    int index = 0; // from 1, in the order first met

    const char* suffix() const { return png ? "png" : "jpg"; }
};

class ExportPictures {
public:
    const ExportPicture& encode(const QImage& image);

private:
    QHash<qint64, ExportPicture> m_pictures;
};

} // namespace tarvolin::exporting
