#include "browse/CustomerSession.h"

#include "data/BusyWrite.h"
#include "data/PicUndoCommand.h"
#include "data/Schema.h"
#include "data/SelectionDatabase.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUndoStack>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

CustomerSession::CustomerSession(const QString& templatePath, QObject* parent)
    : QObject(parent)
    , m_templatePath(templatePath)
    , m_store(m_selection)
    , m_undo(new QUndoStack(this)) {
    m_undo->setObjectName(u"undoStack"_s);
    m_foreignPoll.setInterval(ForeignChangePollMs);
    connect(&m_foreignPoll, &QTimer::timeout, this, [this] { pollWhenTheFolderAnswers(); });
    connect(&m_folderProbe, &platform::FolderProbe::answered, this, [this] {
        if (!m_foreignPoll.isActive())
            return;
        // An answer that waited behind other work of the window is asked once more: the share may
        // have gone meanwhile.
        if (m_folderProbe.answeredWithin(FreshPollAnswerMs))
            checkForeignChanges();
        else if (!m_probedAgain && m_folderProbe.start(m_folder))
            m_probedAgain = true;
    });
}

CustomerSession::~CustomerSession() = default;

void CustomerSession::clearCustomer() {
    m_foreignPoll.stop();
    // The steps belong to the database they were made on.
    m_undo->clear();
    m_selection.close();
    m_folder.clear();
    m_files.clear();
    m_gridOrder.clear();
    m_viewMode = ViewMode::All;
    m_marks.clear();
    m_keysToMatch = false;
    m_dataVersion = -1;
}

CustomerSession::LoadResult CustomerSession::load(const QString& folder, bool shuffle) {
    // Closing the database on a share that stopped answering would hold the window.
    if (isOpen() && !folderAnswers(FolderAnswerWaitMs))
        m_selection.abandon();
    clearCustomer();
    // Whatever happens below, the views drop the previous customer's marks now.
    emit marksChanged();

    const QString clean = QDir::cleanPath(folder);
    // The listing and the database would hold the window on a share that does not answer.
    m_folderProbe.forget();
    if (!m_folderProbe.waitForAnswer(clean, LoadAnswerWaitMs))
        throw Error(tr("文件夹“%1”所在的电脑没有响应，现在打不开。请检查网络连接后再试。")
                        .arg(QDir::toNativeSeparators(clean)));
    LoadResult result;
    result.customer = FolderListing::splitFolderName(QFileInfo(clean).fileName());
    QStringList files = FolderListing::photoNames(clean);
    result.photoCount = int(files.size());
    // Kept without photos too, so the full view can list it again once photos are copied in.
    m_folder = clean;
    if (files.isEmpty())
        return result;

    try {
        result.notices = data::SelectionDatabase::open(m_selection, clean, m_templatePath).notices;
        m_files = std::move(files);
        m_gridOrder = shuffle ? FolderListing::shuffled(m_files) : m_files;
        matchKeysToFiles();
        // The version first: a commit between the two reads then shows at the next poll.
        m_dataVersion = m_store.externalChangeCounter();
        refreshMarks();
    } catch (...) {
        clearCustomer();
        emit marksChanged();
        throw;
    }
    m_foreignPoll.start();
    return result;
}

void CustomerSession::relist(bool shuffle) {
    listFolderNow();
    m_gridOrder = shuffle ? FolderListing::shuffled(m_files) : m_files;
    m_viewMode = ViewMode::All;
}

void CustomerSession::matchKeysToFiles() {
    try {
        m_store.matchKeysToFiles(m_files);
        m_keysToMatch = false;
    } catch (const std::exception&) {
        // A database that takes no writes (a read-only share) takes no choices either; its photos
        // are shown as they are, and the choices whose key differs from the file in case unmarked.
    }
}

const QStringList& CustomerSession::listFolderNow() {
    m_files = FolderListing::photoNames(m_folder);
    if (isOpen()) {
        matchKeysToFiles();
        refreshMarks();
    }
    return m_files;
}

