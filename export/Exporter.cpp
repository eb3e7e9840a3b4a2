#include "export/Exporter.h"

#include "export/FolderNames.h"
#include "export/PhotoCopy.h"
#include "export/PhotoFlusher.h"
#include "export/RequirementText.h"
#include "platform/Directory.h"
#include "platform/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

using platform::Directory;

namespace {

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString reason(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message().c_str());
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString exportFolderIsALink(const QString& path) {
    return Exporter::tr("倒出文件夹“%1”是指向别处的链接，不能往里面倒出照片。").arg(shown(path));
}

// The export folder, opened without following a link in its place: the target may be a shared
// folder that others can write in, and everything below is made relative to this handle.
Directory openExportFolder(const QString& path) {
    const QFileInfo info(path);
    int error = 0;
    const Directory target = Directory::open(info.absolutePath(), error);
    Directory folder = target.isOpen() ? target.folder(info.fileName(), true, error) : Directory();
    if (error == ELOOP)
        throw Error(exportFolderIsALink(path));
    if (!folder.isOpen())
        throw Error(
            Exporter::tr("不能在这里建立倒出文件夹“%1”：%2").arg(shown(path), platform::errorText(error)));
    return folder;
}

// The group's production folder: a new one, or the existing one emptied of its files (subfolders
// stay), so that the photos of an earlier export into the same folder do not mix with these. A
// link in its place is refused, and a link inside is removed itself, never what it leads to. A
// file that cannot be deleted stays; copying over it reports the failure.
Directory emptyProductionFolder(const Directory& exportFolder, const QString& name) {
    const QString path = exportFolder.pathOf(name);
    int error = 0;
    Directory folder = exportFolder.folder(name, true, error);
    if (error == ELOOP)
        throw Error(
            Exporter::tr("制作文件夹“%1”是指向别处的链接，这一组照片没有倒出。请删除这个链接后再倒出一次。")
                .arg(shown(path)));
    if (!folder.isOpen())
        throw Error(Exporter::tr("不能建立文件夹“%1”：%2").arg(shown(path), platform::errorText(error)));
    std::vector<Directory::Entry> entries;
    if (!folder.entries(entries, error))
        throw Error(Exporter::tr("删除失败！请检查该文件夹是否打开或者有文件打开！") +
                    u"\n“%1”：%2"_s.arg(shown(path), platform::errorText(error)));
    for (const Directory::Entry& entry : entries) {
        if (entry.type != Directory::Type::Folder)
            folder.removeFile(entry);
    }
    return folder;
}

// An interrupted export leaves its temporary copies in the production folders of its export
// folder; the next export into the same target removes them. Recent ones may belong to another
// counter's export still running there. Links are not followed.
void removeLeftoversOfEarlierExports(const QString& targetPath) {
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-10 * 60);
    int error = 0;
    const Directory target = Directory::open(targetPath, error);
    std::vector<Directory::Entry> exportFolders;
    if (!target.isOpen() || !target.entries(exportFolders, error))
        return;
    for (const Directory::Entry& exportEntry : exportFolders) {
        if (exportEntry.type != Directory::Type::Folder || !FolderNames::isExportFolder(exportEntry.name))
            continue;
        const Directory exportFolder = target.folder(exportEntry.name, false, error);
        std::vector<Directory::Entry> productions;
        if (!exportFolder.isOpen() || !exportFolder.entries(productions, error))
            continue;
        for (const Directory::Entry& production : productions) {
            if (production.type != Directory::Type::Folder)
                continue;
            if (const Directory folder = exportFolder.folder(production.name, false, error); folder.isOpen())
                removeLeftoverCopies(folder, before);
        }
    }
}

// Writes a requirement file; a failure is added to the ones reported at the end.
void writeRequirementFile(const Directory& folder, const QString& name, const QStringList& lines,
                          QStringList& failures) {
    try {
        RequirementText::write(folder, name, lines);
    } catch (const Error& error) {
        failures << error.message();
    }
}

} // namespace

Exporter::Exporter(ExportPlan plan, QString sourceFolder, QString exportFolder)
    : m_plan(std::move(plan))
    , m_sourceFolder(std::move(sourceFolder))
    , m_exportFolder(std::move(exportFolder)) {}

