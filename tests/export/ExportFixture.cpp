/*
 * Builds a customer's photo folder for the export tests: four fixture photos copied under short
 * names plus a zero-byte e.jpg, then a selection database placed in that folder from the program
 * folder's template and a connection opened to it. addRow and setRemark write through that
 * connection into the pic and beizhu tables, and addOrder combines them into one fixed order the
 * tests expect. treeOf lists any folder recursively as sorted relative paths so whole trees can be
 * compared in one step.
 */
#include "ExportFixture.h"

#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "data/SelectionDatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

using namespace Qt::StringLiterals;

namespace tarvolin::test {

ExportFixture::ExportFixture() {
    // TARVOLIN_FIXTURES_DIR is a macro holding the fixture folder as a narrow string.
    const QString photos = QString::fromUtf8(TARVOLIN_FIXTURES_DIR) + u"/photos/"_s;
    // The results of these copies are not checked here; isValid looks for d.jpg afterwards.
    QFile::copy(photos + u"Landscape_1.jpg"_s, photo(u"a.jpg"_s));
    QFile::copy(photos + u"Landscape_6.jpg"_s, photo(u"b.jpg"_s));
    QFile::copy(photos + u"Portrait_8.jpg"_s, photo(u"c.jpg"_s));
    QFile::copy(photos + u"app13-multiple.jpg"_s, photo(u"d.jpg"_s));
    // Written empty so every export covers a photo of zero bytes.
    writeFile(photo(u"e.jpg"_s), {});
    // The database is put in place from the template before the connection below opens the file
    // fileIn names.
    data::SelectionDatabase::ensureIn(photoFolder(), m_program.file(data::ProgramFolder::SelectionTemplate));
    m_selection = std::make_unique<data::Connection>(data::SelectionDatabase::fileIn(photoFolder()));
}

// Tests call this in init, so a missing folder, a closed connection or a failed photo copy stops
// the test early.
bool ExportFixture::isValid() const {
    return m_program.isValid() && m_photos.isValid() && m_target.isValid() && m_selection->isOpen() &&
           QFile::exists(photo(u"d.jpg"_s));
}

QString ExportFixture::selectionTemplate() const {
    return m_program.file(data::ProgramFolder::SelectionTemplate);
}

void ExportFixture::addRow(const QString& photoKey, const std::optional<QString>& productionText,
                           const std::optional<QString>& design) {
    data::Query pic(*m_selection, u"select * from pic"_s);
    pic.open();
    pic.append();
    pic.setText(u"fname"_s, photoKey);
    pic.setText(u"yongtu"_s, productionText);
    pic.setText(u"xiugai"_s, design);
    // The category is the text before its first double space: "放大  数量：1  尺寸：24寸" gives "放大". Rows
    // without a production text get no category.
    if (productionText)
        pic.setText(u"dalei"_s, productionText->section(u"  "_s, 0, 0));
    pic.post();
}

void ExportFixture::setRemark(const QString& remark) {
    data::Query beizhu(*m_selection, u"select * from beizhu"_s);
    beizhu.open();
    // beizhu keeps one row: the first call appends it, later calls edit the row the query opened
    // on.
    beizhu.isEmpty() ? beizhu.append() : beizhu.edit();
    beizhu.setText(u"beizhu"_s, remark);
    beizhu.post();
}

void ExportFixture::addOrder() {
    // Written out of order: the export sorts.
    addRow(u"d.jpg"_s, u"放大  数量：1  尺寸：24寸"_s, u"去眼袋"_s);
    addRow(u"c.jpg"_s, u"相册/封面  数量：2  尺寸：8寸"_s, u"换背景"_s);
    addRow(u"e.jpg"_s, u"摆台  数量：1  尺寸：6寸"_s);
    addRow(u"b.jpg"_s, u"相册  数量：1  尺寸：10寸"_s);
    addRow(u"a.jpg"_s);
    // A second, identical e.jpg row, so one group holds two equal rows for the zero-byte photo.
    addRow(u"e.jpg"_s, u"摆台  数量：1  尺寸：6寸"_s);
    addRow(u"b.jpg"_s, u"放大  数量：1  尺寸：24寸"_s, u"调亮"_s);
    setRemark(u"加急，周五取件\n封面用第一张"_s);
}

QStringList ExportFixture::files() const {
    return QDir(photoFolder()).entryList({u"*.jpg"_s}, QDir::Files, QDir::Name);
}

// Hidden and system entries are included so dot-named leftovers show up; folders get a trailing
// "/" so an empty folder still appears. Sorting removes any dependence on the iterator's order.
QStringList treeOf(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        it.next();
        entries << base.relativeFilePath(it.filePath()) + (it.fileInfo().isDir() ? u"/"_s : QString());
    }
    entries.sort();
    return entries;
}

} // namespace tarvolin::test
