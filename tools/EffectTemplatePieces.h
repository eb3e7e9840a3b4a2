#pragma once

#include "tools/EffectDesignKit.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace tarvolin::tools {

// One row of a template database's table a2.
struct EffectTemplateRow {
    QByteArray d;            // this piece of the movie
    std::optional<qint64> a; // when a slot follows: 1-based position of the byte after its length field
    qint64 b = 0;            // the slot's picture size in the uncut movie
    QString c;               // "WxH" of the slot pictures
};

// Cuts a template movie at its picture slots: each piece ends where a slot's JPEG data begins and
// the next starts where it ends, so that the pieces with the pictures between them give back the
// movie byte for byte.
class EffectTemplatePieces {
public:
    static std::vector<EffectTemplateRow> cut(const EffectTemplateMovie& movie);

    // Piece 1, picture 1, piece 2, picture 2, ..., the closing piece.
    static QByteArray join(const std::vector<EffectTemplateRow>& rows,
                           const std::vector<QByteArray>& pictures);
};

} // namespace tarvolin::tools
