/*
 * Reads an effect template from table a2 as pieces of an uncompressed SWF movie. It checks that
 * each piece but the last ends on a DefineBitsJPEG2 header agreeing with its stored slot position
 * and data size, and that pieces plus slot data equal the header's file length. splice relies on
 * those checks to join the pieces with new JPEGs and rewrite each slot's tag length and the file
 * length.
 */
#include "tools/EffectTemplate.h"

#include "data/Connection.h"
#include "data/Query.h"
#include "platform/Error.h"

#include <QtEndian>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tarvolin::tools {

namespace {

// The long form of a DefineBitsJPEG2 tag header: code 21, length 0x3F, then a 32-bit length.
constexpr quint16 LongJpeg2TagHeader = (21 << 6) | 0x3F;
// Two bytes of code and short length, then the 4-byte long length.
constexpr int TagHeaderBytes = 6;
// The JPEG2 body starts with the 2-byte character id, so a tag's length is its data size + 2.
constexpr int CharacterIdBytes = 2;
constexpr int SlotMaxSide = 16384;
// Tag lengths and the SWF file length are 32-bit fields.
constexpr qint64 MaxMovieBytes = std::numeric_limits<quint32>::max();

std::optional<qint64> wholeNumber(const QVariant& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Only finite whole numbers up to 9e15, below 2^53 where a double holds every integer: 12.0
    // passes, 12.5 and NaN do not.
    if (!ok || !std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9e15)
        return std::nullopt;
    return qint64(number);
}

} // namespace

std::optional<QSize> EffectTemplate::parseSlotSize(const QString& text) {
    // Splits at the first lowercase x: "640x480" gives 640 by 480.
    const qsizetype x = text.indexOf(u'x');
    if (x < 0)
        return std::nullopt;
    bool widthOk = false;
    bool heightOk = false;
    const int width = text.left(x).toInt(&widthOk);
    const int height = text.mid(x + 1, 12).toInt(&heightOk);
    if (!widthOk || !heightOk || width <= 0 || height <= 0 || width > SlotMaxSide || height > SlotMaxSide)
        return std::nullopt;
    return QSize(width, height);
}

void EffectTemplate::refuse(const QString& reason) const {
    throw Error(tr("效果模板“%1”无法使用：%2").arg(m_name, reason));
}

EffectTemplate EffectTemplate::load(const QString& filePath, const QString& name) {
    std::vector<Row> rows;
    try {
        data::Connection connection(filePath);
        data::Query query(connection, u"select * from a2"_s);
        query.open();
        for (; !query.atEnd(); query.next())
            rows.push_back(
                {query.value(u"a"_s), query.value(u"b"_s), query.text(u"c"_s), query.bytes(u"d"_s)});
    } catch (const Error& error) {
        throw Error(tr("无法读取效果模板“%1”：%2").arg(name, error.message()));
    }
    return fromRows(rows, name);
}

