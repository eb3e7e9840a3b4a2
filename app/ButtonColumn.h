#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace tarvolin::app {

// The column under the folder tree: the count label and the main buttons, each kept centred
// horizontally at every width of the column.
class ButtonColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize ButtonSize{124, 27};
    static constexpr int ButtonPitch = 40;

    explicit ButtonColumn(QWidget* parent = nullptr);

    void setCountLabel(QLabel* label);
    // The label keeps its text's size and stays centred: call after its text changed.
    void countChanged();
    void addButton(QAbstractButton* button);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChildren();

    QLabel* m_label = nullptr;
    QList<QAbstractButton*> m_buttons;
};

} // namespace tarvolin::app
