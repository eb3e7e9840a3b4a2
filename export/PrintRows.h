#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace tarvolin::data {
class Connection;
}

namespace tarvolin::exporting {

// One selection row that goes onto the order sheet, and the file of the folder it names.
struct PrintableRow {
    QString fname;   // the row's key as stored
    QString file;    // the folder's file it names (differs from fname in letter case at most)
    QVariant yongtu; // null when empty
    QVariant xiugai; // null when empty
};

// The print rows of the order sheet: the print database's pic table refilled from the chosen
// photos, each with a small JPEG of its photo for the sheet's picture cells. GUI-free.
class PrintRows {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::exporting::PrintRows)

public:
    static constexpr int LogoSide = 150;
    static constexpr int LogoQuality = 60;

    // Told after each written row: rows done so far, rows in all.
    using Progress = std::function<void(int done, int total)>;

    // The rows of the selection database's pic, in its order, whose key names a file of the
    // folder: exactly, or when no file has the key exactly, the one file whose name differs from
    // it in letter case alone. Rows of vanished files are skipped, never deleted.
    static std::vector<PrintableRow> collect(data::Connection& selection, const QStringList& folderFiles);

    // Empties the print database's pic table. Throws DatabaseError.
    static void empty(data::Connection& print);

    // Empties the print database and writes one row per printable row: fname, yongtu, xiugai and
    // logo. The pictures are made on a pool of worker threads; the database is written on the
    // calling thread, in the rows' order, all in one transaction. Throws DatabaseError.
    static void write(data::Connection& print, const QString& photoFolder,
                      const std::vector<PrintableRow>& rows, const Progress& progress = {});

    // The photo fitted into 150 by 150 (aspect kept, EXIF orientation applied) as a JPEG of
    // quality 60; a photo that cannot be read gives the placeholder picture. Thread-safe.
    static QByteArray logoOf(const QString& filePath);

    // What the sheet shows for a photo that cannot be read: a grey box saying so.
    static QImage placeholder();
};

} // namespace tarvolin::exporting
