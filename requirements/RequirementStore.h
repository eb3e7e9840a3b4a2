#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tarvolin::data {
class Connection;
}

namespace tarvolin::requirements {

// What the requirement dialogs gather: the four boxes as typed or chosen.
struct Requirement {
    QString category;
    QString quantity;
    QString size;
    QString design;
};

// One pic row as the review grid shows it.
struct RequirementRow {
    qint64 id = 0;
    QString photoKey;                      // fname
    std::optional<QString> category;       // dalei; Null on a selection row
    std::optional<QString> productionText; // yongtu
    std::optional<QString> design;         // xiugai
};

// The production requirements of the photos in the pic table of a selection database, and the
// order's overall remark in its beizhu table.
class RequirementStore {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::requirements::RequirementStore)

public:
    explicit RequirementStore(data::Connection& selection);

    // Throws an Error naming the field and its limit when a value would not fit its column.
    // Every save checks all its values with this before it writes anything.
    static void checkWidths(const QStringList& photoKeys, const Requirement& requirement);

    // Stores the requirement for each photo in order: fills the photo's selection row when it has
    // one, else appends a row. The design is written only when not empty. All photos or none.
    void add(const QStringList& photoKeys, const Requirement& requirement);

    // The photo's rows in the order the database gives them.
    std::vector<RequirementRow> rowsOf(const QString& photoKey);
    // Throws Error when the row is gone (deleted at another counter).
    RequirementRow row(qint64 id);

    // Rewrites category, production text and, when not empty, the design of one row; id and
    // fname stay. An empty category is stored as Null, so the row counts as a selection row again.
    void modify(qint64 id, const Requirement& requirement);
    void remove(qint64 id);

    // The first beizhu row's text; empty when the table has no row.
    QString overallRemark();
    // Writes the first beizhu row, creating it when the table has none.
    void setOverallRemark(const QString& text);

private:
    data::Connection& m_selection;
};

} // namespace tarvolin::requirements
