/*
 * Splits a template movie into database rows at its picture slots and joins them back. cut walks
 * the slots in order and checks each one against the movie. It emits the bytes before each slot
 * with the slot's position and size, then a closing row. join appends each piece and, after every
 * row that has a slot, the next picture given.
 */
#include "tools/EffectTemplatePieces.h"

#include <QtEndian>
#include <stdexcept>

namespace tarvolin::tools {

std::vector<EffectTemplateRow> EffectTemplatePieces::cut(const EffectTemplateMovie& movie) {
    if (movie.pictureSlots.size() != movie.placeholders.size())
        throw std::logic_error("every slot needs its placeholder picture");
    const QString size = QStringLiteral("%1x%2").arg(movie.slotSize.width()).arg(movie.slotSize.height());
    std::vector<EffectTemplateRow> rows;
    qsizetype from = 0;
    for (std::size_t i = 0; i < movie.pictureSlots.size(); ++i) {
        const SwfJpegSlot& slot = movie.pictureSlots[i];
        // The splice rewrites the length field as picture size + 2 (the character id): it must say
        // exactly that in the uncut movie too, and lie right before the id.
        if (slot.dataStart < from || slot.dataStart + slot.dataSize > movie.movie.size() ||
            slot.lengthField + 6 != slot.dataStart ||
            qFromLittleEndian<quint32>(movie.movie.constData() + slot.lengthField) !=
                quint32(slot.dataSize + 2) ||
            movie.movie.mid(slot.dataStart, slot.dataSize) != movie.placeholders[i])
            throw std::logic_error("slot does not match the movie");
        EffectTemplateRow row;
        row.d = movie.movie.mid(from, slot.dataStart - from);
        // This is 1-based: a length field at byte 100 spans 100 to 103, so a = 105 names byte 104,
        // the id's first byte, and the picture starts at 106.
        row.a = slot.lengthField + 5;
        row.b = slot.dataSize;
        row.c = size;
        rows.push_back(std::move(row));
        from = slot.dataStart + slot.dataSize;
    }
    EffectTemplateRow closing;
    closing.d = movie.movie.mid(from);
    rows.push_back(std::move(closing));
    return rows;
}

QByteArray EffectTemplatePieces::join(const std::vector<EffectTemplateRow>& rows,
                                      const std::vector<QByteArray>& pictures) {
    QByteArray out;
    std::size_t picture = 0;
    for (const EffectTemplateRow& row : rows) {
        out.append(row.d);
        // Fewer pictures than slots leave the later slots empty, and extra pictures are ignored.
        if (row.a && picture < pictures.size())
            out.append(pictures[picture++]);
    }
    return out;
}

} // namespace tarvolin::tools
