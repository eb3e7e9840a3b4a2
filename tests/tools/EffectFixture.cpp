/*
 * Builds effect templates for tests: an uncompressed version-8 SWF movie whose picture slots are
 * DefineBitsJPEG2 tags, cut into database rows, plus a catalogue row that names the template.
 * slotsOf walks a movie back into its slots for comparison. Multi-byte fields are little-endian,
 * as SWF requires.
 */
#include "EffectFixture.h"

#include "data/Connection.h"
#include "data/DatabaseFiles.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "data/Schema.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace tarvolin::test {

namespace {

void appendU16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendU32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// A RECT of 16-bit fields: 5 + 4 x 16 bits, padded to whole bytes.
QByteArray rect(int width, int height) {
    // Coordinates are in twips, 20 per pixel, so 640 x 480 gives 12800 and 9600; only the low 16
    // bits of each field are written.
    const int fields[4] = {0, width * 20, 0, height * 20};
    std::vector<bool> bits;
    // The 5-bit field width is 16, and with four fields that makes 69 bits, packed most
    // significant bit first into 9 bytes.
    for (int i = 4; i >= 0; --i)
        bits.push_back((16 >> i) & 1);
    for (int field : fields)
        for (int i = 15; i >= 0; --i)
            bits.push_back((field >> i) & 1);
    QByteArray out((int(bits.size()) + 7) / 8, '\0');
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i])
            out[int(i / 8)] = char(out[int(i / 8)] | (0x80 >> (i % 8)));
    return out;
}

} // namespace

QByteArray jpegOf(const QSize& size, const QColor& color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

CraftedTemplate craftTemplate(int slotTotal, const QSize& slotSize) {
    CraftedTemplate result;
    QByteArray& movie = result.uncut;
    movie.append("FWS");
    movie.append(char(8));
    appendU32(movie, 0); // set at the end
    movie.append(rect(640, 480));
    appendU16(movie, 24 << 8); // 24 frames a second, 8.8 fixed point
    appendU16(movie, 1);
    std::vector<qsizetype> characterIds;
    std::vector<qint64> dataSizes;
    for (int slot = 0; slot < slotTotal; ++slot) {
        const QByteArray placeholder = jpegOf(slotSize, QColor::fromHsv(slot * 40 % 360, 200, 200));
        // Tag code 21 with length 0x3F selects the long header, whose 32-bit length covers the
        // 2-byte character id and the JPEG.
        appendU16(movie, (21 << 6) | 0x3F);
        appendU32(movie, quint32(placeholder.size() + 2));
        characterIds.push_back(movie.size());
        appendU16(movie, quint16(slot + 1));
        movie.append(placeholder);
        dataSizes.push_back(placeholder.size());
    }
    appendU16(movie, 1 << 6); // ShowFrame
    appendU16(movie, 0);      // End
    qToLittleEndian(quint32(movie.size()), movie.data() + 4);

    qsizetype start = 0;
    for (int slot = 0; slot < slotTotal; ++slot) {
        // dataStart is where the slot's JPEG begins, right after its id; each row's d runs from
        // the end of the last JPEG up to there, leaving the placeholder out.
        const qsizetype dataStart = characterIds[size_t(slot)] + 2;
        CraftedTemplate::Row row;
        // With one slot, the header takes 21 bytes and the tag header 6, so the id sits at 27, a
        // is 28 and the first piece covers bytes 0 to 28.
        row.a = qint64(characterIds[size_t(slot)] + 1);
        row.b = dataSizes[size_t(slot)];
        row.c = slot == 0 ? u"%1x%2"_s.arg(slotSize.width()).arg(slotSize.height()) : QString();
        row.d = movie.mid(start, dataStart - start);
        result.rows.push_back(row);
        start = dataStart + row.b;
    }
    CraftedTemplate::Row closing;
    // The closing piece holds ShowFrame and End, 4 bytes, and its a stays null.
    closing.d = movie.mid(start);
    result.rows.push_back(closing);
    return result;
}

void writeTemplateDatabase(const QString& filePath, const std::vector<CraftedTemplate::Row>& rows) {
    QDir().mkpath(QFileInfo(filePath).path());
    data::DatabaseFiles::create(data::Schema::effectTemplate(), filePath);
    data::Connection db(filePath);
    data::Query table(db, u"select * from a2"_s);
    table.open();
    for (const auto& row : rows) {
        table.append();
        table.setValue(u"a"_s, row.a);
        table.setInteger(u"b"_s, row.b);
        table.setText(u"c"_s, row.c);
        table.setBytes(u"d"_s, row.d);
        table.post();
    }
}

void addCatalogueRow(const QString& programDir, const QByteArray& picture, const QString& templateFile) {
    data::Connection db(QDir(programDir).filePath(data::ProgramFolder::EffectCatalogue));
    data::Query table(db, u"select * from xiaoguo"_s);
    table.open();
    table.append();
    table.setBytes(u"pic"_s, picture);
    table.setText(u"wenjian"_s, templateFile);
    table.post();
}

std::vector<MovieSlot> slotsOf(const QByteArray& movie) {
    std::vector<MovieSlot> found;
    if (movie.size() < 8 || !movie.startsWith("FWS")) {
        QTest::qFail("not an uncompressed movie", __FILE__, __LINE__);
        return found;
    }
    // The top 5 bits of the first RECT byte give the field width; a width of 16 gives 69 bits, or
    // 9 bytes, so the tags start at 8 + 9 + 4 = 21.
    const int rectBits = 5 + 4 * (quint8(movie[8]) >> 3);
    qsizetype at = 8 + (rectBits + 7) / 8 + 4;
    while (at + 2 <= movie.size()) {
        const quint16 header = qFromLittleEndian<quint16>(movie.constData() + at);
        at += 2;
        const int code = header >> 6;
        qint64 length = header & 0x3F;
        // A short length of 0x3F means a 32-bit length follows; if that length is cut off, the
        // loop ends and the missing End tag fails the test.
        if (length == 0x3F) {
            if (at + 4 > movie.size())
                break;
            length = qFromLittleEndian<quint32>(movie.constData() + at);
            at += 4;
        }
        if (at + length > movie.size()) {
            QTest::qFail("a tag runs past the end of the movie", __FILE__, __LINE__);
            return found;
        }
        if (code == 21)
            found.push_back({quint32(length), movie.mid(at + 2, length - 2)});
        at += length;
        if (code == 0)
            return found;
    }
    QTest::qFail("the movie has no End tag", __FILE__, __LINE__);
    return found;
}

} // namespace tarvolin::test
