#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace tarvolin::app {

// A panel with a caption bar that can be rolled up sideways to a thin strip.
class SidePanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int RolledUpWidth = 26;

    SidePanel(const QString& caption, QWidget* content, QWidget* parent = nullptr);

    bool isRolledUp() const { return m_rolledUp; }
    void setRolledUp(bool rolledUp);

signals:
    void rolledUpChanged(bool rolledUp);

private:
    QWidget* m_content;
    QLabel* m_caption;
    QToolButton* m_toggle;
    bool m_rolledUp = false;
};

} // namespace tarvolin::app
