/*
 * Shows the requirement rows of one photo in a read-only table and lets the user delete or modify
 * the current one. Each table row keeps its database id in the number cell's user data, and
 * currentRowId reads it back for both actions. A delete goes through RequirementChanges and then
 * closes the dialog with accept. A modify opens ModifyRequirementDialog over the same changes
 * object and reloads the table afterwards, even when the dialog throws. The button and
 * double-click handlers run inside widgets::guarded with this dialog as parent.
 */
#include "requirements/RequirementReviewDialog.h"

#include "requirements/ModifyRequirementDialog.h"
#include "requirements/RequirementChanges.h"
#include "requirements/RequirementLists.h"
#include "widgets/ErrorBox.h"
#include "widgets/ModalDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarvolin::requirements {

namespace {

// ColumnCount comes last, so its value is the number of columns, four.
enum Column { NumberColumn, FileColumn, ProductionColumn, DesignColumn, ColumnCount };

QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // The flags leave out ItemIsEditable, on top of NoEditTriggers.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

RequirementReviewDialog::RequirementReviewDialog(RequirementChanges& changes, data::Connection& settings,
                                                 const QString& photoKey, QWidget* parent)
    : QDialog(parent)
    , m_changes(changes)
    , m_settings(settings)
    , m_photoKey(photoKey)
    , m_grid(new QTableWidget(0, ColumnCount, this))
    , m_delete(new QPushButton(this))
    , m_modify(new QPushButton(this)) {
    setObjectName(u"TFormbeizhu3"_s);
    m_grid->setObjectName(u"DBGrid1"_s);
    m_delete->setObjectName(u"Button3"_s);
    m_modify->setObjectName(u"Button4"_s);

    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->setWordWrap(false);
    // Row height is the font height plus 10 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 10);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The last column, the design, takes whatever width is left after 56, 170 and 300 pixels.
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnWidth(NumberColumn, 56);
    m_grid->setColumnWidth(FileColumn, 170);
    m_grid->setColumnWidth(ProductionColumn, 300);
    // A double-click does the same as the modify button.
    connect(m_grid, &QTableWidget::doubleClicked, this,
            [this] { widgets::guarded(this, [this] { modifyCurrent(); }); });

    for (QPushButton* button : {m_delete, m_modify}) {
        // With autoDefault off, neither button becomes the default when focused, so Enter alone
        // does not delete or modify.
        button->setAutoDefault(false);
        button->setMinimumWidth(96);
    }
    connect(m_delete, &QPushButton::clicked, this,
            [this] { widgets::guarded(this, [this] { deleteCurrent(); }); });
    connect(m_modify, &QPushButton::clicked, this,
            [this] { widgets::guarded(this, [this] { modifyCurrent(); }); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_delete);
    buttons->addWidget(m_modify);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    setTexts();
    resize(760, 280);
    reload();
}

void RequirementReviewDialog::setTexts() {
    setWindowTitle(tr("修改备注"));
    m_grid->setHorizontalHeaderLabels({tr("序号"), tr("文件名"), tr("制作用途"), tr("客户特别要求")});
    m_grid->setAccessibleName(tr("这张照片的制作要求"));
    m_delete->setText(tr("删除"));
    m_modify->setText(tr("修改"));
    // The question is kept translated here and shown later by deleteCurrent.
    m_deleteQuestion = tr("是否删除该条备注？");
}

void RequirementReviewDialog::reload() {
    const auto rows = m_changes.requirements().rowsOf(m_photoKey);
    // clearContents drops the old items, and setRowCount then sizes the table to the new list; for
    // example, three stored rows show as numbers 1 to 3.
    m_grid->clearContents();
    m_grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const RequirementRow& row = rows[std::size_t(i)];
        auto* number = cell(QString::number(i + 1));
        // The number shown is only the position in this list; the id kept under UserRole is what
        // delete and modify use.
        number->setData(Qt::UserRole, row.id);
        number->setTextAlignment(Qt::AlignCenter);
        m_grid->setItem(i, NumberColumn, number);
        m_grid->setItem(i, FileColumn, cell(row.photoKey));
        // A Null production text or design shows as an empty cell.
        m_grid->setItem(i, ProductionColumn, cell(row.productionText.value_or(QString())));
        m_grid->setItem(i, DesignColumn, cell(row.design.value_or(QString())));
    }
    // With no rows no cell is current, so currentRowId returns -1 and both buttons do nothing.
    if (!rows.empty())
        m_grid->setCurrentCell(0, NumberColumn);
}

qint64 RequirementReviewDialog::currentRowId() const {
    const int row = m_grid->currentRow();
    if (row < 0)
        return -1;
    // reload sets a number item in every row, so the item here is never missing for a valid row.
    return m_grid->item(row, NumberColumn)->data(Qt::UserRole).toLongLong();
}

void RequirementReviewDialog::deleteCurrent() {
    const qint64 id = currentRowId();
    if (id < 0)
        return;
    // Yes is the default button, so Enter confirms the delete.
    if (QMessageBox::question(this, QApplication::applicationDisplayName(), m_deleteQuestion,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return;
    m_changes.remove(id);
    // After a delete the dialog closes instead of reloading.
    accept();
}

void RequirementReviewDialog::modifyCurrent() {
    const qint64 id = currentRowId();
    if (id < 0)
        return;
    try {
        ModifyRequirementDialog dialog(m_changes, id, RequirementLists::read(m_settings), this);
        widgets::execCentred(dialog);
    } catch (...) {
        reload(); // the row may be gone: show what is stored
        // Rethrown after the reload, so the error still reaches the guarded handler and is shown.
        throw;
    }
    // Reloading after a normal close shows whatever the modify dialog stored.
    reload();
}

} // namespace tarvolin::requirements
