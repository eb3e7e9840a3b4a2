#include "export/Exporter.h"

#include "export/FolderNames.h"
#include "export/PhotoCopy.h"
#include "export/PhotoFlusher.h"
#include "export/RequirementText.h"
#include "platform/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString reason(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message().c_str());
}

// A new folder, or the existing one emptied of its files (subfolders stay): the photos of an
// earlier export into the same folder must not mix with these. A file that cannot be deleted
// stays; copying over it reports the failure.
void makeEmptyFolder(const QString& path) {
    std::error_code error;
    if (!std::filesystem::is_directory(fsPath(path), error)) {
        if (!QDir().mkpath(path))
            throw Error(Exporter::tr("不能建立文件夹“%1”。").arg(QDir::toNativeSeparators(path)));
        return;
    }
    std::filesystem::directory_iterator entries(fsPath(path), error);
    if (error)
        throw Error(Exporter::tr("删除失败！请检查该文件夹是否打开或者有文件打开！"));
    for (const auto& entry : entries) {
        std::error_code ignored;
        if (entry.is_directory(ignored) || std::filesystem::remove(entry.path(), ignored))
            continue;
        // On a Windows share a read-only file refuses deletion until it is writable again.
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove(entry.path(), ignored);
    }
}

// An interrupted export leaves its temporary copies in the production folders of its export
// folder; the next export into the same target removes them. Recent ones may belong to another
// counter's export still running there.
void removeLeftoversOfEarlierExports(const QString& target) {
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-10 * 60);
    const QDir::Filters folders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks;
    for (const QFileInfo& exportFolder : QDir(target).entryInfoList(folders)) {
        if (!FolderNames::isExportFolder(exportFolder.fileName()))
            continue;
        for (const QFileInfo& production : QDir(exportFolder.filePath()).entryInfoList(folders))
            removeLeftoverCopies(production.filePath(), before);
    }
}

// Writes a requirement file; its failure is reported unless an earlier one is.
void writeKeepingFirstFailure(const QString& path, const QStringList& lines, QString& failure) {
    try {
        RequirementText::write(path, lines);
    } catch (const Error& error) {
        if (failure.isEmpty())
            failure = error.message();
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
    PhotoFlusher flusher;
    // Which photos of each group started are on the disk; a flusher thread sets each entry.
    std::vector<std::vector<char>> inPlace;
    inPlace.reserve(m_plan.groups.size());
    for (const ExportGroup& group : m_plan.groups) {
        if (flusher.hasFailed() || observer.stopRequested())
            break;
        try {
            makeEmptyFolder(QDir(m_exportFolder).filePath(group.folderName));
        } catch (const Error& error) {
            flusher.fail(error.message());
            break;
        }
        inPlace.emplace_back(group.rows.size(), 0);
        copyGroup(group, observer, flusher, inPlace.back().data());
    }
    // The flushes of one group go on while the next is copied; all of them end here.
    QString failure = flusher.waitAll();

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
        writeKeepingFirstFailure(
            QDir(m_exportFolder).filePath(group.folderName + u'/' + RequirementText::groupFileName(group)),
            groupLines, failure);
    }
    overallLines << RequirementText::closingLine(m_plan);
    writeKeepingFirstFailure(QDir(m_exportFolder).filePath(RequirementText::overallFileName()), overallLines,
                             failure);
    if (!failure.isEmpty())
        throw Error(failure);
}

void Exporter::copyGroup(const ExportGroup& group, ExportObserver& observer, PhotoFlusher& flusher,
                         char* inPlace) {
    const QDir folder(QDir(m_exportFolder).filePath(group.folderName));
    int number = 0;
    for (std::size_t i = 0; i < group.rows.size() && !flusher.hasFailed() && !observer.stopRequested(); ++i) {
        const ExportRow& row = group.rows[i];
        try {
            // A key is a bare file name; anything else must not reach outside the folders.
            if (row.photoKey.isEmpty() || row.photoKey.contains(u'/') || row.photoKey == u".."_s)
                throw Error(tr("选片记录里的照片名“%1”不是文件名。").arg(row.photoKey));
            const QString source = QDir(m_sourceFolder).filePath(row.photoKey);
            observer.photoStarted(group, row.photoKey, QFileInfo(source).size(), ++number);
            PendingPhoto photo = startPhotoCopy(
                source, folder.filePath(row.photoKey),
                [&observer](qint64 copied, qint64 size) { observer.bytesCopied(copied, size); });
            flusher.add(std::move(photo), [entry = inPlace + i] { *entry = 1; });
        } catch (const Error& error) {
            flusher.fail(error.message());
        } catch (const std::exception& error) {
            flusher.fail(QString::fromLocal8Bit(error.what()));
        }
    }
}

} // namespace tarvolin::exporting
