// The header reader meets untrusted files: real photos, damaged in a few thousand repeatable ways,
// must give an answer within its promises and never read outside its buffers (build with the
// asan preset to have the latter checked).
#include "browse/JpegHead.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTest>
#include <optional>
#include <random>

using namespace Qt::StringLiterals;
using namespace tarvolin::browse;

namespace {

constexpr int MutationsPerPhoto = 120;

struct Segment {
    qsizetype start; // the 0xFF of its marker
    qsizetype end;   // one past its last byte
    uchar marker;
};

// The segments of an intact file, up to and including the start of scan.
QList<Segment> segmentsOf(const QByteArray& jpeg) {
    QList<Segment> segments;
    qsizetype position = 2;
    while (position + 4 <= jpeg.size() && uchar(jpeg[position]) == 0xFF) {
        const uchar marker = uchar(jpeg[position + 1]);
        const qsizetype length = qsizetype(uchar(jpeg[position + 2])) << 8 | uchar(jpeg[position + 3]);
        segments.append({position, std::min(position + 2 + length, jpeg.size()), marker});
        if (marker == 0xDA)
            break;
        position += 2 + length;
    }
    return segments;
}

// Where the reader follows the EXIF block: the directory offsets and counts, and each entry's
// type, count and value or offset; positions in the file, with their width in bytes.
struct ExifFields {
    qsizetype segment = -1; // the APP1 segment's position in the file
    qsizetype tiff = -1;    // the TIFF header's position in the file
    qsizetype size = 0;
    bool littleEndian = true;
    QList<std::pair<qsizetype, int>> fields;
};

ExifFields exifFieldsOf(const QByteArray& jpeg, const QList<Segment>& segments) {
    ExifFields exif;
    for (const Segment& segment : segments) {
        if (segment.marker == 0xE1 && jpeg.mid(segment.start + 4, 6) == QByteArray("Exif\0\0", 6)) {
            exif.segment = segment.start;
            exif.tiff = segment.start + 10;
            exif.size = segment.end - exif.tiff;
            break;
        }
    }
    if (exif.tiff < 0 || exif.size < 8)
        return exif;
    exif.littleEndian = jpeg[exif.tiff] == 'I';
    const auto read = [&](qsizetype offset, int width) {
        quint32 value = 0;
        for (int i = 0; i < width && offset + width <= exif.size; ++i) {
            const quint32 byte = uchar(jpeg[exif.tiff + offset + (exif.littleEndian ? width - 1 - i : i)]);
            value = value << 8 | byte;
        }
        return value;
    };
    const auto field = [&](qsizetype offset, int width) {
        if (offset + width <= exif.size)
            exif.fields.append({exif.tiff + offset, width});
    };
    field(4, 4);
    quint32 directory = read(4, 4);
    for (int n = 0; n < 2 && directory != 0 && directory + 2 <= exif.size; ++n) {
        const quint32 count = read(directory, 2);
        field(directory, 2);
        for (quint32 i = 0; i < count && directory + 2 + 12 * (i + 1) <= exif.size; ++i) {
            const qsizetype entry = directory + 2 + 12 * i;
            field(entry + 2, 2);
            field(entry + 4, 4);
            field(entry + 8, 4);
            field(entry + 8, 2);
        }
        const qsizetype next = directory + 2 + 12 * qsizetype(count);
        field(next, 4);
        directory = read(next, 4);
    }
    return exif;
}

// Repeatable on every platform: only the engine's raw numbers are used, never a distribution.
class Mutator {
public:
    explicit Mutator(quint32 seed)
        : m_engine(seed) {}

    quint32 below(quint32 bound) { return bound == 0 ? 0 : quint32(m_engine() % bound); }

