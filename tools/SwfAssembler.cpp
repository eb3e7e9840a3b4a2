/*
 * Builds the movie in a fixed order. templatePath vets the name and EffectTemplate::load checks
 * the template before anything is written. The work folder is then prepared and the catalogue's
 * pic table emptied, and each photo is fitted and written as a numbered JPEG. Next slotPhotoOrder
 * maps slots to prepared photos and the pic rows are filled in one transaction. Finally splice
 * joins template and photos, and the program directory writes the movie. Progress counts one step
 * per photo plus one for the final write.
 */
#include "tools/SwfAssembler.h"

#include "data/Command.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "platform/Directory.h"
#include "platform/Error.h"
#include "tools/AssemblyProgress.h"
#include "tools/EffectTemplate.h"
#include "tools/PhotoFitting.h"
#include "tools/WorkFolder.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tarvolin::tools {

SwfAssembler::SwfAssembler(const QString& programDir)
    : m_programDir(programDir) {}

QString SwfAssembler::templatePath(const QString& templateFile) const {
    // The name comes from a database anyone can edit: it must not lead out of the template folder.
    const bool plainName = !templateFile.isEmpty() && templateFile != u"."_s && templateFile != u".."_s &&
                           !templateFile.contains(u'/') && !templateFile.contains(u'\\') &&
                           !templateFile.contains(QChar(0));
    if (!plainName)
        throw Error(tr("效果模板文件名“%1”无效。").arg(templateFile));
    const QString path =
        QDir(m_programDir).filePath(data::ProgramFolder::EffectTemplateDir + u'/' + templateFile);
    if (!QFileInfo(path).isFile())
        throw Error(tr("找不到效果模板文件“%1”。").arg(templateFile));
    return path;
}

std::vector<int> SwfAssembler::slotPhotoOrder(int slotTotal, int photos) {
    std::vector<int> order;
    // No photos give an empty order even when there are slots; assemble refuses that case before
    // the order is used.
    if (photos <= 0)
        return order;
    int again = 0;
    for (int slot = 0; slot < slotTotal; ++slot) {
        if (slot < photos) {
            order.push_back(slot);
        } else {
            if (again >= photos)
                again = 0;
            order.push_back(again++);
        }
    }
    return order;
}

QString SwfAssembler::assemble(const QString& templateFile, const QStringList& photoPaths,
                               AssemblyProgress* progress) {
    const QString templateFilePath = templatePath(templateFile);
    // Checked after templatePath, so a bad template name still throws when no photos are given.
    if (photoPaths.isEmpty())
        return {};
    const int steps = int(photoPaths.size()) + 1;
    // Checked whole before anything is written: a template that does not fit is refused here.
    const EffectTemplate effect = EffectTemplate::load(templateFilePath, templateFile);

    WorkFolder work(m_programDir);
    // A work folder that is not empty after construction is only warned about; the build goes on.
    if (!work.empty() && progress)
        progress->warned(tr("删除失败！"));

    data::Connection catalogue(QDir(m_programDir).filePath(data::ProgramFolder::EffectCatalogue));
    data::Command(catalogue, u"Delete from pic"_s).execute();

    // With no valid slot size no photo is fitted, and the slots then use whatever JPEGs the work
    // folder holds.
    if (effect.slotSize().isValid()) {
        for (int s = 0; s < photoPaths.size(); ++s) {
            work.write(QString::number(s) + u".jpg"_s,
                       PhotoFitting::fitFile(photoPaths[s], effect.slotSize()));
            if (progress)
                progress->advanced(s + 1, steps);
        }
    }

    // The slot photos come from the folder's JPEG names, not from photoPaths.
    const QStringList prepared = work.jpegNames();
    const int slotTotal = effect.slotCount();
    if (slotTotal > 0 && prepared.isEmpty())
        throw Error(tr("没有准备好的照片，无法生成效果图。"));
    const std::vector<int> order = slotPhotoOrder(slotTotal, int(prepared.size()));

    // Each prepared photo is read at most once; a null entry marks one not yet read, even when
    // several slots show it.
    std::vector<QByteArray> photoBytes(size_t(prepared.size()));
    std::vector<QByteArray> slotPhotos;
    {
        // All slot rows are added inside one transaction and committed only after the last one is
        // posted.
        data::Transaction transaction(catalogue);
        data::Query rows(catalogue, u"select * from pic"_s);
        rows.open();
        for (int slot = 0; slot < slotTotal; ++slot) {
            const int photo = order[size_t(slot)];
            if (photoBytes[size_t(photo)].isNull())
                photoBytes[size_t(photo)] = work.read(prepared[photo]);
            slotPhotos.push_back(photoBytes[size_t(photo)]);
            rows.append();
            rows.setInteger(u"indexid"_s, slot);
            rows.setText(u"pic"_s, work.filePath(prepared[photo]));
            rows.post();
        }
        transaction.commit();
    }

    const QByteArray movie = effect.splice(slotPhotos);
    int error = 0;
    // open() reports its failure through `error`; writeFile is attempted only on an open
    // directory, and a non-zero code from either step throws.
    const platform::Directory program = platform::Directory::open(m_programDir, error);
    if (program.isOpen())
        error = program.writeFile(MovieFile, movie);
    if (error != 0)
        throw Error(tr("无法写入文件“%1”：%2")
                        .arg(QDir(m_programDir).filePath(MovieFile), platform::errorText(error)));
    if (progress)
        progress->advanced(steps, steps);
    return QDir(m_programDir).filePath(MovieFile);
}

} // namespace tarvolin::tools
