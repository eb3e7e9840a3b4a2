/*
 * Keeps the remaining region in whole-picture coordinates, and one undo slot that each effective
 * crop overwrites.
 */
#include "tools/CropHistory.h"

namespace tarvolin::tools {

void CropHistory::reset(const QSize& pictureSize) {
    m_whole = QRect(QPoint(0, 0), pictureSize);
    m_region = m_whole;
    m_before.reset();
}

void CropHistory::crop(const QRect& selection) {
    // Intersecting keeps each crop inside the earlier ones; a selection wholly outside leaves the
    // region and the undo slot untouched.
    const QRect kept = m_region.intersected(selection);
    if (kept.isEmpty())
        return;
    m_before = m_region;
    m_region = kept;
}

void CropHistory::undo() {
    if (!m_before)
        return;
    m_region = *m_before;
    m_before.reset();
}

} // namespace tarvolin::tools
