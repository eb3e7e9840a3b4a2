#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QVariant>
#include <vector>

namespace tarvolin::test {

// A template made the way the shipped ones are: an uncut uncompressed movie whose slots are
// DefineBitsJPEG2 tags with long headers, cut into pieces right after each slot's character id.
struct CraftedTemplate {
    QByteArray uncut;
    struct Row {
        QVariant a; // null after the closing piece
        qint64 b = 0;
        QString c;
        QByteArray d;
    };
    std::vector<Row> rows;
};

// A small JPEG of one colour.
QByteArray jpegOf(const QSize& size, const QColor& color);

// A movie of `slots` picture slots of `slotSize`, each holding a placeholder JPEG, cut into rows.
CraftedTemplate craftTemplate(int slotTotal, const QSize& slotSize);

// Writes the rows as the template database `filePath`.
void writeTemplateDatabase(const QString& filePath, const std::vector<CraftedTemplate::Row>& rows);

// Adds a catalogue row (preview picture, template file name) to the program folder's catalogue.
void addCatalogueRow(const QString& programDir, const QByteArray& picture, const QString& templateFile);

// The slots of a movie, walked tag by tag from its header: each DefineBitsJPEG2 tag's length
// field and its image data. Fails the current test on a malformed movie.
struct MovieSlot {
    quint32 tagLength = 0;
    QByteArray data;
};
std::vector<MovieSlot> slotsOf(const QByteArray& movie);

} // namespace tarvolin::test
