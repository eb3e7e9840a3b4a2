// The export of the chosen photos: what it reads, the folders and files it writes, and how it
// stops on a failure.
#include "ExportFixture.h"
#include "ReadOnlyFolder.h"
#include "StallingGate.h"
#include "data/Query.h"
#include "export/ExportJob.h"
#include "export/ExportStore.h"
#include "export/Exporter.h"
#include "export/FolderNames.h"
#include "export/Gb18030.h"
#include "export/RequirementText.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

namespace {

const QString Telephone = u"13800138000"_s;
const QString Name = u"张三"_s;
// Production texts take the form category, two spaces, quantity, two spaces, size.
const QString Enlargement = u"放大  数量：1  尺寸：24寸"_s;
const QString Desk = u"摆台  数量：1  尺寸：6寸"_s;
const QString Album = u"相册  数量：1  尺寸：10寸"_s;
const QString Cover = u"相册/封面  数量：2  尺寸：8寸"_s;
// Cover with its "/" turned into "_", the folder name the export gives that group.
const QString CoverFolder = u"相册_封面  数量：2  尺寸：8寸"_s;
// The group name and folder name of rows that have no production text.
const QString Unspecified = u"未指定制作要求"_s;

// A missing expected file reads as "<missing path>", so the comparison fails showing which one.
QByteArray fixture(const QString& name) {
    return test::readAll(QString::fromUtf8(TARVOLIN_FIXTURES_DIR) + u"/export/"_s + name);
}

// Ignores progress and leaves stopRequested to ExportObserver.
class NoObserver : public ExportObserver {
public:
    void photoStarted(const ExportGroup&, const QString&, qint64, int) override {}
    void bytesCopied(qint64, qint64) override {}
};

// Asks the export to stop once it has started `after` photos.
class StoppingObserver : public ExportObserver {
public:
    // Counts photoStarted calls; with after 0 the stop is asked before the first photo.
    explicit StoppingObserver(int after)
        : m_after(after) {}
    void photoStarted(const ExportGroup&, const QString&, qint64, int) override { ++m_started; }
    void bytesCopied(qint64, qint64) override {}
    bool stopRequested() override { return m_started >= m_after; }

private:
    const int m_after;
    int m_started = 0;
};

enum class Failure { SourceRemoved, ReadOnlyFolder, WriteStopsMidway, FolderInTheWay };
enum class Obstacle { File, Link };

// A folder outside the export, as someone else's shared folder: its files, byte for byte, and
// their permissions.
QStringList stateOf(const QString& folder) {
    QStringList state;
    for (const QString& entry : test::treeOf(folder)) {
        const QString path = QDir(folder).filePath(entry);
        const QFileInfo info(path);
        state << entry + u' ' + QString::number(int(info.permissions()), 16) + u' ' +
                     QString::fromLatin1(info.isFile() ? test::readAll(path).toHex() : QByteArray());
    }
    return state;
}

// Creates a symbolic link at path pointing to target, failing with the path in the message.
void link(const QString& target, const QString& path) {
    QVERIFY2(QFile::link(target, path), qPrintable(path));
}

// Makes writes beyond a size fail (EFBIG) for its lifetime, as a full disk would mid-photo.
class FileSizeLimit {
public:
    // Only the soft limit is lowered, the hard one kept. SIGXFSZ is ignored so a write past the
    // limit fails with EFBIG instead of ending the process. If setrlimit fails, isEffective stays
    // false.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_effective = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores the earlier limit and signal handler, so later file work in the test is not capped.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    bool isEffective() const { return m_effective; }

private:
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
    bool m_effective = false;
};

} // namespace

// Needed for the enums to be QTest data columns read by QFETCH.
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(Obstacle)

class ExporterTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsOfVanishedPhotosAreRemoved();
    void planGroupsByProductionTextInOrder();
    void exportWritesTheLayoutAndTheRequirementFiles();
    void existingProductionFolderIsEmptiedOfFilesFirst();
    void productionTextsMeetingInOneFolderNameGetTheirOwn();
    void failureStopsWithoutAHalfPhoto_data();
    void failureStopsWithoutAHalfPhoto();
    void targetThatRefusesFilesIsRefusedBeforeCopying();
    void overLongCustomerNameIsSaidBeforeCopying();
    void jobReportsEveryPhotoAndFinishes();
    void leftoversOfAnInterruptedExportGoAtTheNextOne();
    void longProductionTextsExportEveryGroup();
    void groupWithoutAFolderIsSaidAndTheOthersGoOut_data();
    void groupWithoutAFolderIsSaidAndTheOthersGoOut();
    void linkInsideAProductionFolderNeverReachesItsTarget_data();
    void linkInsideAProductionFolderNeverReachesItsTarget();
    void exportFolderThatIsALinkIsRefused();
    void stopEndsAfterThePhotoBeingCopied_data();
    void stopEndsAfterThePhotoBeingCopied();
    void jobStopsWhileAPhotoIsRead();
    void jobGoesWhileAReadIsStuck();

