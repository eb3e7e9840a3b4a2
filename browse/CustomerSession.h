#pragma once

#include "browse/FolderListing.h"
#include "data/Connection.h"
#include "data/SelectionStore.h"
#include "platform/FolderProbe.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

class QUndoStack;

namespace tarvolin::browse {

// Which photos the grid shows.
enum class ViewMode { All = 0, Unchosen = 1, Chosen = 2 };

// The customer the counter works on: the photo folder, its files and their order in the grid,
// the view, the folder's selection database with its undo stack, and a cache of every photo's
// mark. Every change to the choices goes through here as one undo step, whoever makes it, and
// the marks are read again once per change: after our own write, or when another counter's
// commit shows in the database's data version. Painting and scrolling read only the cache.
class CustomerSession : public QObject {
    Q_OBJECT
public:
    // Another counter's change shows within a second.
    static constexpr int ForeignChangePollMs = 500;
    // A poll waits this long at most for a file another counter holds, then tries again later,
    // less often while the file stays busy.
    static constexpr int PollBusyWaitMs = 20;
    static constexpr int LongestPollMs = 4000;
    // How long a change or a read that the user asked for waits for a folder's server to answer,
    // and for how long an answer counts as fresh (the poll probes every half second).
    static constexpr int FolderAnswerWaitMs = 1000;
    static constexpr int FreshAnswerMs = 1000;
    // The poll's own read follows the probe's answer closely, so that the share has little time to
    // go in between.
    static constexpr int FreshPollAnswerMs = 50;
    // How long loading a folder waits for its server to answer before it says it does not.
    static constexpr int LoadAnswerWaitMs = 3000;

    explicit CustomerSession(const QString& templatePath, QObject* parent = nullptr);
    ~CustomerSession() override;

    struct LoadResult {
        int photoCount = 0;
        CustomerName customer;
        QStringList notices; // what had to be repaired in the folder's selection database
    };

    // Makes `folder` the current customer: the previous customer's database, undo steps and marks
    // go first, whatever happens next. A folder with photos gets its selection database opened
    // (or created) and its photos put in grid order, shuffled when asked. Throws Error; after a
    // failure no customer is loaded.
    LoadResult load(const QString& folder, bool shuffle);

    struct ViewResult {
        bool shown = false;            // the view has photos; the mode is now the view's
        std::optional<int> labelCount; // the count to show, when the label changes
    };

    // Puts the view of the given mode into grid order: all photos (the folder listed again, the
    // customer and undo steps kept), the unchosen ones, or the chosen ones whose files are in the
    // folder. An empty view leaves the grid order empty and the view mode as it was. The chosen
    // view counts every chosen name, also those whose files have gone.
    ViewResult showView(ViewMode mode, bool shuffle);

    // Lists the folder again, now (another counter may have copied photos in since the load), and
    // gives the choices whose key differs from their file's name only in letter case that file's
    // name. The grid order stays; the files are returned.
    const QStringList& listFolderNow();

    QString folder() const { return m_folder; }
    QString filePath(const QString& photoKey) const;
    // The folder's photos sorted by name.
    const QStringList& files() const { return m_files; }
    // The photos in grid order.
    const QStringList& gridOrder() const { return m_gridOrder; }
    // Another order of the same photos (the grid may be given one by its views).
    void setGridOrder(const QStringList& keys) { m_gridOrder = keys; }
    ViewMode viewMode() const { return m_viewMode; }
    bool hasPhotos() const { return !m_files.isEmpty(); }
    bool isOpen() const { return m_selection.isOpen(); }

    data::Connection& selection() { return m_selection; }
    data::SelectionStore& store() { return m_store; }
    QUndoStack* undoStack() const { return m_undo; }

    // Marks from the cache; a photo without rows is not chosen and captioned with its key.
    data::PhotoMark markOf(const QString& photoKey) const;
    bool isChosen(const QString& photoKey) const;
    // "制作内容：…" for a photo with requirements, else empty.
    QString toolTipOf(const QString& photoKey) const;
    static QString requirementToolTip(const QString& categories, const QString& photoKey);

    // Reads every mark again (one statement) and tells the views when any differs.
    void refreshMarks();
    // One data-version query; refreshes the marks when another connection has committed since.
    // Returns whether it did. A database that is busy or cannot be reached is tried again later,
    // without waiting for it.
    bool checkForeignChanges();
    // Statements this session has run to read marks and data versions, for measuring that painting
    // and scrolling cost none.
    qint64 markReads() const { return m_markReads; }
    qint64 versionChecks() const { return m_versionChecks; }
    // Asked before each poll whether the folder's file server still answers: a poll that reached a
    // share that stopped answering would hold the window for ever.
    platform::FolderProbe& folderProbe() { return m_folderProbe; }
    // Whether the server of the customer's folder answers within `ms`; true without a customer.
    bool folderAnswers(int ms);
    // Throws Error when the server of the customer's folder does not answer (a share that stopped
    // answering): a database call there would hold the window until it does.
    void requireFolderAnswers();
    // Throws Error without a customer's folder, or when its server does not answer.
    void requireWritable();

    // Told when a write has waited a second for a file another counter holds, and when that wait
    // ends: the window shows a wait cursor and says why meanwhile.
    void setWriteWaiting(std::function<void(bool waiting)> waiting) { m_writeWaiting = std::move(waiting); }

    // Runs `change` on the selection database in one transaction as one undo step over the rows of
    // `photoKeys`, then refreshes the marks. An error leaves the rows and the stack as they were.
    // While another counter holds the file the change is tried again, with the window's events
    // running, for a while; then it fails with a message that says so. `change` may run more than
    // once, each time in a new transaction.
    void applyChange(const QStringList& photoKeys, const QString& text, const std::function<void()>& change);
    // A write to the selection file that is no undo step (a comment, the overall remark), waiting
    // for another counter as applyChange does. `write` may run more than once.
    void write(const std::function<void()>& write);
    // Undo and redo of the last step. A step whose photos another counter changed since is refused,
    // leaves the stack, and throws Error with a message that says so.
    void undo();
    void redo();

    struct Refusal {
        QString photoKey;
        QString reason;
    };
    // Writes a selection row for each photo without rows, in the order given, as one step. A key
    // that cannot be stored (too long for the fname column) is refused and named; the others are
    // still chosen.
    QList<Refusal> choose(const QStringList& photoKeys);
    // Deletes every row of each photo, requirements included, as one step.
    void drop(const QStringList& photoKeys);

signals:
    // The marks of some photos changed (own write, undo, redo, another counter or another customer).
    void marksChanged();

private:
    void clearCustomer();
    void relist(bool shuffle);
    void matchKeysToFiles();
    void refreshAfterWrite();
    void step(bool undoing);
    void pollWhenTheFolderAnswers();

    QString m_templatePath;
    data::Connection m_selection;
    data::SelectionStore m_store;
    QUndoStack* m_undo;
    QString m_folder;
    QStringList m_files;
    QStringList m_gridOrder;
    ViewMode m_viewMode = ViewMode::All;
    QHash<QString, data::PhotoMark> m_marks; // by file name
    bool m_keysToMatch = false;              // a stored key differs from its file in case only
    qint64 m_dataVersion = -1;
    QString m_conflict; // of the step just undone or redone
    qint64 m_markReads = 0;
    qint64 m_versionChecks = 0;
    QTimer m_foreignPoll;
    std::function<void(bool)> m_writeWaiting;
    platform::FolderProbe m_folderProbe;
    bool m_probedAgain = false; // in this poll
};

} // namespace tarvolin::browse
