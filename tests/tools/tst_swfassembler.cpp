// Building the effect movie from a template and the chosen photos, in a real program folder.
#include "EffectFixture.h"
#include "TestSupport.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "platform/Error.h"
#include "tools/AssemblyProgress.h"
#include "tools/SwfAssembler.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using tools::SwfAssembler;

namespace {

// Returns an empty array when the file cannot be opened, so comparing against a missing file fails
// instead of throwing.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each photo index a hue 29 degrees further on, for example index 2 gives hue 58, so indices
// 0 to 11 all get different hues.
QColor colourOfPhoto(int index) {
    return QColor::fromHsv(index * 29 % 360, 255, 255);
}

// Samples the middle pixel of the decoded JPEG, which tells which source photo filled a slot.
QColor centreOf(const QByteArray& jpeg) {
    const QImage image = QImage::fromData(jpeg, "JPG");
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Allows a gap of under 24 on each channel to absorb JPEG loss, far less than the gap between
// neighbouring hues.
bool sameColour(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
           std::abs(a.blue() - b.blue()) < 24;
}

// Records every step passed to advanced (ignoring the second argument) and every warning message.
struct Recorder : tools::AssemblyProgress {
    QList<int> done;
    QStringList warnings;
    void advanced(int step, int) override { done << step; }
    void warned(const QString& message) override { warnings << message; }
};

} // namespace

class SwfAssemblerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void threePhotosFillFiveSlotsAsOneTwoThreeOneTwo();
    void photosAreTakenInNameOrder();
    void templateWithOffsetsPastTheEndIsRefusedWithoutAWrite();
    void templateNamesThatLeaveTheFolderAreRefused_data();
    void templateNamesThatLeaveTheFolderAreRefused();
    void noPhotosBuildsNothing();
    void slotOrderRepeatsTheListFromItsStart_data();
    void slotOrderRepeatsTheListFromItsStart();

private:
    QStringList makePhotos(int count);
    QString installTemplate(const QString& name, int slotCount, const QSize& slotSize);

    // init replaces both members before each test, so every test gets a fresh program folder and
    // photo folder.
    std::unique_ptr<test::ProgramFolderFixture> m_program;
    std::unique_ptr<QTemporaryDir> m_photos;
};

void SwfAssemblerTest::init() {
    m_program = std::make_unique<test::ProgramFolderFixture>();
    m_photos = std::make_unique<QTemporaryDir>();
    QVERIFY(m_program->isValid() && m_photos->isValid());
}

// Names the photos IMG_0000.jpg, IMG_0001.jpg and so on, zero-padded so that name order matches
// index order; even indices are wide and odd ones tall, for example index 3 gives 50 x 93.
QStringList SwfAssemblerTest::makePhotos(int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // Sizes of both shapes, so the photos are scaled by height and by width.
        const QSize size = i % 2 == 0 ? QSize(120 + i, 60) : QSize(50, 90 + i);
        paths << test::writeFile(
            m_photos->filePath(u"IMG_%1.jpg"_s.arg(QString::number(i).rightJustified(4, u'0'))),
            test::jpegOf(size, colourOfPhoto(i)));
    }
    return paths;
}

// Crafts a template with the given slots and writes it as a database under the effect-template
// folder; it returns the bare name, because assemble takes a name relative to that folder.
QString SwfAssemblerTest::installTemplate(const QString& name, int slotCount, const QSize& slotSize) {
    const test::CraftedTemplate crafted = test::craftTemplate(slotCount, slotSize);
    test::writeTemplateDatabase(m_program->file(data::ProgramFolder::EffectTemplateDir + u'/' + name),
                                crafted.rows);
    return name;
}