    QByteArray mutate(const QByteArray& original, const QList<Segment>& segments, const ExifFields& exif) {
        QByteArray jpeg = original;
        const qsizetype head =
            segments.isEmpty() ? jpeg.size() : std::min(segments.last().end + 64, jpeg.size());
        const Segment& segment = segments.at(below(quint32(segments.size())));
        switch (below(9)) {
        case 0: // a few bytes of the head flipped
            for (quint32 n = 1 + below(4); n > 0; --n)
                jpeg[below(quint32(head))] ^= char(1 + below(255));
            break;
        case 1: // cut anywhere in the head
            jpeg.truncate(below(quint32(head)));
            break;
        case 2: // cut at or just beside a segment boundary
            jpeg.truncate(std::max<qsizetype>(0, segment.start + below(6) - 1));
            break;
        case 3: { // a length field set to an edge value
            static constexpr quint16 lengths[] = {0, 1, 2, 3, 4, 7, 8, 0x7FFF, 0xFFFE, 0xFFFF};
            const quint16 length =
                below(4) == 0 ? quint16(below(0x10000)) : lengths[below(std::size(lengths))];
            jpeg[segment.start + 2] = char(length >> 8);
            jpeg[segment.start + 3] = char(length & 0xFF);
            break;
        }
        case 4: // a segment repeated
            jpeg.insert(segment.end, original.mid(segment.start, segment.end - segment.start));
            break;
        case 5: // a segment left out
            jpeg.remove(segment.start, segment.end - segment.start);
            break;
        case 6: // a made-up segment at a boundary
            jpeg.insert(segment.start, madeUpSegment());
            break;
        case 7: // an EXIF offset, count or type set to an edge value, often just at the block's end
            if (!exif.fields.isEmpty()) {
                const auto [at, width] = exif.fields.at(below(quint32(exif.fields.size())));
                const quint32 size = quint32(exif.size);
                const quint32 words[] = {0,          1,
                                         2,          3,
                                         4,          7,
                                         8,          12,
                                         0xFFFF,     0x7FFFFFFF,
                                         0x80000000, 0xFFFFFFFF,
                                         size - 1,   size - 2,
                                         size - 3,   size - 4,
                                         size - 8,   size - 12,
                                         size - 14,  size,
                                         size + 1,   quint32(m_engine())};
                const quint32 word = words[below(std::size(words))];
                for (int i = 0; i < width; ++i)
                    jpeg[at + (exif.littleEndian ? i : width - 1 - i)] = char(word >> (8 * i));
            } else {
                jpeg[segment.start + 1] = char(below(256)); // a marker changed instead
            }
            break;
        case 8: // the EXIF block ends at or inside one of its fields, the rest left behind it
            if (!exif.fields.isEmpty()) {
                const auto [at, width] = exif.fields.at(below(quint32(exif.fields.size())));
                const qsizetype length = at + below(quint32(width) + 1) - (exif.segment + 2);
                jpeg[exif.segment + 2] = char(length >> 8);
                jpeg[exif.segment + 3] = char(length & 0xFF);
            } else {
                jpeg.truncate(segment.end - 1 - below(4));
            }
            break;
        }
        return jpeg;
    }

private:
    QByteArray madeUpSegment() {
        QByteArray body;
        switch (below(5)) {
        case 0: { // an EXIF block whose directories point anywhere
            body = below(2) == 0 ? QByteArray("Exif\0\0II\x2A\0", 10) : QByteArray("Exif\0\0MM\0\x2A", 10);
            for (quint32 n = below(64); n > 0; --n)
                body += char(below(4) == 0 ? 0xFF : below(16));
            break;
        }
        case 1: // a frame header of any length
            body = QByteArray(int(below(8)), char(below(256)));
            break;
        case 2:
            body = QByteArray("Adobe").left(below(6));
            break;
        case 3: // fill bytes and markers without a length
            return QByteArray(int(1 + below(8)), '\xFF') + char(below(2) == 0 ? 0xD8 : 0xD0 + below(8));
        default:
            for (quint32 n = below(32); n > 0; --n)
                body += char(below(256));
            break;
        }
        static constexpr uchar markers[] = {0xE1, 0xC0, 0xC2, 0xEE, 0xE0, 0xFE, 0xDB, 0xC4};
        const uchar marker = markers[below(std::size(markers))];
        const quint32 length = below(4) == 0 ? below(0x10000) : quint32(body.size() + 2);
        return QByteArray("\xFF", 1) + char(marker) + char(length >> 8) + char(length & 0xFF) + body;
    }

    std::mt19937 m_engine;
};

// FNV-1a of the file name: each photo gets its own mutations, the same ones on every machine.
quint32 seedFor(const QString& name) {
    quint32 hash = 2166136261u;
    for (const char c : name.toUtf8())
        hash = (hash ^ uchar(c)) * 16777619u;
    return hash;
}

std::optional<JpegHead> headOf(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readJpegHead(buffer);
}

// Every real photo the tests can reach: the committed copies, and the shared set of test
// photos beside the project when it is there.
QMap<QString, QString> photos() {
    QMap<QString, QString> byName;
    for (const char* folder : {TARVOLIN_FIXTURES_DIR "/photos", TARVOLIN_SHARED_PHOTOS_DIR}) {
        QDirIterator it(QString::fromUtf8(folder), {u"*.jpg"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            byName.insert(it.fileName(), path);
        }
    }
    return byName;
}

} // namespace

class JpegHeadTest : public QObject {
    Q_OBJECT

private slots:
    void damagedPhotosAreReadSafely_data();
    void damagedPhotosAreReadSafely();
};

void JpegHeadTest::damagedPhotosAreReadSafely_data() {
    QTest::addColumn<QString>("path");
    const QMap<QString, QString> all = photos();
    QVERIFY(all.size() >= 10);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.value();
}

void JpegHeadTest::damagedPhotosAreReadSafely() {
    QFETCH(QString, path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    const QList<Segment> segments = segmentsOf(original);
    QVERIFY(!segments.isEmpty());
    const ExifFields exif = exifFieldsOf(original, segments);
    const std::optional<JpegHead> intact = headOf(original);
    QVERIFY(intact);
    QVERIFY(intact->storedSize.isValid());

    Mutator mutator(seedFor(QFileInfo(path).fileName()));
    for (int round = 0; round < MutationsPerPhoto; ++round) {
        const QByteArray damaged = mutator.mutate(original, segments, exif);
        const std::optional<JpegHead> head = headOf(damaged);
        if (!head)
            continue;
        QVERIFY2(head->orientation >= 1 && head->orientation <= 8, qPrintable(u"round %1"_s.arg(round)));
        QVERIFY(!head->storedSize.isValid() ||
                (head->storedSize.width() > 0 && head->storedSize.height() > 0));
        QVERIFY(head->exifThumbnail.isEmpty() || head->exifThumbnail.startsWith("\xFF\xD8"));
        QVERIFY(head->exifThumbnail.size() < damaged.size());
    }
}

QTEST_GUILESS_MAIN(JpegHeadTest)
#include "tst_jpeghead.moc"