private:
    // A fixed time of 9:05:33 makes the folder name predictable, and every test computes it the
    // same way.
    QString exportFolder() const {
        return QDir(m_fixture->targetFolder())
            .filePath(FolderNames::exportFolder(Telephone, Name, QTime(9, 5, 33)));
    }
    // The plan is read from the database on each call, so rows added before the call are in it.
    Exporter exporter() {
        return Exporter(ExportStore(m_fixture->selection()).readPlan(Telephone, Name),
                        m_fixture->photoFolder(), exportFolder());
    }

    std::unique_ptr<test::ExportFixture> m_fixture;
};

// Runs before each test function and each data row, so every case gets fresh folders and a fresh
// database.
void ExporterTest::init() {
    m_fixture = std::make_unique<test::ExportFixture>();
    QVERIFY(m_fixture->isValid());
}

void ExporterTest::cleanup() {
    m_fixture.reset();
}

void ExporterTest::rowsOfVanishedPhotosAreRemoved() {
    ExportStore store(m_fixture->selection());
    QVERIFY(!store.hasRows());
    // On an empty table nothing is removed and the list is empty.
    QCOMPARE(store.removeVanished(m_fixture->files()), QStringList());

    m_fixture->addRow(u"gone.jpg"_s, Enlargement);
    m_fixture->addRow(u"B.JPG"_s, Enlargement); // the file is b.jpg: case does not matter
    m_fixture->addRow(u"gone.jpg"_s);
    m_fixture->addRow(u"a.jpg"_s);
    QVERIFY(store.hasRows());
    // Keys are matched against file names without regard to case, so B.JPG stays; gone.jpg has two
    // rows but is named once.
    QCOMPARE(store.removeVanished(m_fixture->files()), QStringList{u"gone.jpg"_s});

    data::Query left(m_fixture->selection(), u"select fname from pic order by id"_s);
    left.open();
    QStringList keys;
    for (; !left.atEnd(); left.next())
        keys << left.text(u"fname"_s);
    // Both gone.jpg rows went; the others keep their insertion order.
    QCOMPARE(keys, (QStringList{u"B.JPG"_s, u"a.jpg"_s}));
}

// b.jpg sits in two groups with different texts, and each group lists its rows by file name.
void ExporterTest::planGroupsByProductionTextInOrder() {
    m_fixture->addOrder();
    const ExportPlan plan = ExportStore(m_fixture->selection()).readPlan(Telephone, Name);
    QCOMPARE(plan.telephone, Telephone);
    QCOMPARE(plan.customerName, Name);
    QCOMPARE(plan.overallRemark, u"加急，周五取件\n封面用第一张"_s);

    QStringList groups;
    for (const ExportGroup& group : plan.groups) {
        QStringList keys;
        for (const ExportRow& row : group.rows)
            keys << row.photoKey + u':' + row.design.value_or(u"-"_s);
        // A row without a design shows as "-".
        groups << group.name + u" | "_s + group.folderName + u" | "_s + keys.join(u' ');
    }
    // The engine's grouped order (no text first, then by the text's UTF-8 bytes: 摆 E6 91 86
    // before 放 E6 94 BE), and fname order within each group.
    const QStringList expected{
        Unspecified + u" | "_s + Unspecified + u" | a.jpg:-"_s,
        Desk + u" | "_s + Desk + u" | e.jpg:- e.jpg:-"_s,
        Enlargement + u" | "_s + Enlargement + u" | b.jpg:调亮 d.jpg:去眼袋"_s,
        Album + u" | "_s + Album + u" | b.jpg:-"_s,
        Cover + u" | "_s + CoverFolder + u" | c.jpg:换背景"_s,
    };
    // Album comes before Cover because after "相册" a space (0x20) sorts before "/" (0x2F).
    QCOMPARE(groups, expected);
}

