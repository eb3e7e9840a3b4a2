#pragma once

#include "tools/SwfMovie.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QString>

namespace tarvolin::tools {

// Reads the SWF subset of our effect movies into a movie model and decodes its pictures. Anything
// outside the subset, and any damaged file, is refused with an Error whose message says why.
class SwfParser {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::tools::SwfParser)

public:
    SwfParser() = delete;

    static SwfMovie parse(QByteArrayView file);
    static SwfMovie parseFile(const QString& path);

    // The most picture pixels one movie may hold, decoded; beyond it the movie is refused.
    static constexpr qint64 MaxBitmapPixels = 40'000'000;
    static constexpr qint64 MaxFileSize = 256 * 1024 * 1024;
};

} // namespace tarvolin::tools
