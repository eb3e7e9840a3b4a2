#pragma once

#include "requirements/RequirementStore.h"

#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;

namespace tarvolin::requirements {

struct RequirementLists;

// The boxes of one requirement, shared by the add and the modify dialog: category (picked from
// the list only), quantity, size and design (typed freely or picked).
class RequirementFields : public QWidget {
    Q_OBJECT
public:
    // The boxes' rows start at `firstRow` of grid(), leaving the rows above for the dialog.
    explicit RequirementFields(int firstRow = 0, QWidget* parent = nullptr);

    QGridLayout* grid() const { return m_grid; }

    // Replaces the lists; every box is left empty with nothing chosen.
    void setLists(const RequirementLists& lists, bool offerQuantities);
    void setRequirement(const Requirement& requirement);
    Requirement requirement() const;

    QComboBox* categoryBox() const { return m_category; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setTexts();

    QGridLayout* m_grid;
    QLabel* m_heading;
    QLabel* m_categoryLabel;
    QLabel* m_quantityLabel;
    QLabel* m_sizeLabel;
    QLabel* m_designLabel;
    QComboBox* m_category; // ComboBox1
    QComboBox* m_quantity; // ComboBox4
    QComboBox* m_size;     // ComboBox3
    QComboBox* m_design;   // ComboBox2
};

} // namespace tarvolin::requirements