void ExporterTest::exportWritesTheLayoutAndTheRequirementFiles() {
    m_fixture->addOrder();
    Exporter job = exporter();
    job.prepare();
    NoObserver observer;
    job.run(observer);
    // Seven rows are counted although e.jpg and b.jpg each appear twice; the two e.jpg rows share
    // one file in Desk.
    QCOMPARE(job.photosCopied(), 7);

    const QString out = exportFolder();
    const QStringList expected{
        u"总体设计和制作要求.Txt"_s,
        Unspecified + u"/"_s,
        Unspecified + u"/a.jpg"_s,
        Unspecified + u"/"_s + Unspecified + u"设计和制作要求.Txt"_s,
        Enlargement + u"/"_s,
        Enlargement + u"/b.jpg"_s,
        Enlargement + u"/d.jpg"_s,
        Enlargement + u"/"_s + Enlargement + u"设计和制作要求.Txt"_s,
        Desk + u"/"_s,
        Desk + u"/e.jpg"_s,
        Desk + u"/"_s + Desk + u"设计和制作要求.Txt"_s,
        Album + u"/"_s,
        Album + u"/b.jpg"_s,
        Album + u"/"_s + Album + u"设计和制作要求.Txt"_s,
        CoverFolder + u"/"_s,
        CoverFolder + u"/c.jpg"_s,
        CoverFolder + u"/"_s + CoverFolder + u"设计和制作要求.Txt"_s,
    };
    QStringList sorted = expected;
    sorted.sort();
    QCOMPARE(test::treeOf(out), sorted);

    // Byte for byte, the empty photo included.
    for (const QString& entry : expected) {
        if (entry.endsWith(u".jpg"_s))
            QVERIFY2(test::readAll(QDir(out).filePath(entry)) ==
                         test::readAll(m_fixture->photo(entry.section(u'/', 1))),
                     qPrintable(entry));
    }
    // The empty photo still arrives as a file of zero bytes.
    QCOMPARE(QFileInfo(QDir(out).filePath(Desk + u"/e.jpg"_s)).size(), 0);

    // The requirement files are compared byte for byte with the fixture copies.
    QCOMPARE(test::readAll(QDir(out).filePath(u"总体设计和制作要求.Txt"_s)), fixture(u"overall.txt"_s));
    const QList<std::pair<QString, QString>> groupFiles{{Unspecified, u"group-unassigned.txt"_s},
                                                        {Enlargement, u"group-enlargement.txt"_s},
                                                        {Desk, u"group-desk.txt"_s},
                                                        {Album, u"group-album.txt"_s},
                                                        {CoverFolder, u"group-cover.txt"_s}};
    for (const auto& [folder, expectedFile] : groupFiles)
        QCOMPARE(test::readAll(QDir(out).filePath(folder + u'/' + folder + u"设计和制作要求.Txt"_s)),
                 fixture(expectedFile));
}

// Files lying directly in a production folder of this export, hidden ones included, go before
// copying; a subfolder and a folder no group uses are left alone, and the earlier b.jpg is
// replaced by the real photo.
void ExporterTest::existingProductionFolderIsEmptiedOfFilesFirst() {
    m_fixture->addOrder();
    const QDir out(exportFolder());
    test::writeFile(out.filePath(Enlargement + u"/old.jpg"_s), "old photo");
    test::writeFile(out.filePath(Enlargement + u"/b.jpg"_s), "an earlier b");
    test::writeFile(out.filePath(Enlargement + u"/.hidden"_s), "left by a viewer");
    test::writeFile(out.filePath(Enlargement + u"/keep/note.txt"_s), "a folder inside stays");
    test::writeFile(out.filePath(u"其他/x.jpg"_s), "not a production folder of this export");

    Exporter job = exporter();
    job.prepare();
    NoObserver observer;
    job.run(observer);

    QCOMPARE(test::treeOf(out.filePath(Enlargement)),
             (QStringList{u"b.jpg"_s, u"d.jpg"_s, u"keep/"_s, u"keep/note.txt"_s,
                          Enlargement + u"设计和制作要求.Txt"_s}));
    QCOMPARE(test::readAll(out.filePath(Enlargement + u"/b.jpg"_s)),
             test::readAll(m_fixture->photo(u"b.jpg"_s)));
    QCOMPARE(test::readAll(out.filePath(u"其他/x.jpg"_s)),
             QByteArray("not a production folder of this export"));
}

// All three texts give the safe name "相册_封面". In the grouped order "/" (0x2F) comes before ":"
// (0x3A) before "_" (0x5F), so a.jpg keeps the plain name, c.jpg gets " (2)" and b.jpg " (3)".
void ExporterTest::productionTextsMeetingInOneFolderNameGetTheirOwn() {
    m_fixture->addRow(u"a.jpg"_s, u"相册/封面"_s);
    m_fixture->addRow(u"b.jpg"_s, u"相册_封面"_s);
    m_fixture->addRow(u"c.jpg"_s, u"相册:封面"_s);
    Exporter job = exporter();
    job.prepare();
    NoObserver observer;
    job.run(observer);

    const QDir out(exportFolder());
    // "_" sorts after "/" and ":" in the grouped order, so it comes last.
    QCOMPARE(test::readAll(out.filePath(u"相册_封面/a.jpg"_s)), test::readAll(m_fixture->photo(u"a.jpg"_s)));
    QCOMPARE(test::readAll(out.filePath(u"相册_封面 (2)/c.jpg"_s)),
             test::readAll(m_fixture->photo(u"c.jpg"_s)));
    QCOMPARE(test::readAll(out.filePath(u"相册_封面 (3)/b.jpg"_s)),
             test::readAll(m_fixture->photo(u"b.jpg"_s)));
    // The requirement file is named after the folder, suffix included.
    QVERIFY(QFile::exists(out.filePath(u"相册_封面 (2)/相册_封面 (2)设计和制作要求.Txt"_s)));
}

