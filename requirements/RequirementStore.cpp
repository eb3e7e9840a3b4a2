/*
 * Reads and writes requirement rows in the pic table, and the order remark in beizhu, through the
 * selection connection. Every requirement write first checks value lengths against the column
 * widths the schema reports and throws before anything is stored. The production text is composed
 * from category, quantity and size and checked as a whole. add covers all its photos in one
 * transaction, while row, modify and remove address a single pic row by id.
 */
#include "requirements/RequirementStore.h"

#include "data/Command.h"
#include "data/Connection.h"
#include "data/DatabaseError.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/SelectionStore.h"
#include "requirements/ProductionText.h"

using namespace Qt::StringLiterals;

namespace tarvolin::requirements {

namespace {

int widthOf(const QString& column) {
    // A column the schema gives no width for counts as 0, which checkWidth treats as no limit.
    return data::Schema::textWidth(data::Schema::selection(), u"pic"_s, column).value_or(0);
}

void checkWidth(const QString& column, const QString& value) {
    const int width = widthOf(column);
    // Lengths are counted in QString units, so a width of 20 allows 20 CJK characters.
    if (width > 0 && value.size() > width)
        throw data::FieldTooLongError(column, width, {});
}

void checkProductionText(const Requirement& requirement) {
    const QString text =
        ProductionText::compose(requirement.category, requirement.quantity, requirement.size);
    const int width = widthOf(u"yongtu"_s);
    // Example: a category of 4 characters, quantity "2" and a size of 5 characters compose to 4 +
    // 5 + 1 + 5 + 5 = 20 characters, since each of "  数量：" and "  尺寸：" adds 5.
    if (text.size() <= width)
        return;
    // The user never types this text: say which boxes make it up.
    throw Error(
        data::FieldTooLongError::describe(u"yongtu"_s, width) + u'\n' +
        RequirementStore::tr("制作用途由类别、数量和尺寸连同“数量：”“尺寸：”字样组成，现在共 %1 个字符，"
                             "请缩短类别、数量或尺寸。")
            .arg(text.size()));
}

void checkRequirement(const Requirement& requirement) {
    checkWidth(u"dalei"_s, requirement.category);
    checkProductionText(requirement);
    // The design is checked even though an empty design is not written.
    checkWidth(u"xiugai"_s, requirement.design);
}

void writeRequirement(data::Query& pic, const Requirement& requirement) {
    pic.setText(u"yongtu"_s,
                ProductionText::compose(requirement.category, requirement.quantity, requirement.size));
    // An empty design leaves any stored xiugai unchanged rather than clearing it.
    if (!requirement.design.isEmpty())
        pic.setText(u"xiugai"_s, requirement.design);
}

RequirementRow rowAt(const data::Query& pic) {
    // The values follow RequirementRow's field order: id, fname, dalei, yongtu, xiugai.
    return {pic.integer(u"id"_s), pic.text(u"fname"_s), pic.textOrNull(u"dalei"_s),
            pic.textOrNull(u"yongtu"_s), pic.textOrNull(u"xiugai"_s)};
}

QString goneMessage() {
    return RequirementStore::tr("这条制作要求已经不在了，可能刚被另一台电脑删除。请关闭窗口后重新打开。");
}

} // namespace

RequirementStore::RequirementStore(data::Connection& selection)
    : m_selection(selection) {}

void RequirementStore::checkWidths(const QStringList& photoKeys, const Requirement& requirement) {
    for (const QString& key : photoKeys)
        checkWidth(u"fname"_s, key);
    checkRequirement(requirement);
}

void RequirementStore::add(const QStringList& photoKeys, const Requirement& requirement) {
    // Checked again here, so a direct call is refused before the transaction starts as well.
    checkWidths(photoKeys, requirement);
    data::Transaction transaction(m_selection);
    for (const QString& key : photoKeys) {
        // The photo's row with a Null dalei is a selection row without a requirement yet; it is
        // filled instead of adding a second row.
        data::Query pic(m_selection, u"select * from pic where "_s + data::SelectionStore::exactKey(u"a1"_s) +
                                         u" and (dalei is null)"_s);
        pic.setParam(u"a1"_s, key);
        pic.open();
        if (!pic.isEmpty()) {
            pic.edit();
        } else {
            // Without such a row, the query is reopened without the Null filter only so that
            // append adds a new pic row for the photo.
            pic.setSql(u"select * from pic where "_s + data::SelectionStore::exactKey(u"a1"_s));
            pic.open();
            pic.append();
        }
        pic.setText(u"fname"_s, key);
        writeRequirement(pic, requirement);
        // Once dalei holds a non-empty category, a later add for the same photo finds no Null row
        // and appends instead.
        pic.setText(u"dalei"_s, requirement.category);
        pic.post();
    }
    transaction.commit();
}

std::vector<RequirementRow> RequirementStore::rowsOf(const QString& photoKey) {
    data::Query pic(m_selection, u"select * from pic where "_s + data::SelectionStore::exactKey(u"a1"_s));
    pic.setParam(u"a1"_s, photoKey);
    pic.open();
    std::vector<RequirementRow> rows;
    for (; !pic.atEnd(); pic.next())
        rows.push_back(rowAt(pic));
    return rows;
}

RequirementRow RequirementStore::row(qint64 id) {
    data::Query pic(m_selection, u"select * from pic where id=:a1"_s);
    pic.setParam(u"a1"_s, id);
    pic.open();
    if (pic.isEmpty())
        throw Error(goneMessage());
    return rowAt(pic);
}

void RequirementStore::modify(qint64 id, const Requirement& requirement) {
    checkRequirement(requirement);
    data::Query pic(m_selection, u"select * from pic where id=:a1"_s);
    pic.setParam(u"a1"_s, id);
    pic.open();
    // Editing an empty result would start a new row instead.
    if (pic.isEmpty())
        throw Error(goneMessage());
    pic.edit();
    writeRequirement(pic, requirement);
    pic.setText(u"dalei"_s,
                requirement.category.isEmpty() ? std::nullopt : std::optional<QString>(requirement.category));
    pic.post();
}

void RequirementStore::remove(qint64 id) {
    data::Command remove(m_selection, u"delete from pic where id=:a1"_s);
    remove.setParam(u"a1"_s, id);
    remove.execute();
}

QString RequirementStore::overallRemark() {
    data::Query beizhu(m_selection, u"select * from beizhu"_s);
    beizhu.open();
    // Only the first row is read, whatever order the table gives.
    return beizhu.isEmpty() ? QString() : beizhu.text(u"beizhu"_s);
}

void RequirementStore::setOverallRemark(const QString& text) {
    data::Query beizhu(m_selection, u"select * from beizhu"_s);
    beizhu.open();
    beizhu.edit(); // the first row, or a new one on an empty table
    beizhu.setText(u"beizhu"_s, text);
    beizhu.post();
}

} // namespace tarvolin::requirements
