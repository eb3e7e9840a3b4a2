#pragma once

#include "tools/EffectTemplatePassword.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSize>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace tarvolin::tools {

// One effect template: its movie cut into pieces, each piece but the last followed by a picture
// slot. Loading checks the whole layout against the pieces, so that splicing photos in can only
// write inside the movie it builds.
class EffectTemplate {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::tools::EffectTemplate)

public:
    // One row of the template table as stored.
    struct Row {
        QVariant slotPosition; // `a`: null when no slot follows the piece
        QVariant slotDataSize; // `b`
        QString slotSize;      // `c`: "WxH", read from the first row only
        QByteArray piece;      // `d`
    };

    struct Piece {
        QByteArray bytes;
        bool hasSlot = false;
        qint64 slotPosition = 0; // counted from 1: the first byte after the slot's length field
        qint64 slotDataSize = 0; // the image data the uncut movie held there
    };

    // Reads and checks the template database `filePath`; `name` is how messages call it. Throws
    // Error naming the template when it cannot be read or its layout does not fit its pieces.
    static EffectTemplate load(const QString& filePath, const QString& name);
    // Checks rows read elsewhere; throws as load() does.
    static EffectTemplate fromRows(const std::vector<Row>& rows, const QString& name);

    QString name() const { return m_name; }
    // The size every slot's picture must have; invalid when the template gives none.
    QSize slotSize() const { return m_slotSize; }
    const std::vector<Piece>& pieces() const { return m_pieces; }
    int slotCount() const;

    // The movie with `slotPhotos[k]` (JPEG bytes) in slot k: the pieces and photos one after the
    // other, each slot's tag length set to its photo's size + 2, the file length in the header.
    // Every position is checked against the movie before it is written. Throws Error.
    QByteArray splice(const std::vector<QByteArray>& slotPhotos) const;

    // "WxH" as the template stores it; nullopt when it is not two positive whole numbers.
    static std::optional<QSize> parseSlotSize(const QString& text);

private:
    [[noreturn]] void refuse(const QString& reason) const;

    QString m_name;
    QSize m_slotSize;
    std::vector<Piece> m_pieces;
};

} // namespace tarvolin::tools