// Each row names the group folder and photo where the failure strikes, a text the error must
// contain and the photos copied before it. c.jpg is the seventh photo, so six come first; the
// size-limit row expects the first photo, a.jpg, to fail, so none are.
void ExporterTest::failureStopsWithoutAHalfPhoto_data() {
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("photosCopied");

    QTest::newRow("source removed after the plan was read")
        << Failure::SourceRemoved << CoverFolder << u"c.jpg"_s << u"不能读取照片"_s << 6;
    QTest::newRow("production folder refuses files")
        << Failure::ReadOnlyFolder << CoverFolder << u"c.jpg"_s << u"不能写入照片"_s << 6;
    QTest::newRow("write stops in the middle of a photo")
        << Failure::WriteStopsMidway << Unspecified << u"a.jpg"_s << u"不能写入照片"_s << 0;
    QTest::newRow("a folder holds the photo's name when it is put in place")
        << Failure::FolderInTheWay << CoverFolder << u"c.jpg"_s << u"不能写入照片"_s << 6;
}

// Every failure is set up after prepare, as if it happened while the export runs.
void ExporterTest::failureStopsWithoutAHalfPhoto() {
    QFETCH(Failure, failure);
    QFETCH(QString, folder);
    QFETCH(QString, photo);
    QFETCH(QString, message);
    QFETCH(int, photosCopied);

    m_fixture->addOrder();
    Exporter job = exporter();
    job.prepare();
    const QDir out(exportFolder());

    std::unique_ptr<test::ReadOnlyFolder> readOnly;
    std::unique_ptr<FileSizeLimit> sizeLimit;
    switch (failure) {
    case Failure::SourceRemoved:
        QVERIFY(QFile::remove(m_fixture->photo(photo)));
        break;
    case Failure::ReadOnlyFolder:
        QVERIFY(out.mkpath(folder));
        readOnly = std::make_unique<test::ReadOnlyFolder>(out.filePath(folder));
        if (!readOnly->isEffective())
            QSKIP("this file system cannot make a folder read-only here");
        break;
    case Failure::WriteStopsMidway:
        // 100 KiB for any file the process writes while this object lives.
        sizeLimit = std::make_unique<FileSizeLimit>(100 * 1024);
        if (!sizeLimit->isEffective())
            QSKIP("no file size limit here");
        break;
    case Failure::FolderInTheWay:
        // A folder where the photo's file should land, so putting the finished copy in place
        // fails.
        QVERIFY(out.mkpath(folder + u'/' + photo));
        break;
    }

    NoObserver observer;
    QString error;
    try {
        job.run(observer);
    } catch (const Error& e) {
        error = e.message();
    }
    // The limit and the read-only folder are lifted before the checks read files and before the
    // folders are deleted.
    sizeLimit.reset();
    readOnly.reset();

    QVERIFY2(error.contains(message) && error.contains(photo), qPrintable(error));
    QCOMPARE(job.photosCopied(), photosCopied);
    // Nothing under the photo's real name, and no temporary file left behind.
    QVERIFY(!QFileInfo(out.filePath(folder + u'/' + photo)).isFile());
    for (const QString& entry : test::treeOf(out.path()))
        QVERIFY2(!entry.endsWith(u".part"_s), qPrintable(entry));
    // The overall file still gets its closing line.
    const QByteArray full = fixture(u"overall.txt"_s);
    // The closing is everything after the fixture's last " \r\n"; the +3 skips those three bytes.
    const QByteArray closing = full.mid(full.lastIndexOf(" \r\n") + 3);
    QVERIFY(test::readAll(out.filePath(u"总体设计和制作要求.Txt"_s)).endsWith(closing));
}

// prepare must throw for a read-only target and make nothing inside it.
void ExporterTest::targetThatRefusesFilesIsRefusedBeforeCopying() {
    m_fixture->addOrder();
    test::ReadOnlyFolder readOnly(m_fixture->targetFolder());
    if (!readOnly.isEffective())
        QSKIP("this file system cannot make a folder read-only here");
    QVERIFY_THROWS_EXCEPTION(Error, exporter().prepare());
    QCOMPARE(test::treeOf(m_fixture->targetFolder()), QStringList());
}

void ExporterTest::overLongCustomerNameIsSaidBeforeCopying() {
    m_fixture->addOrder();
    // Ninety of these three-byte characters are 270 bytes in UTF-8, beyond the 255 a file name can
    // have.
    const QString name = QString(90, u'张');
    Exporter job(ExportStore(m_fixture->selection()).readPlan(Telephone, name), m_fixture->photoFolder(),
                 QDir(m_fixture->targetFolder())
                     .filePath(FolderNames::exportFolder(Telephone, name, QTime(9, 5, 33))));
    try {
        job.prepare();
        QFAIL("prepared a folder no file system takes");
    } catch (const Error& error) {
        // The error must carry the too-long-name text, and the target must stay empty.
        QVERIFY2(error.message().contains(u"客户姓名太长"_s), qPrintable(error.message()));
    }
    QCOMPARE(test::treeOf(m_fixture->targetFolder()), QStringList());
}

