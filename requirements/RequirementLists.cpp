/*
 * Reads the three requirement lists from the settings database, one column of one table each,
 * collecting the value of every row from the start of the query to its end.
 */
#include "requirements/RequirementLists.h"

#include "data/Query.h"

using namespace Qt::StringLiterals;

namespace tarvolin::requirements {

namespace {

QStringList column(data::Connection& settings, const QString& sql, const QString& name) {
    data::Query query(settings, sql);
    query.open();
    QStringList entries;
    for (; !query.atEnd(); query.next())
        entries << query.text(name);
    return entries;
}

} // namespace

RequirementLists RequirementLists::read(data::Connection& settings) {
    RequirementLists lists;
    // No entry is dropped or merged, so duplicates in a table show twice.
    lists.categories = column(settings, u"select * from yongtu"_s, u"yongtu"_s);
    lists.designs = column(settings, u"select * from xiupian"_s, u"xiangmu"_s);
    lists.sizes = column(settings, u"select * from asize"_s, u"asize"_s);
    return lists;
}

} // namespace tarvolin::requirements