void SwfAssemblerTest::threePhotosFillFiveSlotsAsOneTwoThreeOneTwo() {
    const QString effect = installTemplate(u"五格.dll"_s, 5, QSize(30, 20));
    const QStringList photos = makePhotos(3);
    Recorder progress;
    // Returns the path of the movie it wrote, OK.swf in the program folder.
    const QString movie = SwfAssembler(m_program->path()).assemble(effect, photos, &progress);
    QCOMPARE(movie, m_program->file(u"OK.swf"_s));
    // The final step reported for this build is 4.
    QCOMPARE(progress.done.last(), 4);
    QVERIFY(progress.warnings.isEmpty());

    const QByteArray bytes = contentsOf(movie);
    // Bytes 4 to 7 of the file hold its length in little-endian order, and that length must equal
    // the real size.
    QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 4), quint32(bytes.size()));
    const auto found = test::slotsOf(bytes);
    QCOMPARE(found.size(), size_t(5));
    // With three photos the slots cycle back to the start, giving 0, 1, 2, 0, 1.
    const int expected[5] = {0, 1, 2, 0, 1};
    for (int k = 0; k < 5; ++k) {
        const QByteArray prepared = contentsOf(m_program->file(u"photo/%1.jpg"_s.arg(expected[k])));
        // Each picture tag is two bytes longer than the prepared JPEG it carries.
        QCOMPARE(found[size_t(k)].tagLength, quint32(prepared.size() + 2));
        QCOMPARE(found[size_t(k)].data, prepared);
        // Each prepared photo is fitted to the 30 x 20 slot.
        QCOMPARE(QImage::fromData(prepared, "JPG").size(), QSize(30, 20));
        // The centre hue proves which source photo went into each slot.
        QVERIFY(sameColour(centreOf(prepared), colourOfPhoto(expected[k])));
    }

    // The catalogue's work table names the photo of every slot.
    data::Connection catalogue(m_program->file(data::ProgramFolder::EffectCatalogue));
    const auto rows = test::rowsOf(catalogue, u"select indexid, pic from pic order by indexid"_s);
    QCOMPARE(rows.size(), 5);
    for (int k = 0; k < 5; ++k) {
        QCOMPARE(rows[k][u"indexid"_s].toInt(), k);
        QCOMPARE(rows[k][u"pic"_s].toString(), m_program->file(u"photo/%1.jpg"_s.arg(expected[k])));
    }

    // A second build starts over: the work table and the work folder hold only its own.
    SwfAssembler(m_program->path()).assemble(effect, photos.mid(0, 1), nullptr);
    // The count stays at 5, one row per slot; 10 would mean the rows were appended to the old
    // ones.
    QCOMPARE(test::rowsOf(catalogue, u"select indexid from pic"_s).size(), 5);
    // The 1.jpg and 2.jpg from the first build are gone.
    QCOMPARE(QDir(m_program->file(u"photo"_s)).entryList(QDir::Files), QStringList{u"0.jpg"_s});
}

void SwfAssemblerTest::photosAreTakenInNameOrder() {
    const QString effect = installTemplate(u"twelve.dll"_s, 12, QSize(16, 16));
    const QStringList photos = makePhotos(12);
    const QByteArray bytes = contentsOf(SwfAssembler(m_program->path()).assemble(effect, photos, nullptr));
    const auto found = test::slotsOf(bytes);
    QCOMPARE(found.size(), size_t(12));
    // 0.jpg, 1.jpg, 10.jpg, 11.jpg, 2.jpg, ...: plain text order of the prepared files.
    const int expected[12] = {0, 1, 10, 11, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int k = 0; k < 12; ++k) {
        QCOMPARE(found[size_t(k)].data, contentsOf(m_program->file(u"photo/%1.jpg"_s.arg(expected[k]))));
        QVERIFY2(sameColour(centreOf(found[size_t(k)].data), colourOfPhoto(expected[k])),
                 qPrintable(QString::number(k)));
    }
}

