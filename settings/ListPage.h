#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

class QDataWidgetMapper;
class QLineEdit;
class QPushButton;
class QSqlTableModel;
class QTableView;

namespace tarvolin::data {
class Connection;
}

namespace tarvolin::settings {

// One list of the settings database edited in place: a read-only grid of the entries and an edit
// box on the current entry, which is either an existing entry picked in the grid or the pending
// new one. Leaving an entry (add, or picking another) stores what was typed into it; a pending
// entry left empty is dropped.
class ListPage : public QWidget {
    Q_OBJECT
public:
    // Every text the page shows or says; the window keeps them all in one place.
    struct Texts {
        QString label; // beside the edit box
        QString title; // heading of the grid's column
        QString add;   // button captions
        QString remove;
        QString gridHint; // tooltips; empty for none
        QString editHint;
        QString removeHint;
        QString question;   // asked before deleting; empty to delete without asking
        QString pickFirst;  // when a delete by key finds only the pending entry
        QString readFailed; // contexts of database errors
        QString saveFailed;
        QString deleteFailed;
    };

    enum class EnterInEdit {
        ReachesDialog, // the window's default button takes it
        FocusesAdd,    // moves to the add button; a second Enter clicks it
    };

    struct Definition {
        QString table;
        QString column;
        QString gridName; // object names of the controls
        QString editName;
        QString addName;
        QString removeName;
        // Deletes by key with the entry's id as text parameter ":a"; empty: the entry is removed
        // through the grid's own model.
        QString deleteByKey;
        EnterInEdit enter = EnterInEdit::ReachesDialog;
        bool focusEditAfterAdd = false;
    };

    ListPage(data::Connection& settings, Definition definition, Texts texts, QWidget* parent = nullptr);

    QPushButton* addButton() const { return m_add; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addEntry();
    void deleteEntry();
    void followGrid();

    void finishCurrentRow();
    void appendPendingRow();
    void reload(int preferredRow);
    void showRow(int row);
    void fetchAll();
    QVariant idAt(int row) const;
    int rowOfId(const QVariant& id) const;
    [[noreturn]] void fail(const QString& context) const;

    data::Connection& m_settings;
    Definition m_definition;
    Texts m_texts;
    QSqlTableModel* m_model;
    QDataWidgetMapper* m_mapper;
    QTableView* m_grid;
    QLineEdit* m_edit;
    QPushButton* m_add;
    QPushButton* m_remove;
    int m_idColumn = -1;
    int m_textColumn = -1;
};

} // namespace tarvolin::settings
