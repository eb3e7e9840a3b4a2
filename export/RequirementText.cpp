/*
 * Builds the lines of the requirement text files and writes them out. The header functions place
 * the customer line between single-space lines, rowLines gives each pic row one requirement line
 * plus a space line, and closingLine carries the overall remark. write() joins any such list,
 * turns every line end into CR LF and encodes the text as GB18030 before handing the bytes to the
 * folder.
 */
#include "export/RequirementText.h"

#include "export/Gb18030.h"
#include "platform/Directory.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting::RequirementText {

namespace {

// Separator lines hold one space character rather than being empty.
const QString spaceLine = u" "_s;

QString customerLine(const ExportPlan& plan) {
    return u"               联系电话："_s + plan.telephone + u"      客户姓名："_s + plan.customerName;
}

} // namespace

QString overallFileName() {
    return u"总体设计和制作要求.Txt"_s;
}

// The suffix follows the folder name directly: folder "A" gives "A设计和制作要求.Txt".
QString groupFileName(const ExportGroup& group) {
    return group.folderName + groupFileSuffix();
}

QString groupFileSuffix() {
    return u"设计和制作要求.Txt"_s;
}

QStringList overallHeader(const ExportPlan& plan) {
    return {spaceLine, spaceLine, customerLine(plan), spaceLine, spaceLine};
}

QStringList groupHeader(const ExportPlan& plan) {
    return {spaceLine, spaceLine, customerLine(plan), spaceLine, spaceLine, spaceLine};
}

QStringList rowLines(const ExportRow& row) {
    // A row with a design but no production text, or with empty production text, contributes no
    // lines at all.
    if (!row.productionText || row.productionText->isEmpty())
        return {};
    return {row.photoKey + u"  [设计要求]"_s + row.design.value_or(QString()) + u"  [制作要求]"_s +
                *row.productionText,
            spaceLine};
}

QString closingLine(const ExportPlan& plan) {
    return u"整体备注："_s + plan.overallRemark;
}

void write(const platform::Directory& folder, const QString& name, const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + u'\n';
    // A remark typed over several lines keeps them, with Windows line ends like the others.
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n').replace(u"\n"_s, u"\r\n"_s);
    // writeFile reports failure as a nonzero code, which errorText turns into the reason shown
    // after the path.
    if (const int error = folder.writeFile(name, toGb18030(text)))
        throw Error(QCoreApplication::translate("tarvolin::exporting::RequirementText",
                                                "不能写入制作要求文件“%1”：%2")
                        .arg(QDir::toNativeSeparators(folder.pathOf(name)), platform::errorText(error)));
}

} // namespace tarvolin::exporting::RequirementText
