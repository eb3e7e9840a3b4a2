#pragma once

#include "export/ExportPlan.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

namespace tarvolin::platform {
class Directory;
}

namespace tarvolin::exporting {

class PhotoFlusher;

// What the export tells the window while it runs (from the thread it runs on).
class ExportObserver {
public:
    virtual ~ExportObserver() = default;
    // Before each photo: its group, its key, its size and its number within the group from 1.
    virtual void photoStarted(const ExportGroup& group, const QString& photoKey, qint64 size, int number) = 0;
    virtual void bytesCopied(qint64 copied, qint64 size) = 0;
    // Asked before each photo and each group: true ends the export there, as if the photos left had
    // not been chosen.
    virtual bool stopRequested() { return false; }
};

// Writes one export: the export folder, one production folder per group with the group's photos
// and its requirement file, and the overall requirement file. Needs no database and no display,
// so it can run on a worker thread.
class Exporter {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::exporting::Exporter)

public:
    Exporter(ExportPlan plan, QString sourceFolder, QString exportFolder);

    // Makes the export folder when it is missing and checks that files can be written in it.
    // Throws Error saying what failed; nothing else is written.
    void prepare() const;

    // Copies group by group. Our temporary copies that an interrupted export left in the target's
    // export folders go first. An existing production folder is emptied of files first. Folders
    // and files are made inside the export folder without following links, so nothing outside it
    // is ever removed or written. A photo counts as exported once it is on the disk under its
    // name. A group whose folder cannot be had is skipped and the others go on; on the first
    // failure of a photo the export stops there. Either way the requirement files still get what
    // was exported (the overall file its closing line), and the failures are thrown together as
    // Error. A stop the observer asks for ends it the same way after the photo being copied,
    // without an error.
    void run(ExportObserver& observer);

    const ExportPlan& plan() const { return m_plan; }
    QString exportFolder() const { return m_exportFolder; }
    int photosCopied() const { return m_photosCopied; }

private:
    void copyGroup(const ExportGroup& group, const platform::Directory& folder, ExportObserver& observer,
                   PhotoFlusher& flusher, char* inPlace);

    ExportPlan m_plan;
    QString m_sourceFolder;
    QString m_exportFolder;
    int m_photosCopied = 0;
};

} // namespace tarvolin::exporting