void Exporter::prepare() const {
    const QString shown = QDir::toNativeSeparators(m_exportFolder);
    // The name carries the customer's name; the system would only say "File name too long".
    if (!FolderNames::fits(QFileInfo(m_exportFolder).fileName()))
        throw Error(tr("客户姓名太长，不能用作倒出文件夹“%1”的名称。请把客户姓名改短后再试。")
                        .arg(QFileInfo(m_exportFolder).fileName()));
    if (QFileInfo(m_exportFolder).isSymLink())
        throw Error(exportFolderIsALink(m_exportFolder));
    std::error_code error;
    std::filesystem::create_directories(fsPath(m_exportFolder), error);
    if (error)
        throw Error(tr("不能在这里建立倒出文件夹“%1”：%2").arg(shown, reason(error)));
    // A folder can exist and still refuse files (a read-only share, a write-protected stick).
    QTemporaryFile probe(m_exportFolder + u"/.tarvolin-XXXXXX"_s);
    if (!probe.open())
        throw Error(tr("不能在倒出文件夹“%1”里写入文件：%2").arg(shown, probe.errorString()));
}

void Exporter::run(ExportObserver& observer) {
    m_photosCopied = 0;
    removeLeftoversOfEarlierExports(QFileInfo(m_exportFolder).absolutePath());
    const Directory exportFolder = openExportFolder(m_exportFolder);
    PhotoFlusher flusher;
    // Which photos of each group started are on the disk; a flusher thread sets each entry.
    std::vector<std::vector<char>> inPlace;
    inPlace.reserve(m_plan.groups.size());
    // Each group's production folder; not open where the group could not have one.
    std::vector<Directory> folders;
    folders.reserve(m_plan.groups.size());
    QStringList failures;
    for (const ExportGroup& group : m_plan.groups) {
        if (flusher.hasFailed() || observer.stopRequested())
            break;
        inPlace.emplace_back(group.rows.size(), 0);
        try {
            folders.push_back(emptyProductionFolder(exportFolder, group.folderName));
        } catch (const Error& error) {
            // Said at the end; the other groups still go out.
            failures << error.message();
            folders.emplace_back();
            continue;
        }
        copyGroup(group, folders.back(), observer, flusher, inPlace.back().data());
    }
    // The flushes of one group go on while the next is copied; all of them end here.
    if (const QString failure = flusher.waitAll(); !failure.isEmpty())
        failures << failure;

    // The requirement lines of the photos exported, in export order.
    QStringList overallLines = RequirementText::overallHeader(m_plan);
    for (std::size_t g = 0; g < inPlace.size(); ++g) {
        const ExportGroup& group = m_plan.groups[g];
        QStringList groupLines = RequirementText::groupHeader(m_plan);
        for (std::size_t i = 0; i < group.rows.size(); ++i) {
            if (!inPlace[g][i])
                continue;
            ++m_photosCopied;
            const QStringList lines = RequirementText::rowLines(group.rows[i]);
            overallLines << lines;
            groupLines << lines;
        }
        if (folders[g].isOpen())
            writeRequirementFile(folders[g], RequirementText::groupFileName(group), groupLines, failures);
    }
    overallLines << RequirementText::closingLine(m_plan);
    writeRequirementFile(exportFolder, RequirementText::overallFileName(), overallLines, failures);
    if (!failures.isEmpty())
        throw Error(failures.join(u'\n'));
}

void Exporter::copyGroup(const ExportGroup& group, const Directory& folder, ExportObserver& observer,
                         PhotoFlusher& flusher, char* inPlace) {
    int number = 0;
    for (std::size_t i = 0; i < group.rows.size() && !flusher.hasFailed() && !observer.stopRequested(); ++i) {
        const ExportRow& row = group.rows[i];
        try {
            // A key is a bare file name; anything else must not reach outside the folders.
            if (row.photoKey.isEmpty() || row.photoKey.contains(u'/') || row.photoKey == u".."_s)
                throw Error(tr("选片记录里的照片名“%1”不是文件名。").arg(row.photoKey));
            const QString source = QDir(m_sourceFolder).filePath(row.photoKey);
            observer.photoStarted(group, row.photoKey, QFileInfo(source).size(), ++number);
            PendingPhoto photo =
                startPhotoCopy(source, folder, row.photoKey, [&observer](qint64 copied, qint64 size) {
                    observer.bytesCopied(copied, size);
                });
            flusher.add(std::move(photo), [entry = inPlace + i] { *entry = 1; });
        } catch (const Error& error) {
            flusher.fail(error.message());
        } catch (const std::exception& error) {
            flusher.fail(QString::fromLocal8Bit(error.what()));
        }
    }
}

} // namespace tarvolin::exporting
