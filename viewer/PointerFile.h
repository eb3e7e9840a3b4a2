#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <optional>

namespace tarvolin::viewer {

// A pointer picture with the point that does the pointing.
struct PointerImage {
    QImage image; // ARGB32
    QPoint hotSpot;
};

// Reads a Windows cursor file (.cur): its largest picture, 32-bit or PNG, or any depth Qt's ICO
// reader knows, with the hot spot from its directory. nullopt when the file is missing or is not
// a cursor, so the caller falls back to the default pointer.
std::optional<PointerImage> readPointerFile(const QString& filePath);

} // namespace tarvolin::viewer
