#pragma once

#include "export/ReportTemplate.h"

#include <QImage>
#include <QSizeF>
#include <vector>

namespace tarvolin::exporting {

// An object as it lands on a page: its rectangle in millimetres from the page's top-left
// corner, its text with every expression already replaced, its picture decoded.
struct PlacedObject {
    ReportObject object;
    QImage picture;

    // Where the picture lands, in mm: scaled to fit the object, its aspect kept, centred.
    QRectF pictureRect() const {
        QRectF target(QPointF(), QSizeF(picture.size()).scaled(object.rect.size(), Qt::KeepAspectRatio));
        target.moveCenter(object.rect.center());
        return target;
    }
};

struct LaidOutPage {
    QSizeF size; // mm
    std::vector<PlacedObject> objects;
};

// The prepared report: what the preview shows and what printing and every export draw.
struct ReportDocument {
    std::vector<LaidOutPage> pages;

    int pageCount() const { return int(pages.size()); }
};

} // namespace tarvolin::exporting
