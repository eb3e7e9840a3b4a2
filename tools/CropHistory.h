#pragma once

#include <QRect>
#include <optional>

namespace tarvolin::tools {

// What the crops so far left of a picture, as the part of the whole picture that remains, with
// the one step that "撤销" goes back. Each crop works on what the previous one left.
class CropHistory {
public:
    // The whole picture, nothing to undo: after loading and after "重来".
    void reset(const QSize& pictureSize);

    QRect region() const { return m_region; }
    bool isCropped() const { return m_region != m_whole; }
    bool canUndo() const { return m_before.has_value(); }

    // Keeps what lies in both the region and `selection` (picture pixels); the region before
    // becomes the undo step. An empty overlap changes nothing.
    void crop(const QRect& selection);
    // Back to the region before the last crop, once.
    void undo();

private:
    QRect m_whole;
    QRect m_region;
    std::optional<QRect> m_before;
};

} // namespace tarvolin::tools
