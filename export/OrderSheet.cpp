/*
 * Reads the order sheet's datasets and lays the sheet out from a template file. loadDatasets runs
 * one query per dataset name that the template uses and renames columns through alias tables.
 * build reads the template, puts caller data and the studio telephone into three fixed objects,
 * and runs the layout.
 */
#include "export/OrderSheet.h"

#include "export/ReportExpression.h"
#include "export/ReportLayout.h"
#include "export/ReportTemplateFile.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

// Shared by a1 and a5, which both read the pic table; built once, on first use.
const QHash<QString, QString>& picAliases() {
    static const QHash<QString, QString> aliases{{u"fname"_s, u"文件名"_s}, {u"xiugai"_s, u"后期设计"_s}};
    return aliases;
}

} // namespace

std::map<QString, ReportDataset>
OrderSheet::loadDatasets(data::Connection& selection, data::Connection& print, data::Connection& settings) {
    std::map<QString, ReportDataset> datasets;
    const auto add = [&](const QString& name, data::Connection& connection, const QString& sql,
                         const QHash<QString, QString>& aliases) {
        datasets.emplace(name, ReportDataset::fromQuery(name, connection, sql, aliases));
    };
    add(u"a1"_s, selection, u"select * from pic"_s, picAliases());
    add(u"a2"_s, print, u"select  * from pic order by yongtu"_s, {{u"fname"_s, u"文件名"_s}});
    add(u"a3"_s, settings, u"select * from gs"_s,
        {{u"GSname"_s, u"影楼名称"_s}, {u"GStel"_s, u"影楼电话"_s}, {u"addr"_s, u"地址"_s}});
    add(u"a5"_s, selection, u"select  * from pic where xiugai IS NOT NULL"_s, picAliases());
    add(u"frxDBDataset3"_s, selection, u"select * from beizhu"_s, {{u"beizhu"_s, u"备注"_s}});
    return datasets;
}

ReportDocument OrderSheet::build(const QString& templatePath, std::map<QString, ReportDataset> datasets,
                                 const QString& customerName, const QString& customerTelephone,
                                 const QDate& today) {
    if (!QFileInfo(templatePath).isFile())
        return {};
    const ReportTemplate report = ReportTemplateFile::read(templatePath);
    QString studioTelephone;
    // The studio telephone comes from the first row of a3 and must be read before the datasets are
    // moved into the layout. Without a3, Memo30 shows only its label.
    if (const auto studio = datasets.find(u"a3"_s); studio != datasets.end())
        studioTelephone =
            ReportExpression::toText(studio->second.value(0, studio->second.fieldIndex(u"gstel"_s)));
    ReportLayout layout(report, std::move(datasets));
    layout.setToday(today);
    // The texts are set after the layout is built and before run produces the document.
    layout.setObjectText(u"Memo8"_s, QCoreApplication::translate("OrderSheet", "客户姓名：") + customerName);
    layout.setObjectText(u"Memo9"_s,
                         QCoreApplication::translate("OrderSheet", "客户电话：") + customerTelephone);
    layout.setObjectText(u"Memo30"_s, QCoreApplication::translate("OrderSheet", "电话：") + studioTelephone);
    return layout.run();
}

} // namespace tarvolin::exporting
