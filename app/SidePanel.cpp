/*
 * Builds a framed side panel whose caption bar holds a bold caption and an arrow button, with the
 * content widget below it. setRolledUp is the one place the rolled state changes: it hides or
 * shows the content and caption, flips the arrow and tooltip, caps the width and emits
 * rolledUpChanged.
 */
#include "app/SidePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarvolin::app {

SidePanel::SidePanel(const QString& caption, QWidget* content, QWidget* parent)
    : QFrame(parent)
    , m_content(content)
    , m_caption(new QLabel(caption, this))
    , m_toggle(new QToolButton(this)) {
    setFrameShape(QFrame::StyledPanel);

    auto* bar = new QWidget(this);
    bar->setObjectName(u"captionBar"_s);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Button);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 2, 2, 2);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    barLayout->addWidget(m_caption, 1);
    m_toggle->setAutoRaise(true);
    m_toggle->setArrowType(Qt::LeftArrow);
    m_toggle->setToolTip(tr("收起"));
    m_toggle->setAccessibleName(tr("收起或展开左侧面板"));
    barLayout->addWidget(m_toggle);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(content, 1);

    // The button goes through setRolledUp so the arrow, tooltip, width cap and signal stay in step
    // with m_rolledUp.
    connect(m_toggle, &QToolButton::clicked, this, [this] { setRolledUp(!m_rolledUp); });
}

void SidePanel::setRolledUp(bool rolledUp) {
    // Asking for the current state returns early, so rolledUpChanged fires only on a real change.
    if (rolledUp == m_rolledUp)
        return;
    m_rolledUp = rolledUp;
    m_content->setVisible(!rolledUp);
    m_caption->setVisible(!rolledUp);
    m_toggle->setArrowType(rolledUp ? Qt::RightArrow : Qt::LeftArrow);
    m_toggle->setToolTip(rolledUp ? tr("展开") : tr("收起"));
    // Unrolling lifts the cap to QWIDGETSIZE_MAX instead of restoring a saved width, leaving the
    // width to the layout.
    setMaximumWidth(rolledUp ? RolledUpWidth : QWIDGETSIZE_MAX);
    emit rolledUpChanged(rolledUp);
}

} // namespace tarvolin::app
