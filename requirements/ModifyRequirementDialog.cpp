/*
 * Edits one stored requirement row. The constructor reads the row from changes.requirements(),
 * places a read-only file line in the fields grid, and fills the boxes by splitting the row's
 * production text back into quantity and size. save passes the fields to
 * RequirementChanges::modify for the same row id and accepts.
 */
#include "requirements/ModifyRequirementDialog.h"

#include "requirements/ProductionText.h"
#include "requirements/RequirementChanges.h"
#include "requirements/RequirementFields.h"
#include "requirements/RequirementLists.h"
#include "widgets/ErrorBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarvolin::requirements {

ModifyRequirementDialog::ModifyRequirementDialog(RequirementChanges& changes, qint64 rowId,
                                                 const RequirementLists& lists, QWidget* parent)
    : QDialog(parent)
    , m_changes(changes)
    , m_rowId(rowId)
    , m_fileLabel(new QLabel(this))
    , m_file(new QLineEdit(this))
    , m_fields(new RequirementFields(1, this))
    , m_save(new QPushButton(this))
    , m_close(new QPushButton(this)) {
    setObjectName(u"TFormbeizhu4"_s);
    m_fileLabel->setObjectName(u"fileLabel"_s);
    m_file->setObjectName(u"Edit1"_s);
    m_save->setObjectName(u"Button1"_s);
    m_close->setObjectName(u"Button3"_s);

    m_file->setReadOnly(true);
    QPalette grey = m_file->palette();
    // Painting Base in the Window colour makes the read-only box look uneditable.
    grey.setColor(QPalette::Base, grey.color(QPalette::Window));
    m_file->setPalette(grey);
    m_fileLabel->setBuddy(m_file);
    // The label goes in row 0, column 0, and the file box spans six columns from column 1.
    m_fields->grid()->addWidget(m_fileLabel, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_fields->grid()->addWidget(m_file, 0, 1, 1, 6);

    // Read before any box is filled, so a row that is gone stops construction before the dialog is
    // shown.
    const RequirementRow row = changes.requirements().row(rowId);
    m_fields->setLists(lists, false);
    m_file->setText(row.photoKey);
    // A missing category or design becomes an empty string; quantityOf and sizeOf give empty text
    // when no production text is stored.
    m_fields->setRequirement({row.category.value_or(QString()),
                              ProductionText::quantityOf(row.productionText),
                              ProductionText::sizeOf(row.productionText), row.design.value_or(QString())});

    for (QPushButton* button : {m_save, m_close}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(96);
    }
    connect(m_save, &QPushButton::clicked, this, [this] { widgets::guarded(this, [this] { save(); }); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(14);
    layout->addWidget(m_fields);
    layout->addLayout(buttons);

    setTexts();
    // The width is fixed, and the height follows the layout's size hint.
    resize(620, sizeHint().height());
    m_fields->categoryBox()->setFocus();
}

void ModifyRequirementDialog::setTexts() {
    setWindowTitle(tr("修改备注"));
    m_fileLabel->setText(tr("备注文件："));
    m_save->setText(tr("保 存"));
    m_close->setText(tr("关 闭"));
}

void ModifyRequirementDialog::save() {
    // Unlike the add dialog, an empty category is passed on as it stands.
    m_changes.modify(m_rowId, m_fields->requirement());
    accept();
}

} // namespace tarvolin::requirements
