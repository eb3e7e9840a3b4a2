#include "export/RequirementText.h"

#include "export/Gb18030.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting::RequirementText {

namespace {

const QString spaceLine = u" "_s;

QString customerLine(const ExportPlan& plan) {
    return u"               联系电话："_s + plan.telephone + u"      客户姓名："_s + plan.customerName;
}

} // namespace

QString overallFileName() {
    return u"总体设计和制作要求.Txt"_s;
}

QString groupFileName(const ExportGroup& group) {
    return group.folderName + u"设计和制作要求.Txt"_s;
}

QStringList overallHeader(const ExportPlan& plan) {
    return {spaceLine, spaceLine, customerLine(plan), spaceLine, spaceLine};
}

QStringList groupHeader(const ExportPlan& plan) {
    return {spaceLine, spaceLine, customerLine(plan), spaceLine, spaceLine, spaceLine};
}

QStringList rowLines(const ExportRow& row) {
    if (!row.productionText || row.productionText->isEmpty())
        return {};
    return {row.photoKey + u"  [设计要求]"_s + row.design.value_or(QString()) + u"  [制作要求]"_s +
                *row.productionText,
            spaceLine};
}

QString closingLine(const ExportPlan& plan) {
    return u"整体备注："_s + plan.overallRemark;
}

void write(const QString& path, const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + u'\n';
    // A remark typed over several lines keeps them, with Windows line ends like the others.
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n').replace(u"\n"_s, u"\r\n"_s);
    const QByteArray bytes = toGb18030(text);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QCoreApplication::translate("tarvolin::exporting::RequirementText",
                                                "不能写入制作要求文件“%1”：%2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace tarvolin::exporting::RequirementText
