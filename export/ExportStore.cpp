#include "export/ExportStore.h"

#include "data/Command.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "data/SelectionStore.h"
#include "export/FolderNames.h"
#include "export/RequirementText.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

ExportRow rowOf(const data::Query& query) {
    return {query.text(u"fname"_s), query.textOrNull(u"yongtu"_s), query.textOrNull(u"xiugai"_s)};
}

std::vector<ExportRow> rowsOf(data::Query& query) {
    std::vector<ExportRow> rows;
    rows.reserve(std::size_t(query.rowCount()));
    for (query.first(); !query.atEnd(); query.next())
        rows.push_back(rowOf(query));
    return rows;
}

// Windows shares and USB sticks compare names without case, so "A" and "a" are one folder. A long
// production text is cut so that the folder's requirement file, named after it, fits too; texts
// that differ only in what was cut off still get folders of their own.
void makeFolderNamesUnique(std::vector<ExportGroup>& groups) {
    const qsizetype room =
        FolderNames::MaxNameBytes - FolderNames::nameBytes(RequirementText::groupFileSuffix());
    // A folder of that name would stand in the way of the overall requirement file.
    QSet<QString> taken{RequirementText::overallFileName().toCaseFolded()};
    for (ExportGroup& group : groups) {
        QString name = FolderNames::fitted(group.name, room);
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n) {
            const QString number = u" (%1)"_s.arg(n);
            name = FolderNames::fitted(group.name, room - FolderNames::nameBytes(number)) + number;
        }
        taken.insert(name.toCaseFolded());
        group.folderName = name;
    }
}

} // namespace

ExportStore::ExportStore(data::Connection& selection)
    : m_selection(selection) {}

bool ExportStore::hasRows() {
    data::Query pic(m_selection, u"select * from pic"_s);
    pic.open();
    return !pic.isEmpty();
}

QStringList ExportStore::vanishedKeys(const QStringList& folderFiles) {
    // A key that several files match when case is ignored names none of them for sure, but its
    // photo is there: it stays.
    QSet<QString> present;
    for (const QString& file : folderFiles) {
        present.insert(file);
        present.insert(data::SelectionStore::foldedKey(file));
    }
    QStringList vanished;
    for (const QString& key : data::SelectionStore(m_selection).chosenKeys()) {
        if (!present.contains(key) && !present.contains(data::SelectionStore::foldedKey(key)))
            vanished << key;
    }
    return vanished;
}

void ExportStore::removeKeys(const QStringList& photoKeys) {
    if (photoKeys.isEmpty())
        return;
    data::Transaction transaction(m_selection);
    data::Command remove(m_selection, u"delete from pic where "_s + data::SelectionStore::exactKey(u"a"_s));
    for (const QString& key : photoKeys) {
        remove.setParam(u"a"_s, key);
        remove.execute();
    }
    transaction.commit();
}

QStringList ExportStore::removeVanished(const QStringList& folderFiles) {
    const QStringList vanished = vanishedKeys(folderFiles);
    removeKeys(vanished);
    return vanished;
}

ExportPlan ExportStore::readPlan(const QString& telephone, const QString& customerName) {
    ExportPlan plan{telephone, customerName, overallRemark(), {}};

    data::Query groups(m_selection, u"select count(*),yongtu from pic group by yongtu"_s);
    groups.open();
    data::Query named(m_selection, u"select * from pic  where yongtu=:a order  by fname"_s);
    // An empty text counts as none, so such rows are not left out of the export.
    data::Query unnamed(m_selection,
                        u"select * from pic  where yongtu Is Null or yongtu='' order  by fname"_s);
    bool unnamedDone = false;
    for (; !groups.atEnd(); groups.next()) {
        const QString text = groups.text(u"yongtu"_s);
        ExportGroup group;
        if (text.isEmpty()) {
            if (unnamedDone)
                continue;
            unnamedDone = true;
            unnamed.open();
            group.name = FolderNames::unspecifiedGroup();
            group.rows = rowsOf(unnamed);
        } else {
            named.setParam(u"a"_s, text);
            named.open();
            group.name = text;
            group.rows = rowsOf(named);
        }
        if (!group.rows.empty())
            plan.groups.push_back(std::move(group));
    }
    makeFolderNamesUnique(plan.groups);
    return plan;
}

QString ExportStore::overallRemark() {
    data::Query beizhu(m_selection, u"select * from beizhu"_s);
    beizhu.open();
    return beizhu.isEmpty() ? QString() : beizhu.text(u"beizhu"_s);
}

ExportStore::SheetRows ExportStore::sheetRows() {
    data::Query pic(m_selection, u"select * from  pic order by fname"_s);
    pic.open();
    return {rowsOf(pic), int(pic.columnNames().size())};
}

} // namespace tarvolin::exporting
