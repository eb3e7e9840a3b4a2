// Files outside our subset and damaged files are refused with a message, never a crash.
#include "platform/Error.h"
#include "tools/EffectTemplateDesigns.h"
#include "tools/SwfBitWriter.h"
#include "tools/SwfParser.h"
#include "tools/SwfRenderer.h"
#include "tools/SwfWriter.h"

#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace tarvolin;
using namespace tarvolin::tools;
using namespace Qt::StringLiterals;

namespace {

// A header and whatever tags follow, with the file length set right.
QByteArray movieWith(const QByteArray& tags, char first = 'F') {
    // Writes the signature, the version and a zero length; the length is patched at offset 4 once
    // the size is known.
    SwfBitWriter out;
    out.writeU8(std::uint8_t(first));
    out.writeBytes("WS");
    out.writeU8(10);
    out.writeU32(0);
    SwfWriter::writeRect(out, {0, 2000, 0, 1000});
    // The frame rate is written as 8.8 fixed point, 24 frames a second, followed by a frame count
    // of 1.
    out.writeU16(24 << 8);
    out.writeU16(1);
    out.writeBytes(tags);
    QByteArray file = out.bytes();
    qToLittleEndian<quint32>(quint32(file.size()), file.data() + 4);
    return file;
}

QByteArray tag(int code, const QByteArray& body) {
    SwfBitWriter out;
    // Setting all six low bits selects the long header form, so the body length follows as a
    // 32-bit value.
    out.writeU16(std::uint16_t(code << 6 | 0x3F));
    out.writeU32(std::uint32_t(body.size()));
    out.writeBytes(body);
    return out.bytes();
}

// These bytes hold one show-frame tag followed by the end tag.
const QByteArray showFrameAndEnd = QByteArray("\x40\x00\x00\x00", 4);

// Returns the parser's error message, or an empty string when the bytes are accepted.
QString refusal(const QByteArray& file) {
    try {
        SwfParser::parse(file);
    } catch (const Error& error) {
        return error.message();
    }
    return {};
}

} // namespace

class TestSwfParser : public QObject {
    Q_OBJECT

private slots:
    // Turns off Qt's JPEG image-io messages, which damaged pictures would otherwise print in large
    // numbers.
    void initTestCase() { QLoggingCategory::setFilterRules(u"qt.gui.imageio.jpeg=false"_s); }
    void refusesWithAMessage_data();
    void refusesWithAMessage();
    void missingFileIsNamed();
    void survivesTruncationAndFlippedBytes();
};

void TestSwfParser::refusesWithAMessage_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    const QByteArray valid = movieWith(showFrameAndEnd);
    // Checks that the base movie is accepted, so each row below fails only for its own change.
    QVERIFY(refusal(valid).isEmpty());

    QTest::newRow("empty") << QByteArray() << u"文件太短"_s;
    QTest::newRow("zlib compressed") << movieWith(showFrameAndEnd, 'C') << u"压缩"_s;
    QTest::newRow("lzma compressed") << movieWith(showFrameAndEnd, 'Z') << u"压缩"_s;
    QTest::newRow("a JPEG") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) << u"不是Flash动画文件"_s;
    QTest::newRow("cut short") << valid.left(valid.size() - 2) << u"文件头记载"_s;
    // Pads the file with ten zero bytes but leaves its recorded length unchanged.
    QByteArray padded = valid + QByteArray(10, '\0');
    QTest::newRow("longer than its header says") << padded << u"文件头记载"_s;
    // Setting the length to the padded size leaves the zeros after the end tag as the only fault.
    qToLittleEndian<quint32>(quint32(padded.size()), padded.data() + 4);
    QTest::newRow("data after the end") << padded << u"结束标记之后"_s;
    QByteArray pastEnd = tag(2, QByteArray(4, '\0'));
    // Offset 2 is where the 32-bit body length starts, just after the two-byte tag code.
    qToLittleEndian<quint32>(0x7FFFFFF0u, pastEnd.data() + 2);
    QTest::newRow("tag length past the end") << movieWith(pastEnd) << u"超出文件末尾"_s;
    // A show-frame tag with no end tag after it.
    QTest::newRow("no end tag") << movieWith(QByteArray("\x40\x00", 2)) << u"缺少结束标记"_s;
    QTest::newRow("script") << movieWith(tag(12, "\x00") + showFrameAndEnd) << u"标签 12"_s;
    QTest::newRow("compressed picture")
        << movieWith(tag(20, QByteArray(10, '\1')) + showFrameAndEnd) << u"标签 20"_s;
    QTest::newRow("not a JPEG in a picture tag")
        << movieWith(tag(21, QByteArray("\x01\x00", 2) + QByteArray("\x89PNG\r\n\x1A\n", 8)) +
                     showFrameAndEnd)
        << u"不是可以解码的JPEG"_s;
    QTest::newRow("placing a shape never defined")
        << movieWith(tag(26, QByteArray("\x02\x01\x00\x05\x00", 5)) + showFrameAndEnd) << u"不存在的图形 5"_s;
    QTest::newRow("shape cut inside its records")
        << movieWith(tag(32, QByteArray("\x01\x00\x10\x00\x00", 5)) + showFrameAndEnd) << u"数据不完整"_s;
    // Only an end tag, so the movie has no frame at all.
    QTest::newRow("no frames") << movieWith(QByteArray(2, '\0')) << u"没有任何画面"_s;
}

void TestSwfParser::refusesWithAMessage() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    const QString said = refusal(file);
    QVERIFY2(said.contains(message), qPrintable(said));
}

void TestSwfParser::missingFileIsNamed() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"OK.swf"_s);
    try {
        // The file was never created in the new folder, and the error must give its name.
        SwfParser::parseFile(path);
        QFAIL("a missing file was read");
    } catch (const Error& error) {
        QVERIFY2(error.message().contains(u"OK.swf"_s), qPrintable(error.message()));
    }
}

void TestSwfParser::survivesTruncationAndFlippedBytes() {
    const QByteArray movie = EffectTemplateDesigns::albumPage().movie;
    QImage frame(96, 54, QImage::Format_RGB32);
    // A parse that succeeds must also survive three timeline steps and renders; a parse that fails
    // must throw an Error with a message, never crash.
    auto attempt = [&](const QByteArray& bytes) {
        try {
            const SwfMovie parsed = SwfParser::parse(bytes);
            // What is read must also paint without harm.
            SwfTimeline timeline(parsed);
            SwfRenderer renderer(parsed);
            QPainter painter(&frame);
            for (int i = 0; i < 3; ++i) {
                timeline.advance();
                renderer.render(painter, frame.rect(), timeline);
            }
        } catch (const Error& error) {
            QVERIFY(!error.message().isEmpty());
        }
    };
    // Tries every prefix of the movie whose length is a multiple of 97 bytes.
    for (qsizetype length = 0; length < movie.size(); length += 97)
        attempt(movie.left(length));
    // A fixed seed makes the damage the same on every run, so a failure can be reproduced.
    QRandomGenerator random(20261213);
    for (int round = 0; round < 400; ++round) {
        QByteArray damaged = movie;
        const int flips = 1 + random.bounded(4);
        for (int i = 0; i < flips; ++i) {
            // Offsets start at 8, leaving the signature, version and length untouched, so the
            // flips hit the body.
            const qsizetype at = 8 + random.bounded(damaged.size() - 8);
            damaged[at] = char(damaged[at] ^ (1 << random.bounded(8)));
        }
        attempt(damaged);
    }
}

QTEST_MAIN(TestSwfParser)
#include "tst_swfparser.moc"