EffectTemplate EffectTemplate::fromRows(const std::vector<Row>& rows, const QString& name) {
    EffectTemplate result;
    result.m_name = name;
    if (rows.empty())
        result.refuse(tr("没有影片数据。"));
    const QByteArray& first = rows.front().piece;
    // Eight bytes hold the signature, version and the 32-bit file length checked at offset 4
    // below.
    if (first.size() < 8 || !first.startsWith("FWS"))
        result.refuse(tr("影片不是未压缩的 Flash 影片。"));

    // Walks the uncut movie: each piece followed by its slot's image data, which is not stored.
    qint64 uncut = 0;
    const int last = int(rows.size()) - 1;
    for (int r = 0; r <= last; ++r) {
        const Row& row = rows[size_t(r)];
        Piece piece;
        piece.bytes = row.piece;
        piece.hasSlot = !row.slotPosition.isNull() && !row.slotPosition.toString().isEmpty();
        const QString rowText = QString::number(r + 1);
        // A row has a slot exactly when it is not the last, giving piece, slot, piece, ..., piece.
        if (piece.hasSlot != (r < last))
            result.refuse(r < last ? tr("第%1行后面缺少图片位置。").arg(rowText)
                                   : tr("最后一行后面不应有图片位置。"));
        uncut += piece.bytes.size();
        if (piece.hasSlot) {
            const auto position = wholeNumber(row.slotPosition);
            const auto dataSize = wholeNumber(row.slotDataSize);
            if (!position || !dataSize || *dataSize < 0 || *dataSize + CharacterIdBytes > MaxMovieBytes)
                result.refuse(tr("第%1行的图片位置或大小不是有效的数字。").arg(rowText));
            // The piece ends right after the slot tag's character id, so the tag header and its
            // length field are the piece's last bytes.
            if (*position + 1 != uncut || piece.bytes.size() < TagHeaderBytes + CharacterIdBytes)
                result.refuse(tr("第%1行的图片位置与影片数据不符。").arg(rowText));
            const char* tail =
                piece.bytes.constData() + piece.bytes.size() - TagHeaderBytes - CharacterIdBytes;
            if (qFromLittleEndian<quint16>(tail) != LongJpeg2TagHeader ||
                qFromLittleEndian<quint32>(tail + 2) != quint64(*dataSize + CharacterIdBytes))
                result.refuse(tr("第%1行的图片位置不在图片标记上，或图片大小与标记不符。").arg(rowText));
            piece.slotPosition = *position;
            piece.slotDataSize = *dataSize;
            // The slot's original data lies before the next piece in the uncut movie.
            uncut += *dataSize;
        }
        result.m_pieces.push_back(std::move(piece));
    }
    if (uncut != qFromLittleEndian<quint32>(first.constData() + 4))
        result.refuse(tr("影片长度与各段数据不符。"));

    // A template without slots needs no slot size.
    if (result.slotCount() > 0) {
        const auto size = parseSlotSize(rows.front().slotSize);
        if (!size)
            result.refuse(tr("图片尺寸“%1”无效。").arg(rows.front().slotSize));
        result.m_slotSize = *size;
    }
    return result;
}

int EffectTemplate::slotCount() const {
    int count = 0;
    for (const Piece& piece : m_pieces)
        count += piece.hasSlot ? 1 : 0;
    return count;
}

QByteArray EffectTemplate::splice(const std::vector<QByteArray>& slotPhotos) const {
    if (int(slotPhotos.size()) != slotCount())
        refuse(tr("照片数与图片位置数不符。"));
    // Sizes are summed in 64 bits before anything is built, so an oversized result is refused
    // instead of wrapping.
    qint64 total = 0;
    size_t slot = 0;
    for (const Piece& piece : m_pieces) {
        total += piece.bytes.size();
        if (piece.hasSlot) {
            const qint64 photoSize = slotPhotos[slot++].size();
            if (photoSize + CharacterIdBytes > MaxMovieBytes)
                refuse(tr("照片太大。"));
            total += photoSize;
        }
    }
    if (total > MaxMovieBytes || total > std::numeric_limits<qsizetype>::max())
        refuse(tr("生成的影片太大。"));

    QByteArray movie;
    movie.reserve(qsizetype(total));
    slot = 0;
    for (const Piece& piece : m_pieces) {
        movie.append(piece.bytes);
        if (piece.hasSlot)
            movie.append(slotPhotos[slot++]);
    }

    const auto writeLength = [&](qint64 offset, qint64 value) {
        if (offset < 0 || offset + 4 > movie.size() || value < 0 || value > MaxMovieBytes)
            refuse(tr("图片位置超出了影片范围。"));
        qToLittleEndian<quint32>(quint32(value), movie.data() + offset);
    };
    qint64 shift = 0;
    slot = 0;
    for (const Piece& piece : m_pieces) {
        if (!piece.hasSlot)
            continue;
        const qint64 photoSize = slotPhotos[slot++].size();
        // position − 5 is the 0-based start of the length field. shift adds how far earlier photos
        // differ from the data they replace, so a 1000-byte slot given a 1500-byte photo moves
        // every later field 500 bytes on.
        writeLength(piece.slotPosition - 5 + shift, photoSize + CharacterIdBytes);
        shift += photoSize - piece.slotDataSize;
    }
    // The header's file length at offset 4 becomes the spliced size.
    writeLength(4, movie.size());
    return movie;
}

} // namespace tarvolin::tools
