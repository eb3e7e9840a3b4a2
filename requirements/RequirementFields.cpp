/*
 * Builds the four combo boxes of one requirement with their labels on two grid rows, fills them
 * from the studio's lists, and moves a Requirement into and out of them. setLists clears every
 * box, so it must run before setRequirement; calling it afterwards would empty the boxes again.
 * setBoxText selects a matching entry in the category box, adding the entry when the list lacks
 * it. In the other boxes it sets the value as typed text. A key filter on the category box drops
 * printable characters, so only list entries can become the category.
 */
#include "requirements/RequirementFields.h"

#include "requirements/RequirementLists.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace tarvolin::requirements {

namespace {

QComboBox* makeBox(const QString& name, bool editable, int minimumWidth, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(editable);
    // Typed text is the value, not a new list entry.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(minimumWidth);
    box->setMaxVisibleItems(16);
    return box;
}

QLabel* makeLabel(const QString& name, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

// Index -1 leaves nothing chosen; an editable box keeps its typed text apart from the index, so
// that text is cleared as well.
void clearBox(QComboBox* box) {
    box->setCurrentIndex(-1);
    if (box->isEditable())
        box->clearEditText();
}

// An editable box takes the value as typed text, so a quantity such as "12" shows as is whether or
// not the list holds it; index -1 first drops any earlier choice.
void setBoxText(QComboBox* box, const QString& text) {
    if (box->isEditable()) {
        box->setCurrentIndex(-1);
        box->setEditText(text);
        return;
    }
    // An empty category leaves nothing chosen instead of adding an empty entry to the list.
    if (text.isEmpty()) {
        box->setCurrentIndex(-1);
        return;
    }
    // A category since removed from the studio's list is still the row's category.
    int index = box->findText(text, Qt::MatchExactly);
    if (index < 0) {
        // The added entry goes to the end of the list and stays only until the next setLists
        // clears the box.
        box->addItem(text);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

} // namespace

RequirementFields::RequirementFields(int firstRow, QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this)) {
    setObjectName(u"requirementFields"_s);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(10);

    // Minimum widths of 150, 70 and 110 favour the category; the design box spans the whole second
    // row, so it gets none.
    m_category = makeBox(u"ComboBox1"_s, false, 150, this);
    m_quantity = makeBox(u"ComboBox4"_s, true, 70, this);
    m_size = makeBox(u"ComboBox3"_s, true, 110, this);
    m_design = makeBox(u"ComboBox2"_s, true, 0, this);
    // Only a list entry may become the category: typed characters are dropped.
    m_category->installEventFilter(this);

    m_heading = new QLabel(this);
    m_heading->setObjectName(u"requirementHeading"_s);
    m_categoryLabel = makeLabel(u"categoryLabel"_s, m_category, this);
    m_quantityLabel = makeLabel(u"quantityLabel"_s, m_quantity, this);
    m_sizeLabel = makeLabel(u"sizeLabel"_s, m_size, this);
    m_designLabel = makeLabel(u"designLabel"_s, m_design, this);

    const Qt::Alignment labelAlignment = Qt::AlignRight | Qt::AlignVCenter;
    // Row firstRow holds the heading and then label and box pairs in columns 1 to 6; row
    // firstRow+1 holds the design label in column 0 and its box across columns 1 to 6.
    m_grid->addWidget(m_heading, firstRow, 0, labelAlignment);
    m_grid->addWidget(m_categoryLabel, firstRow, 1, labelAlignment);
    m_grid->addWidget(m_category, firstRow, 2);
    m_grid->addWidget(m_quantityLabel, firstRow, 3, labelAlignment);
    m_grid->addWidget(m_quantity, firstRow, 4);
    m_grid->addWidget(m_sizeLabel, firstRow, 5, labelAlignment);
    m_grid->addWidget(m_size, firstRow, 6);
    m_grid->addWidget(m_designLabel, firstRow + 1, 0, labelAlignment);
    m_grid->addWidget(m_design, firstRow + 1, 1, 1, 6);
    // Stretch factors of 3, 1 and 2 share any extra width among the category, quantity and size
    // columns.
    m_grid->setColumnStretch(2, 3);
    m_grid->setColumnStretch(4, 1);
    m_grid->setColumnStretch(6, 2);

    setTexts();
}

void RequirementFields::setTexts() {
    m_heading->setText(tr("制作要求："));
    m_categoryLabel->setText(tr("类别"));
    m_quantityLabel->setText(tr("数量"));
    m_sizeLabel->setText(tr("尺寸"));
    m_designLabel->setText(tr("设计需求："));
}

void RequirementFields::setLists(const RequirementLists& lists, bool offerQuantities) {
    // Clearing first keeps entries from an earlier call from piling up.
    for (QComboBox* box : {m_category, m_quantity, m_size, m_design})
        box->clear();
    m_category->addItems(lists.categories);
    // The quantity box offers 1 to 8 only when asked; because the box is editable, other
    // quantities can still be typed either way.
    if (offerQuantities) {
        for (int quantity = 1; quantity <= 8; ++quantity)
            m_quantity->addItem(QString::number(quantity));
    }
    m_size->addItems(lists.sizes);
    m_design->addItems(lists.designs);
    // Adding items to an empty combo box makes its first entry current, so each box is cleared
    // afterwards to leave nothing chosen.
    for (QComboBox* box : {m_category, m_quantity, m_size, m_design})
        clearBox(box);
}

void RequirementFields::setRequirement(const Requirement& requirement) {
    setBoxText(m_category, requirement.category);
    setBoxText(m_quantity, requirement.quantity);
    setBoxText(m_size, requirement.size);
    setBoxText(m_design, requirement.design);
}

Requirement RequirementFields::requirement() const {
    // currentText is empty when nothing is chosen and is the typed text in an editable box; the
    // order follows Requirement's fields: category, quantity, size, design.
    return {m_category->currentText(), m_quantity->currentText(), m_size->currentText(),
            m_design->currentText()};
}

bool RequirementFields::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_category && event->type() == QEvent::KeyPress) {
        // Arrow keys still step through the list; characters would search it and pick an entry.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys without text, such as the arrows, Home or Tab, pass through; a key whose first
        // character is printable is swallowed by returning true.
        if (!key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tarvolin::requirements
