/*
 * Lays out a narrow column by hand: the count label near the top and each added button below it at
 * a fixed pitch. All of them are centred again on every resize, label change and new button. The
 * size hints follow from the button count, so an enclosing scroll area knows how tall the column
 * must be.
 */
#include "app/ButtonColumn.h"

#include <QAbstractButton>
#include <QLabel>

namespace tarvolin::app {

namespace {
constexpr int LabelTop = 12;
constexpr int FirstButtonTop = 44;
constexpr int BottomMargin = 12;
} // namespace

ButtonColumn::ButtonColumn(QWidget* parent)
    : QWidget(parent) {}

void ButtonColumn::setCountLabel(QLabel* label) {
    m_label = label;
    label->setParent(this);
    placeChildren();
}

void ButtonColumn::countChanged() {
    placeChildren();
}

void ButtonColumn::addButton(QAbstractButton* button) {
    button->setParent(this);
    button->setFixedSize(ButtonSize);
    m_buttons << button;
    placeChildren();
    // The hint has grown by one pitch, and updateGeometry makes the enclosing layout ask for it
    // again.
    updateGeometry();
}

QSize ButtonColumn::sizeHint() const {
    // The preferred size equals the minimum, so the column never asks for more than its contents.
    return minimumSizeHint();
}

QSize ButtonColumn::minimumSizeHint() const {
    // Example: six buttons give 44 + 6 × 40 + 12 = 296 pixels of height, and the width is 124 + 8
    // = 132.
    const int height = FirstButtonTop + int(m_buttons.size()) * ButtonPitch + BottomMargin;
    return {ButtonSize.width() + 8, height};
}

void ButtonColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void ButtonColumn::placeChildren() {
    // Half the free width, truncated toward zero, as a narrow panel must still show the
    // buttons' left edges where they were.
    if (m_label) {
        // adjustSize comes first, so the centring uses the width of the current text.
        m_label->adjustSize();
        m_label->move((width() - m_label->width()) / 2, LabelTop);
    }
    // Buttons are placed by index, so the order of the addButton calls is their order from top to
    // bottom.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->move((width() - ButtonSize.width()) / 2, FirstButtonTop + i * ButtonPitch);
}

} // namespace tarvolin::app
