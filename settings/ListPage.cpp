/*
 * Edits one single-column list table of the settings database. A grid shows the rows through a
 * QSqlTableModel, and a line edit bound by a QDataWidgetMapper edits the current row. Both model
 * and mapper submit only by hand: finishCurrentRow writes the typed text when the user moves to
 * another row or adds an entry. A pending row, one whose id is still Null, is appended at startup
 * and after each add. Typing into it and leaving stores it, while leaving it empty drops it.
 * Failures go through fail with the model's last error and are shown by widgets::guarded.
 */
#include "settings/ListPage.h"

#include "data/Command.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QDataWidgetMapper>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarvolin::settings {

ListPage::ListPage(data::Connection& settings, Definition definition, Texts texts, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_definition(std::move(definition))
    , m_texts(std::move(texts))
    , m_model(new QSqlTableModel(this, settings.database()))
    , m_mapper(new QDataWidgetMapper(this))
    , m_grid(new QTableView(this))
    , m_edit(new QLineEdit(this))
    , m_add(new QPushButton(m_texts.add, this))
    , m_remove(new QPushButton(m_texts.remove, this)) {
    // Nothing is written until an entry is left, so a half-typed entry never reaches the table.
    m_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_model->setTable(m_definition.table);
    // Column positions come from the table's record, so the table may hold its columns in any
    // order.
    m_idColumn = m_model->record().indexOf(u"id"_s);
    m_textColumn = m_model->record().indexOf(m_definition.column);
    m_model->setHeaderData(m_textColumn, Qt::Horizontal, m_texts.title);

    m_grid->setObjectName(m_definition.gridName);
    m_grid->setModel(m_model);
    // The id column stays in the model for idAt and rowOfId but is hidden in the grid.
    m_grid->setColumnHidden(m_idColumn, true);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_grid->verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 4);
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_grid->setAccessibleName(m_texts.title);
    m_grid->setToolTip(m_texts.gridHint);

    auto* label = new QLabel(m_texts.label, this);
    label->setBuddy(m_edit);
    m_edit->setObjectName(m_definition.editName);
    m_edit->setToolTip(m_texts.editHint);
    m_add->setObjectName(m_definition.addName);
    m_remove->setObjectName(m_definition.removeName);
    m_remove->setToolTip(m_texts.removeHint);

    m_mapper->setModel(m_model);
    // The edit's text reaches the model only when finishCurrentRow calls submit.
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    m_mapper->addMapping(m_edit, m_textColumn);
    // Installed after the mapper's own filter, so it sees the key first.
    if (m_definition.enter == EnterInEdit::FocusesAdd)
        m_edit->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch();
    auto* side = new QVBoxLayout;
    side->addWidget(label);
    side->addWidget(m_edit);
    side->addSpacing(6);
    side->addLayout(buttons);
    side->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_grid, 3);
    layout->addSpacing(8);
    layout->addLayout(side, 2);

    connect(m_add, &QPushButton::clicked, this, [this] { widgets::guarded(this, [this] { addEntry(); }); });
    connect(m_remove, &QPushButton::clicked, this,
            [this] { widgets::guarded(this, [this] { deleteEntry(); }); });
    // Queued: leaving an entry may reload the model, which must not happen inside the grid's own
    // mouse or key handling.
    connect(
        m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this] { widgets::guarded(this, [this] { followGrid(); }); }, Qt::QueuedConnection);

    // A failed select is raised from the constructor, before any row is fetched.
    if (!m_model->select())
        fail(m_texts.readFailed);
    fetchAll();
    // The initial pending row leaves the edit on a blank new entry.
    appendPendingRow();
}

bool ListPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return and keypad Enter both only move focus to the add button; the key is consumed,
            // so nothing is stored yet.
            m_add->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ListPage::addEntry() {
    // The typed text of the current row is written first, and then a new pending row opens at the
    // end.
    finishCurrentRow();
    appendPendingRow();
    if (m_definition.focusEditAfterAdd)
        m_edit->setFocus(Qt::OtherFocusReason);
}