CustomerSession::ViewResult CustomerSession::showView(ViewMode mode, bool shuffle) {
    if (mode == ViewMode::All && !isOpen() && !m_folder.isEmpty()) {
        const LoadResult result = load(m_folder, shuffle);
        return {result.photoCount > 0, result.photoCount};
    }
    if (!isOpen())
        return {};
    if (mode == ViewMode::All) {
        // Listed again, so photos copied in since show up; the customer stays the same.
        m_gridOrder.clear();
        relist(shuffle);
        return {!m_files.isEmpty(), int(m_files.size())};
    }

    if (m_files.isEmpty())
        return {};
    if (m_keysToMatch)
        matchKeysToFiles();
    m_gridOrder.clear();
    const QStringList chosen = m_store.chosenKeys();
    QStringList names;
    int label = 0;
    if (mode == ViewMode::Unchosen) {
        const QSet<QString> chosenSet(chosen.cbegin(), chosen.cend());
        for (const QString& file : std::as_const(m_files)) {
            if (!chosenSet.contains(file))
                names << file;
        }
        label = int(names.size());
    } else {
        const QSet<QString> present(m_files.cbegin(), m_files.cend());
        for (const QString& key : chosen) {
            if (present.contains(key))
                names << key;
        }
        label = int(chosen.size());
    }
    if (names.isEmpty())
        return {false, mode == ViewMode::Chosen ? std::optional<int>(label) : std::nullopt};
    m_gridOrder = shuffle ? FolderListing::shuffled(names) : names;
    m_viewMode = mode;
    return {true, label};
}

QString CustomerSession::filePath(const QString& photoKey) const {
    return m_folder + u'/' + photoKey;
}

data::PhotoMark CustomerSession::markOf(const QString& photoKey) const {
    const auto it = m_marks.constFind(photoKey);
    if (it == m_marks.constEnd())
        return {data::PhotoMark::State::NotChosen, photoKey};
    if (it->state == data::PhotoMark::State::WithRequirements)
        return *it;
    return {it->state, photoKey};
}

bool CustomerSession::isChosen(const QString& photoKey) const {
    return m_marks.contains(photoKey);
}

QString CustomerSession::requirementToolTip(const QString& categories, const QString& photoKey) {
    return tr("制作内容：") + categories + u"\r\n"_s + QString(30, u'-') + u"\r\n"_s + tr("文件名：") +
           photoKey;
}

QString CustomerSession::toolTipOf(const QString& photoKey) const {
    const data::PhotoMark mark = markOf(photoKey);
    if (mark.state != data::PhotoMark::State::WithRequirements)
        return {};
    return requirementToolTip(mark.caption, photoKey);
}

void CustomerSession::refreshMarks() {
    if (!isOpen()) {
        if (!m_marks.isEmpty()) {
            m_marks.clear();
            emit marksChanged();
        }
        return;
    }
    ++m_markReads;
    const QHash<QString, data::PhotoMark> stored = m_store.allMarks();
    // By file: a key that only another counter's letter case keeps from its one file marks that
    // file, and is given the file's name at our next write.
    const QSet<QString> files(m_files.cbegin(), m_files.cend());
    QHash<QString, QStringList> filesByFolded;
    QHash<QString, data::PhotoMark> marks;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (files.contains(it.key())) {
            marks.insert(it.key(), *it);
            continue;
        }
        if (filesByFolded.isEmpty()) {
            for (const QString& file : std::as_const(m_files))
                filesByFolded[data::SelectionStore::foldedKey(file)] << file;
        }
        const QStringList candidates = filesByFolded.value(data::SelectionStore::foldedKey(it.key()));
        if (candidates.size() == 1 && !stored.contains(candidates.first())) {
            marks.insert(candidates.first(), *it);
            m_keysToMatch = true;
        } else {
            marks.insert(it.key(), *it); // a file gone, or not listed yet
        }
    }
    if (marks == m_marks)
        return;
    m_marks = std::move(marks);
    emit marksChanged();
}

