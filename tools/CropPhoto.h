#pragma once

#include "browse/PhotoFile.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <optional>

namespace tarvolin::tools {

// A photo read for the crop window: the file as held for the save, and its picture upright at
// full resolution for showing and cutting. Without a file the load failed and `error` says why.
struct CropPhoto {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::tools::CropPhoto)

public:
    std::optional<browse::PhotoFile> file;
    QImage picture;
    QString error;

    bool isLoaded() const { return file.has_value() && !picture.isNull(); }

    // Reads and decodes the photo at `filePath`; never throws. Meant for a worker thread.
    static CropPhoto load(const QString& filePath);
};

} // namespace tarvolin::tools