void ListPage::deleteEntry() {
    const int row = m_mapper->currentIndex();
    // When no row is shown the index is -1, which gives a Null id just as a pending row does.
    const QVariant id = row >= 0 ? idAt(row) : QVariant();
    const bool byKey = !m_definition.deleteByKey.isEmpty();
    // The pending entry has no key yet; a delete by key would silently match nothing.
    if (byKey && id.isNull()) {
        QMessageBox::information(this, QApplication::applicationDisplayName(), m_texts.pickFirst);
        return;
    }
    if (!m_texts.question.isEmpty() &&
        QMessageBox::question(this, QApplication::applicationDisplayName(), m_texts.question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    if (byKey) {
        data::Command command(m_settings, m_definition.deleteByKey);
        // The id is passed as decimal text under parameter a, for example 42 as "42".
        command.setParam(u"a"_s, QString::number(id.toLongLong()));
        command.execute();
        // The statement bypasses the model, so the list is read again and the page stands on row
        // 0.
        reload(0);
        return;
    }
    if (row < 0)
        return;
    // A pending row with a Null id is only dropped from the model; nothing is submitted for it.
    m_model->removeRow(row);
    if (!id.isNull() && !m_model->submitAll()) {
        // On failure the removed row is put back before the error is raised, so reload is not
        // reached.
        m_model->revertRow(row);
        fail(m_texts.deleteFailed);
    }
    // After deleting row 3 the page stands on the entry that moved into row 3, or on the last row
    // when the deleted one was last.
    reload(row);
}

void ListPage::followGrid() {
    const QModelIndex target = m_grid->currentIndex();
    const int current = m_mapper->currentIndex();
    // showRow also moves the grid's current row, so comparing with the mapper's row stops the
    // handler from acting on its own moves.
    if (!target.isValid() || target.row() == current)
        return;
    // The target is remembered by id because submitAll re-selects the model, and row positions may
    // change.
    const QVariant targetId = idAt(target.row());
    try {
        finishCurrentRow();
    } catch (...) {
        // The typed entry was refused: stay on it so that it can be corrected.
        showRow(current);
        throw;
    }
    const int row = rowOfId(targetId);
    // A target without an id, such as the pending row, is found by position instead, capped at the
    // last row; for example, row 5 of a model left with 5 rows becomes row 4.
    showRow(row >= 0 ? row : std::min(target.row(), m_model->rowCount() - 1));
}

void ListPage::finishCurrentRow() {
    const int row = m_mapper->currentIndex();
    if (row < 0)
        return;
    const bool pending = idAt(row).isNull();
    const QString typed = m_edit->text();
    if (pending && typed.isEmpty()) {
        // Reverting an inserted row removes it from the model, so an untouched pending entry
        // vanishes.
        m_model->revertRow(row);
        return;
    }
    // An existing entry whose text is unchanged writes nothing.
    if (!pending && typed == m_model->data(m_model->index(row, m_textColumn)).toString())
        return;
    m_mapper->submit();
    // submitAll writes every cached change of the model and re-selects it on success, which is why
    // fetchAll follows.
    if (!m_model->submitAll())
        fail(m_texts.saveFailed);
    fetchAll();
}

void ListPage::appendPendingRow() {
    const int row = m_model->rowCount();
    // With manual submit the row exists only in the model's cache until finishCurrentRow submits
    // it.
    if (!m_model->insertRow(row))
        fail(m_texts.saveFailed);
    showRow(row);
}

// Shows the model as stored, standing on the given row; an empty list gets a pending entry at
// once, so that what is typed into the box is not lost.
void ListPage::reload(int preferredRow) {
    if (!m_model->select())
        fail(m_texts.readFailed);
    fetchAll();
    if (m_model->rowCount() == 0)
        appendPendingRow();
    else
        showRow(std::clamp(preferredRow, 0, m_model->rowCount() - 1));
}

void ListPage::showRow(int row) {
    // Mapper and grid move together, so the edit always shows the row the grid marks.
    m_mapper->setCurrentIndex(row);
    const QModelIndex index = m_model->index(row, m_textColumn);
    m_grid->setCurrentIndex(index);
    m_grid->scrollTo(index);
}

// Reading to the end also ends the engine's read of the table, so no lock outlives the select.
void ListPage::fetchAll() {
    while (m_model->canFetchMore())
        m_model->fetchMore();
}

QVariant ListPage::idAt(int row) const {
    return m_model->data(m_model->index(row, m_idColumn));
}

int ListPage::rowOfId(const QVariant& id) const {
    if (id.isNull())
        return -1;
    // This is a linear scan comparing QVariants; a Null id returns -1 above without scanning.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (idAt(row) == id)
            return row;
    }
    return -1;
}

void ListPage::fail(const QString& context) const {
    data::DatabaseError::raise(context, m_model->lastError());
}

} // namespace tarvolin::settings