bool CustomerSession::checkForeignChanges() {
    if (!isOpen())
        return false;
    try {
        const data::ShortBusyWait shortWait(m_selection, PollBusyWaitMs);
        ++m_versionChecks;
        const qint64 version = m_store.externalChangeCounter();
        const bool changed = version != m_dataVersion;
        if (changed)
            refreshMarks();
        // Only now: a refresh that failed is tried again at the next poll.
        m_dataVersion = version;
        m_foreignPoll.setInterval(ForeignChangePollMs);
        return changed;
    } catch (const std::exception&) {
        // Another counter holds the file, or the share is away for a moment.
        m_foreignPoll.setInterval(std::min(m_foreignPoll.interval() * 2, LongestPollMs));
        return false;
    }
}

void CustomerSession::refreshAfterWrite() {
    try {
        refreshMarks();
    } catch (const std::exception&) {
        // The change is in; its marks show at the next poll.
        m_dataVersion = -1;
    }
}

void CustomerSession::pollWhenTheFolderAnswers() {
    // The poll runs when the probe comes back; a probe still out means the share does not answer:
    // polled less often until it does.
    m_probedAgain = false;
    if (isOpen() && !m_folderProbe.start(m_folder))
        m_foreignPoll.setInterval(std::min(m_foreignPoll.interval() * 2, LongestPollMs));
}

bool CustomerSession::folderAnswers(int ms) {
    return !isOpen() || m_folderProbe.answeredWithin(FreshAnswerMs) ||
           m_folderProbe.waitForAnswer(m_folder, ms);
}

void CustomerSession::requireFolderAnswers() {
    if (!folderAnswers(FolderAnswerWaitMs))
        throw Error(tr("客户照片文件夹所在的电脑没有响应，现在不能读写选片记录。请检查网络连接后再试。"));
}

void CustomerSession::requireWritable() {
    if (!isOpen())
        throw Error(
            tr("还没有打开客户的照片文件夹，选片记录无处保存。请先在左边的文件夹中单击客户的文件夹。"));
    requireFolderAnswers();
}

void CustomerSession::applyChange(const QStringList& photoKeys, const QString& text,
                                  const std::function<void()>& change) {
    requireWritable();
    data::BusyWrite::run(
        m_selection,
        [&] {
            if (m_keysToMatch)
                matchKeysToFiles();
            data::PicUndoCommand::apply(
                *m_undo, m_store, photoKeys, text, change, [this] { refreshAfterWrite(); },
                [this](const QString& message) { m_conflict = message; });
        },
        m_writeWaiting);
}

void CustomerSession::write(const std::function<void()>& write) {
    requireWritable();
    data::BusyWrite::run(m_selection, write, m_writeWaiting);
}

void CustomerSession::step(bool undoing) {
    requireFolderAnswers();
    m_conflict.clear();
    // A step that fails leaves the stack where it was, so it can be tried again.
    data::BusyWrite::run(
        m_selection, [&] { undoing ? m_undo->undo() : m_undo->redo(); }, m_writeWaiting);
    if (!m_conflict.isEmpty())
        throw Error(std::exchange(m_conflict, QString()));
}

void CustomerSession::undo() {
    step(true);
}

void CustomerSession::redo() {
    step(false);
}

QList<CustomerSession::Refusal> CustomerSession::choose(const QStringList& photoKeys) {
    const int width =
        data::Schema::textWidth(data::Schema::selection(), u"pic"_s, u"fname"_s).value_or(int(INT_MAX));
    QList<Refusal> refused;
    QStringList keys;
    for (const QString& key : photoKeys) {
        if (key.size() > width)
            refused.append(
                {key,
                 tr("文件名超过 %1 个字符，无法记入选片记录。请把文件改成短一些的名字再选。").arg(width)});
        else
            keys << key;
    }
    if (!keys.isEmpty())
        applyChange(keys, tr("选中该片"), [this, &keys] {
            for (const QString& key : std::as_const(keys))
                m_store.choose(key);
        });
    return refused;
}

void CustomerSession::drop(const QStringList& photoKeys) {
    if (photoKeys.isEmpty())
        return;
    applyChange(photoKeys, tr("不要该片"), [this, &photoKeys] {
        for (const QString& key : photoKeys)
            m_store.drop(key);
    });
}

} // namespace tarvolin::browse