// The job signals one photoStarted per row with group name, photo key, size and number, and
// finished with an empty message when no error occurred.
void ExporterTest::jobReportsEveryPhotoAndFinishes() {
    m_fixture->addOrder();
    Exporter prepared = exporter();
    prepared.prepare();
    ExportJob job(std::move(prepared));
    QSignalSpy started(&job, &ExportJob::photoStarted);
    QSignalSpy copied(&job, &ExportJob::bytesCopied);
    QSignalSpy finished(&job, &ExportJob::finished);
    job.start();
    // The job runs apart from the test, so the spy waits up to a minute.
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toString(), QString());

    QStringList steps;
    for (const QList<QVariant>& step : std::as_const(started))
        steps << u"%1 %2 %3 %4"_s.arg(step[0].toString(), step[1].toString())
                     .arg(step[2].toLongLong())
                     .arg(step[3].toInt());
    // Sizes come from the source photos; e.jpg is zero bytes.
    const auto size = [this](const char* key) {
        return QFileInfo(m_fixture->photo(QString::fromLatin1(key))).size();
    };
    // The number restarts with each group.
    const QStringList expected{
        u"%1 a.jpg %2 1"_s.arg(Unspecified).arg(size("a.jpg")),
        u"%1 e.jpg 0 1"_s.arg(Desk),
        u"%1 e.jpg 0 2"_s.arg(Desk),
        u"%1 b.jpg %2 1"_s.arg(Enlargement).arg(size("b.jpg")),
        u"%1 d.jpg %2 2"_s.arg(Enlargement).arg(size("d.jpg")),
        u"%1 b.jpg %2 1"_s.arg(Album).arg(size("b.jpg")),
        u"%1 c.jpg %2 1"_s.arg(Cover).arg(size("c.jpg")),
    };
    QCOMPARE(steps, expected);
    // The last report of the last photo says it is complete.
    QCOMPARE(copied.last()[0].toLongLong(), size("c.jpg"));
    QCOMPARE(copied.last()[1].toLongLong(), size("c.jpg"));
}

