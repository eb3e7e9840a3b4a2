/*
 * A single row of template thumbnails that scrolls sideways, each item keeping its template file
 * path under TemplateFileRole and painted by TemplateStripDelegate over a light gradient. It only
 * receives drops: any drag is accepted, a drop selects the thumbnail under it, if any, and emits
 * dropped().
 */
#include "tools/TemplateStrip.h"

#include "tools/TemplateStripDelegate.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace tarvolin::tools {

TemplateStrip::TemplateStrip(QWidget* parent)
    : QListWidget(parent) {
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIconSize(QSize(Thumbnail, Thumbnail));
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setAcceptDrops(true);
    // Drops are delivered to the viewport, so it has to accept them too.
    viewport()->setAcceptDrops(true);
    // The strip never starts drags of its own.
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    setItemDelegate(new TemplateStripDelegate(this));
    // Room for one row of thumbnails with their borders, and the scroll bar under them.
    setMinimumHeight(Thumbnail + 2 * Border + 4);
}

bool TemplateStrip::addTemplate(const QByteArray& picture, const QString& templateFile) {
    const QImage image = QImage::fromData(picture);
    // Data that isn't a readable image adds nothing and returns false.
    if (image.isNull())
        return false;
    auto* item = new QListWidgetItem;
    item->setData(Qt::DecorationRole,
                  image.scaled(Thumbnail, Thumbnail, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    item->setData(TemplateFileRole, templateFile);
    // Counted before addItem, so the first template is numbered 1.
    item->setData(Qt::AccessibleTextRole, tr("效果模板 %1").arg(count() + 1));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
    addItem(item);
    return true;
}

QString TemplateStrip::templateFileAt(int row) const {
    const QListWidgetItem* it = item(row);
    // Out-of-range rows give an empty string.
    return it ? it->data(TemplateFileRole).toString() : QString();
}

void TemplateStrip::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
}

void TemplateStrip::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

void TemplateStrip::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    // Dropped beside the thumbnails: the template chosen before stays.
    const QModelIndex under = indexAt(event->position().toPoint());
    if (under.isValid())
        setCurrentRow(under.row());
    emit dropped();
}

void TemplateStrip::paintEvent(QPaintEvent* event) {
    {
        // Scoped so the painter ends before QListWidget paints the same viewport, which can't hold
        // two active painters.
        QPainter painter(viewport());
        QLinearGradient wallpaper(0, 0, 0, viewport()->height());
        wallpaper.setColorAt(0, QColor(0xF4, 0xF6, 0xFA));
        wallpaper.setColorAt(1, QColor(0xDD, 0xE3, 0xEC));
        painter.fillRect(viewport()->rect(), wallpaper);
    }
    QListWidget::paintEvent(event);
}

} // namespace tarvolin::tools
