/*
 * Shows the files of one folder as a flat Qt list, with rows in the grid order given to setPhotos
 * and a hash from key back to row for reverse lookups. Paths and keys come straight from the
 * stored folder and key list. The mark roles (caption, colour, weight, tooltip) are not stored;
 * data() asks the attached session each time. So the model only has to announce a change when the
 * session's marksChanged arrives. Drags export the chosen keys under a private MIME type and the
 * same files as local URLs.
 */
#include "browse/PhotoListModel.h"

#include "browse/CustomerSession.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

PhotoListModel::PhotoListModel(QObject* parent)
    : QAbstractListModel(parent) {}

// Attaching the same session again does nothing. Otherwise every connection from the old session
// to this model is cut, so its mark signals stop reaching the model.
void PhotoListModel::setSession(CustomerSession* session) {
    if (m_session == session)
        return;
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session) {
        connect(m_session, &CustomerSession::marksChanged, this, &PhotoListModel::marksChanged);
        // Clears the pointer when the session dies, so data() falls back to unchosen marks instead
        // of reading a destroyed object.
        connect(m_session, &QObject::destroyed, this, [this] { m_session = nullptr; });
    }
    // Announced even when the session becomes null, so views repaint with the new marks or with
    // none.
    marksChanged();
}

void PhotoListModel::setPhotos(const QString& folder, const QStringList& keysInGridOrder) {
    beginResetModel();
    m_folder = folder;
    m_keys = keysInGridOrder;
    // The key list and the hash are rebuilt inside the reset, so no view sees them out of step. If
    // a key appears twice, the later row wins in the hash, because insert replaces.
    m_rowByKey.clear();
    m_rowByKey.reserve(m_keys.size());
    for (int row = 0; row < m_keys.size(); ++row)
        m_rowByKey.insert(m_keys[row], row);
    endResetModel();
}

void PhotoListModel::clear() {
    // Keeps the folder, so rowOfFilePath still compares against it. Every row lookup misses
    // because no keys are left.
    setPhotos(m_folder, {});
}

QString PhotoListModel::filePathAt(int row) const {
    if (row < 0 || row >= m_keys.size())
        return {};
    // For example, folder "/photos" and key "a.jpg" give "/photos/a.jpg". A row out of range gives
    // an empty string.
    return m_folder + u'/' + m_keys[row];
}

int PhotoListModel::rowOfKey(const QString& key) const {
    return m_rowByKey.value(key, -1);
}

int PhotoListModel::rowOfFilePath(const QString& filePath) const {
    const QFileInfo info(filePath);
    // Both sides are cleaned, so "/photos/" and "/photos" match. A file of another folder gets -1
    // even when its name is one of the keys.
    if (QDir::cleanPath(info.path()) != QDir::cleanPath(m_folder))
        return -1;
    return rowOfKey(info.fileName());
}

void PhotoListModel::marksChanged() {
    // An empty model emits nothing, since index(-1) would be invalid.
    if (!m_keys.isEmpty())
        emit dataChanged(
            index(0), index(int(m_keys.size()) - 1),
            {Qt::DisplayRole, Qt::ForegroundRole, MarkStateRole, CaptionBoldRole, RequirementToolTipRole});
}

int PhotoListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_keys.size());
}

QVariant PhotoListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_keys.size())
        return {};
    const QString& key = m_keys[index.row()];
    switch (role) {
    // The key and path roles are answered before the mark lookup, so they never touch the session.
    case PhotoKeyRole:
        return key;
    case FilePathRole:
        return filePathAt(index.row());
    default:
        break;
    }
    const data::PhotoMark mark =
        m_session ? m_session->markOf(key) : data::PhotoMark{data::PhotoMark::State::NotChosen, key};
    switch (role) {
    case Qt::DisplayRole:
        return mark.caption;
    case MarkStateRole:
        return int(mark.state);
    case CaptionBoldRole:
        return mark.state == data::PhotoMark::State::Chosen;
    case Qt::ForegroundRole:
        // Not chosen is black, chosen is red, with requirements is blue.
        switch (mark.state) {
        case data::PhotoMark::State::NotChosen:
            return QColor(0, 0, 0);
        case data::PhotoMark::State::Chosen:
            return QColor(0xff, 0, 0);
        case data::PhotoMark::State::WithRequirements:
            return QColor(0, 0, 0xff);
        }
        return {};
    case RequirementToolTipRole:
        // Only photos with requirements get a tooltip; every other state gets an empty text.
        return mark.state == data::PhotoMark::State::WithRequirements
                   ? CustomerSession::requirementToolTip(mark.caption, key)
                   : QString();
    default:
        return {};
    }
}

Qt::ItemFlags PhotoListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList PhotoListModel::mimeTypes() const {
    return {PhotoKeysMimeType, u"text/uri-list"_s};
}

QMimeData* PhotoListModel::mimeData(const QModelIndexList& indexes) const {
    QList<int> rows;
    // A row met again is skipped, so each photo is exported once, in the order of its first index.
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && !rows.contains(index.row()))
            rows << index.row();
    }
    QStringList keys;
    QList<QUrl> urls;
    for (int row : std::as_const(rows)) {
        keys << m_keys[row];
        urls << QUrl::fromLocalFile(filePathAt(row));
    }
    auto* mime = new QMimeData;
    // One key per line, UTF-8 encoded; the URL list names the same rows in the same order.
    mime->setData(PhotoKeysMimeType, keys.join(u'\n').toUtf8());
    mime->setUrls(urls);
    return mime;
}

Qt::DropActions PhotoListModel::supportedDragActions() const {
    // Copy only: a drag out of the grid never offers to move the files.
    return Qt::CopyAction;
}

} // namespace tarvolin::browse