// Temporary files named after a photo, dated a day back as an interrupted run would leave them, in
// an earlier export folder of the same customer and elsewhere. Only the two named for this plan's
// photos in its production folders must go; the one for notes.txt and the one in an unrelated
// folder must stay.
void ExporterTest::leftoversOfAnInterruptedExportGoAtTheNextOne() {
    m_fixture->addOrder();
    const QDir target(m_fixture->targetFolder());
    const QString earlier = FolderNames::exportFolder(Telephone, Name, QTime(8, 0, 0));
    const QStringList ours{earlier + u"/"_s + Enlargement + u"/.b.jpg.3kx9a.part"_s,
                           earlier + u"/"_s + Unspecified + u"/.a.jpg.z.part"_s};
    const QStringList others{earlier + u"/"_s + Enlargement + u"/.notes.txt.3kx9a.part"_s,
                             u"其他/放大/.b.jpg.3kx9a.part"_s};
    for (const QString& name : ours + others) {
        QFile file(test::writeFile(target.filePath(name), "interrupted"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(
            file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }

    Exporter job = exporter();
    job.prepare();
    NoObserver observer;
    job.run(observer);

    for (const QString& name : ours)
        QVERIFY2(!QFile::exists(target.filePath(name)), qPrintable(name));
    for (const QString& name : others)
        QVERIFY2(QFile::exists(target.filePath(name)), qPrintable(name));
}

// Checks that production texts too long for a folder name still each get their own folder, every
// path component fits in 255 bytes and the requirement file keeps the whole text.
void ExporterTest::longProductionTextsExportEveryGroup() {
    // What the production text dialog accepts: a 50-character category and a 37-character size.
    const QString category = QString(25, u'婚') + QString(25, u'纱');
    const auto text = [&](QChar last) -> QString {
        return category + u"  数量：1  尺寸："_s + QString(36, u'寸') + last;
    };
    const QString longest = text(u'甲');
    QCOMPARE(longest.size(), 98);
    // 50 + 37 characters of three bytes each is 261, plus 23 for the middle part's five ASCII and
    // six three-byte characters: 284.
    QCOMPARE(longest.toUtf8().size(), 284);
    // Fits as a folder name, but not with the requirement file's suffix.
    const QString middling = QString(40, u'框') + u"  数量：1  尺寸："_s + QString(32, u'寸');
    // 120 + 23 + 96 is 239, and the requirement file's 25-byte suffix would bring it to 264, over
    // 255.
    QCOMPARE(middling.toUtf8().size(), 239);
    const std::vector<std::pair<QString, QString>> rows{
        {u"a.jpg"_s, longest}, {u"b.jpg"_s, text(u'乙')}, {u"c.jpg"_s, middling}, {u"d.jpg"_s, Enlargement}};
    for (const auto& [key, production] : rows)
        m_fixture->addRow(key, production);

    Exporter job = exporter();
    job.prepare();
    NoObserver observer;
    job.run(observer);
    QCOMPARE(job.photosCopied(), 4);

    const QDir out(exportFolder());
    QSet<QString> folders;
    for (const ExportGroup& group : job.plan().groups) {
        // Without its " (n)" suffix, the folder name must be the start of the group's safe name.
        QVERIFY2(FolderNames::safe(group.name).startsWith(group.folderName.section(u" ("_s, 0, 0)),
                 qPrintable(group.folderName));
        // Case-folded, so folders that differ only in case would not count as four.
        folders.insert(group.folderName.toCaseFolded());
        const ExportRow& row = group.rows.at(0);
        QCOMPARE(test::readAll(out.filePath(group.folderName + u'/' + row.photoKey)),
                 test::readAll(m_fixture->photo(row.photoKey)));
        // The whole text stays in the file, whatever the folder's name lost.
        const QByteArray requirement =
            test::readAll(out.filePath(group.folderName + u'/' + RequirementText::groupFileName(group)));
        // The row line in the requirement file is in GB18030 and carries the full, unshortened
        // text.
        QVERIFY2(requirement.contains(toGb18030(row.photoKey + u"  [设计要求]  [制作要求]"_s + group.name)),
                 requirement.constData());
    }
    QCOMPARE(folders.size(), 4);
    for (const QString& entry : test::treeOf(out.path())) {
        for (const QString& name : entry.split(u'/', Qt::SkipEmptyParts))
            QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
    }
}

// The reason for a file in the way is the system's error text; for a link it is the export's own
// message.
void ExporterTest::groupWithoutAFolderIsSaidAndTheOthersGoOut_data() {
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file where the folder goes") << Obstacle::File << u"Not a directory"_s;
    QTest::newRow("a link to someone else's folder") << Obstacle::Link << u"是指向别处的链接"_s;
}

// A file or a link is planted where the Enlargement folder goes; only that group fails, the link's
// target must stay untouched, and the error must name the folder's native path with the reason.
void ExporterTest::groupWithoutAFolderIsSaidAndTheOthersGoOut() {
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, reason);
    m_fixture->addOrder();
    QTemporaryDir elsewhere;
    test::writeFile(elsewhere.filePath(u"b.jpg"_s), "someone else's photo");
    test::writeFile(elsewhere.filePath(u"修/d.jpg"_s), "and another");
    const QStringList before = stateOf(elsewhere.path());

    Exporter job = exporter();
    job.prepare();
    const QDir out(exportFolder());
    // Planted after the check of the target, as on a shared folder.
    if (obstacle == Obstacle::File)
        test::writeFile(out.filePath(Enlargement), "not a folder");
    else
        link(elsewhere.path(), out.filePath(Enlargement));

    NoObserver observer;
    QString error;
    try {
        job.run(observer);
    } catch (const Error& e) {
        error = e.message();
    }
    QCOMPARE(stateOf(elsewhere.path()), before);
    QVERIFY2(error.contains(QDir::toNativeSeparators(out.filePath(Enlargement))) && error.contains(reason),
             qPrintable(error));
    // Every other group, before and after it, with its requirement file.
    QCOMPARE(job.photosCopied(), 5);
    for (const QString& entry : QStringList{Unspecified + u"/a.jpg"_s, Desk + u"/e.jpg"_s,
                                            Album + u"/b.jpg"_s, CoverFolder + u"/c.jpg"_s})
        QVERIFY2(QFileInfo(out.filePath(entry)).isFile(), qPrintable(entry));
    for (const QString& folder : QStringList{Unspecified, Desk, Album, CoverFolder})
        QVERIFY2(QFile::exists(out.filePath(folder + u'/' + folder + u"设计和制作要求.Txt"_s)),
                 qPrintable(folder));
    // d.jpg is only in the failed group, so the overall file must not list it.
    QVERIFY(!test::readAll(out.filePath(u"总体设计和制作要求.Txt"_s)).contains(toGb18030(u"d.jpg"_s)));
}

void ExporterTest::linkInsideAProductionFolderNeverReachesItsTarget_data() {
    QTest::addColumn<bool>("refusesDeletion");
    QTest::newRow("production folder takes deletions") << false;
    QTest::newRow("production folder refuses deletions") << true;
}

// Links to a read-only outside file and to an outside folder are put inside a production folder.
// With deletions allowed the links themselves must go and real photos take their place; with the
// folder read-only the run may throw, but only then. The outside files must be unchanged in both
// cases.
void ExporterTest::linkInsideAProductionFolderNeverReachesItsTarget() {
    QFETCH(bool, refusesDeletion);
    m_fixture->addOrder();
    QTemporaryDir elsewhere;
    const QString outside = test::writeFile(elsewhere.filePath(u"b.jpg"_s), "someone else's photo");
    // Read-only for everyone, so it cannot be written through the link either.
    QVERIFY(QFile::setPermissions(outside, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    test::writeFile(elsewhere.filePath(u"修/x.jpg"_s), "and another");
    const QStringList before = stateOf(elsewhere.path());

    Exporter job = exporter();
    job.prepare();
    const QDir out(exportFolder());
    QVERIFY(out.mkpath(Enlargement));
    link(outside, out.filePath(Enlargement + u"/b.jpg"_s));
    link(outside, out.filePath(Enlargement + u"/old.jpg"_s));
    link(elsewhere.filePath(u"修"_s), out.filePath(Enlargement + u"/修"_s));
    std::unique_ptr<test::ReadOnlyFolder> readOnly;
    if (refusesDeletion) {
        readOnly = std::make_unique<test::ReadOnlyFolder>(out.filePath(Enlargement));
        if (!readOnly->isEffective())
            QSKIP("this file system cannot make a folder read-only here");
    }

    NoObserver observer;
    try {
        job.run(observer);
    } catch (const Error& error) {
        QVERIFY2(refusesDeletion, qPrintable(error.message()));
    }
    // Lifted before the checks read folders and before the folders are deleted.
    readOnly.reset();

    QCOMPARE(stateOf(elsewhere.path()), before);
    if (!refusesDeletion) {
        // The links went themselves; the photos are real files in the folder.
        QCOMPARE(test::treeOf(out.filePath(Enlargement)),
                 (QStringList{u"b.jpg"_s, u"d.jpg"_s, Enlargement + u"设计和制作要求.Txt"_s}));
        QVERIFY(!QFileInfo(out.filePath(Enlargement + u"/b.jpg"_s)).isSymLink());
        QCOMPARE(test::readAll(out.filePath(Enlargement + u"/b.jpg"_s)),
                 test::readAll(m_fixture->photo(u"b.jpg"_s)));
    }
}

// Both steps run in turn, and each must throw with the link message while the link's target stays
// unchanged.
void ExporterTest::exportFolderThatIsALinkIsRefused() {
    m_fixture->addOrder();
    QTemporaryDir elsewhere;
    test::writeFile(elsewhere.filePath(u"b.jpg"_s), "someone else's photo");
    const QStringList before = stateOf(elsewhere.path());
    link(elsewhere.path(), exportFolder());

    Exporter job = exporter();
    // Refused when the window checks the target, and again when the export starts.
    for (const auto& step : std::initializer_list<std::function<void()>>{[&] { job.prepare(); },
                                                                         [&] {
                                                                             NoObserver observer;
                                                                             job.run(observer);
                                                                         }}) {
        try {
            step();
            QFAIL("exported into a link");
        } catch (const Error& error) {
            QVERIFY2(error.message().contains(u"是指向别处的链接"_s), qPrintable(error.message()));
        }
    }
    QCOMPARE(stateOf(elsewhere.path()), before);
}

// Photos start in the order a.jpg, then e.jpg twice in Desk. Stopping after 2 leaves Desk with one
// row, after 3 with both; 0 leaves only the overall file.
void ExporterTest::stopEndsAfterThePhotoBeingCopied_data() {
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<QStringList>("exported");
    QTest::addColumn<int>("deskRows");
    const QString unspecifiedFile = Unspecified + u"/"_s + Unspecified + u"设计和制作要求.Txt"_s;
    const QString deskFile = Desk + u"/"_s + Desk + u"设计和制作要求.Txt"_s;
    const QStringList first{u"总体设计和制作要求.Txt"_s, Unspecified + u"/"_s, Unspecified + u"/a.jpg"_s,
                            unspecifiedFile};
    const QStringList desk{Desk + u"/"_s, Desk + u"/e.jpg"_s, deskFile};
    QTest::newRow("before any photo") << 0 << QStringList{u"总体设计和制作要求.Txt"_s} << 0;
    QTest::newRow("after the first photo") << 1 << first << 0;
    QTest::newRow("within a group") << 2 << first + desk << 1;
    QTest::newRow("at the end of a group") << 3 << first + desk << 2;
}

// The rest is left as if it had not been chosen: the photos copied so far are whole and listed in
// the requirement files, no later folder is made and no temporary file stays.
void ExporterTest::stopEndsAfterThePhotoBeingCopied() {
    QFETCH(int, stopAfter);
    QFETCH(QStringList, exported);
    QFETCH(int, deskRows);
    m_fixture->addOrder();
    Exporter job = exporter();
    job.prepare();
    StoppingObserver observer(stopAfter);
    job.run(observer);

    // The photo started last when the stop was asked is copied whole, so the count equals
    // stopAfter.
    QCOMPARE(job.photosCopied(), stopAfter);
    exported.sort();
    QCOMPARE(test::treeOf(exportFolder()), exported);
    const QDir out(exportFolder());
    if (stopAfter > 0)
        QCOMPARE(test::readAll(out.filePath(Unspecified + u"/a.jpg"_s)),
                 test::readAll(m_fixture->photo(u"a.jpg"_s)));
    if (deskRows > 0)
        QCOMPARE(test::readAll(out.filePath(Desk + u'/' + Desk + u"设计和制作要求.Txt"_s)).count("e.jpg  ["),
                 deskRows);
    const QByteArray overall = test::readAll(out.filePath(u"总体设计和制作要求.Txt"_s));
    // The overall file's row lines match deskRows: none after a.jpg alone, two at the end of Desk.
    QCOMPARE(overall.count(".jpg  ["), deskRows);
    const QByteArray full = fixture(u"overall.txt"_s);
    QVERIFY(overall.endsWith(full.mid(full.lastIndexOf(" \r\n") + 3)));
}

// A stop asked while a photo is being read (from a slow share) lets that photo finish.
void ExporterTest::jobStopsWhileAPhotoIsRead() {
    m_fixture->addOrder();
    Exporter prepared = exporter();
    prepared.prepare();
    // Shared with the callback below, so the gate lives as long as either holds it.
    const auto gate = std::make_shared<test::StallingGate>();
    // The copy of e.jpg waits at the gate until it is released.
    gate->hold(u"e.jpg"_s);
    ExportJob job(std::move(prepared));
    job.setBeforeCopy([gate](const QString& key) { gate->pass(key); });
    QSignalSpy finished(&job, &ExportJob::finished);
    job.start();
    QVERIFY(gate->waitForArrival(u"e.jpg"_s));
    // The stop is asked while the first e.jpg is held; after release that photo finishes and the
    // second e.jpg does not start.
    job.requestStop();
    QVERIFY(gate->release(u"e.jpg"_s));
    QVERIFY(finished.wait(60000));
    // A stop is not an error: the finished message is empty.
    QCOMPARE(finished.first().first().toString(), QString());
    QStringList expected{u"总体设计和制作要求.Txt"_s,
                         Unspecified + u"/"_s,
                         Unspecified + u"/a.jpg"_s,
                         Unspecified + u"/"_s + Unspecified + u"设计和制作要求.Txt"_s,
                         Desk + u"/"_s,
                         Desk + u"/e.jpg"_s,
                         Desk + u"/"_s + Desk + u"设计和制作要求.Txt"_s};
    expected.sort();
    QCOMPARE(test::treeOf(exportFolder()), expected);
}

// A share that stopped answering holds the photo's read: the job goes without waiting for it, and
// the export ends on its own once the read does, with that photo and its requirement files.
void ExporterTest::jobGoesWhileAReadIsStuck() {
    m_fixture->addOrder();
    Exporter prepared = exporter();
    prepared.prepare();
    // Shared with the callback, so the gate outlives the job that is destroyed below.
    const auto gate = std::make_shared<test::StallingGate>();
    gate->hold(u"a.jpg"_s);
    auto job = std::make_unique<ExportJob>(std::move(prepared));
    job->setBeforeCopy([gate](const QString& key) { gate->pass(key); });
    job->start();
    QVERIFY(gate->waitForArrival(u"a.jpg"_s));
    // Destroying the job while a.jpg is held must return at once: the read is still waiting at the
    // gate afterwards.
    job.reset();
    QCOMPARE(gate->waiting(u"a.jpg"_s), 1);

    // Once released, the export writes a.jpg, its requirement files and the overall closing on its
    // own, so both checks retry until they hold or a minute passes.
    QVERIFY(gate->release(u"a.jpg"_s));
    const QDir out(exportFolder());
    const QString overall = out.filePath(u"总体设计和制作要求.Txt"_s);
    const QByteArray full = fixture(u"overall.txt"_s);
    QTRY_VERIFY_WITH_TIMEOUT(test::readAll(overall).endsWith(full.mid(full.lastIndexOf(" \r\n") + 3)), 60000);
    QStringList expected{u"总体设计和制作要求.Txt"_s, Unspecified + u"/"_s, Unspecified + u"/a.jpg"_s,
                         Unspecified + u"/"_s + Unspecified + u"设计和制作要求.Txt"_s};
    expected.sort();
    QTRY_COMPARE_WITH_TIMEOUT(test::treeOf(exportFolder()), expected, 60000);
}

QTEST_GUILESS_MAIN(ExporterTest)
#include "tst_exporter.moc"