void SwfAssemblerTest::templateWithOffsetsPastTheEndIsRefusedWithoutAWrite() {
    test::CraftedTemplate crafted = test::craftTemplate(3, QSize(20, 20));
    // Moves the third row's offset 4096 bytes past the end of the uncut movie.
    crafted.rows[2].a = crafted.uncut.size() + 4096;
    test::writeTemplateDatabase(m_program->file(u"xiaoguotu/越界.dll"_s), crafted.rows);
    // Plants an earlier movie and photo, so the checks below show that nothing was written before
    // the refusal.
    const QByteArray oldMovie = "an earlier movie";
    test::writeFile(m_program->file(u"OK.swf"_s), oldMovie);
    test::writeFile(m_program->file(u"photo/0.jpg"_s), "an earlier photo");

    try {
        SwfAssembler(m_program->path()).assemble(u"越界.dll"_s, makePhotos(2), nullptr);
        QFAIL("a template whose positions lie past its movie was used");
    } catch (const Error& error) {
        // The error names the template.
        QVERIFY2(error.message().contains(u"越界.dll"_s), qPrintable(error.message()));
    }
    QCOMPARE(contentsOf(m_program->file(u"OK.swf"_s)), oldMovie);
    QCOMPARE(contentsOf(m_program->file(u"photo/0.jpg"_s)), QByteArray("an earlier photo"));
}

void SwfAssemblerTest::templateNamesThatLeaveTheFolderAreRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("parent folder") << u"../sysset.dll"_s;
    QTest::newRow("absolute") << u"/etc/passwd"_s;
    QTest::newRow("backslash") << u"..\\sysset.dll"_s;
    QTest::newRow("dot dot") << u".."_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("missing") << u"missing.dll"_s;
}

// A valid template is installed, so the refusal comes from the name itself and not from an empty
// folder.
void SwfAssemblerTest::templateNamesThatLeaveTheFolderAreRefused() {
    QFETCH(QString, name);
    installTemplate(u"good.dll"_s, 1, QSize(10, 10));
    QVERIFY_THROWS_EXCEPTION(Error, SwfAssembler(m_program->path()).assemble(name, makePhotos(1), nullptr));
    // No movie is written when the template is refused.
    QVERIFY(!QFile::exists(m_program->file(u"OK.swf"_s)));
}

// An empty photo list returns an empty path and creates neither the movie nor the photo folder.
void SwfAssemblerTest::noPhotosBuildsNothing() {
    const QString effect = installTemplate(u"one.dll"_s, 1, QSize(10, 10));
    QCOMPARE(SwfAssembler(m_program->path()).assemble(effect, {}, nullptr), QString());
    QVERIFY(!QFile::exists(m_program->file(u"OK.swf"_s)));
    QVERIFY(!QFile::exists(m_program->file(u"photo"_s)));
}

// Each entry is the photo index for one slot; it counts up and starts again from 0, and when there
// are more photos than slots only the first ones are used.
void SwfAssemblerTest::slotOrderRepeatsTheListFromItsStart_data() {
    QTest::addColumn<int>("slotTotal");
    QTest::addColumn<int>("photos");
    QTest::addColumn<std::vector<int>>("order");
    QTest::newRow("3 into 5") << 5 << 3 << std::vector<int>{0, 1, 2, 0, 1};
    QTest::newRow("2 into 7") << 7 << 2 << std::vector<int>{0, 1, 0, 1, 0, 1, 0};
    QTest::newRow("1 into 3") << 3 << 1 << std::vector<int>{0, 0, 0};
    QTest::newRow("more photos than slots") << 2 << 6 << std::vector<int>{0, 1};
    QTest::newRow("no photos") << 3 << 0 << std::vector<int>{};
}

void SwfAssemblerTest::slotOrderRepeatsTheListFromItsStart() {
    QFETCH(int, slotTotal);
    QFETCH(int, photos);
    QFETCH(std::vector<int>, order);
    QCOMPARE(SwfAssembler::slotPhotoOrder(slotTotal, photos), order);
}

QTEST_GUILESS_MAIN(SwfAssemblerTest)
#include "tst_swfassembler.moc"
