// The views of all, unchosen and chosen photos, and shuffling a view.
#include "TestSupport.h"
#include "browse/CustomerFolder.h"
#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/SelectionStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::browse;

// Each test drives CustomerFolder directly, with the store and the folder sharing one connection,
// so a choice written through m_store is what the next showView reads; init gives every test a
// freshly loaded folder of ten photos.
class CustomerViewsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unchosenAndChosenViews();
    void chosenViewCountsVanishedFiles();
    void emptyViewsKeepTheMode();
    void shuffledViewHoldsTheSamePhotos();

private:
    std::unique_ptr<test::ProgramFolderFixture> m_program;
    std::unique_ptr<QTemporaryDir> m_photos;
    // The store and the folder both take this connection by reference, so it must outlive them
    // both.
    std::unique_ptr<data::Connection> m_db;
    std::unique_ptr<data::SelectionStore> m_store;
    std::unique_ptr<CustomerFolder> m_customer;
    QStringList m_names;
};

void CustomerViewsTest::init() {
    m_program = std::make_unique<test::ProgramFolderFixture>();
    m_photos = std::make_unique<QTemporaryDir>();
    m_names.clear();
    // Width 2 with a '0' fill gives IMG_01 … IMG_10, so IMG_10 follows IMG_09 and the all view's
    // order can be compared with m_names as it stands.
    for (int i = 1; i <= 10; ++i) {
        m_names << u"IMG_%1.jpg"_s.arg(i, 2, 10, QChar(u'0'));
        test::writeFile(m_photos->filePath(m_names.last()), "x");
    }
    m_db = std::make_unique<data::Connection>();
    m_store = std::make_unique<data::SelectionStore>(*m_db);
    m_customer =
        std::make_unique<CustomerFolder>(*m_db, m_program->file(data::ProgramFolder::SelectionTemplate));
    // Each test assumes all ten files are listed and unshuffled before it starts; false asks for
    // no shuffle.
    QCOMPARE(m_customer->load(m_photos->path(), false).photoCount, 10);
}

// The folder and the store go before the connection they refer to.
void CustomerViewsTest::cleanup() {
    m_customer.reset();
    m_store.reset();
    m_db.reset();
    m_photos.reset();
    m_program.reset();
}

void CustomerViewsTest::unchosenAndChosenViews() {
    // Chosen in this order; one of them stored with another letter case.
    m_store->choose(u"IMG_07.jpg"_s);
    // The unchosen view still leaves IMG_02.jpg out, so 10 - 3 = 7 photos remain, in the same
    // order as on disk.
    m_store->choose(u"img_02.JPG"_s);
    m_store->choose(u"IMG_09.jpg"_s);

    auto unchosen = m_customer->showView(ViewMode::Unchosen, *m_store, false);
    QVERIFY(unchosen.shown);
    QCOMPARE(unchosen.labelCount, std::optional<int>(7));
    QCOMPARE(m_customer->viewMode(), ViewMode::Unchosen);
    QStringList expected = m_names;
    for (const QString& name : {u"IMG_02.jpg"_s, u"IMG_07.jpg"_s, u"IMG_09.jpg"_s})
        expected.removeAll(name);
    QCOMPARE(m_customer->gridOrder(), expected);

    auto chosen = m_customer->showView(ViewMode::Chosen, *m_store, false);
    QVERIFY(chosen.shown);
    QCOMPARE(chosen.labelCount, std::optional<int>(3));
    QCOMPARE(m_customer->viewMode(), ViewMode::Chosen);
    // The grouped order of the keys, each named as the file is spelt on disk.
    QCOMPARE(m_customer->gridOrder(), (QStringList{u"IMG_02.jpg"_s, u"IMG_07.jpg"_s, u"IMG_09.jpg"_s}));

    auto all = m_customer->showView(ViewMode::All, *m_store, false);
    QVERIFY(all.shown);
    QCOMPARE(all.labelCount, std::optional<int>(10));
    QCOMPARE(m_customer->gridOrder(), m_names);
    QCOMPARE(m_customer->viewMode(), ViewMode::All);
}

// Three keys are stored but only two files remain after the reload below.
void CustomerViewsTest::chosenViewCountsVanishedFiles() {
    for (const QString& name : {u"IMG_01.jpg"_s, u"IMG_02.jpg"_s, u"IMG_03.jpg"_s})
        m_store->choose(name);
    QVERIFY(QFile::remove(m_photos->filePath(u"IMG_02.jpg"_s)));
    // The folder is listed again, because the listing from init still holds IMG_02.jpg.
    m_customer->load(m_photos->path(), false);
    const auto chosen = m_customer->showView(ViewMode::Chosen, *m_store, false);
    QCOMPARE(m_customer->gridOrder().size(), 2);
    // The label counts the stored keys (3) even though the grid shows only the files that still
    // exist (2).
    QCOMPARE(chosen.labelCount, std::optional<int>(3));
}

void CustomerViewsTest::emptyViewsKeepTheMode() {
    // Nothing chosen: the chosen view is empty, its label reads 0, the mode stays.
    const auto none = m_customer->showView(ViewMode::Chosen, *m_store, false);
    QVERIFY(!none.shown);
    QCOMPARE(none.labelCount, std::optional<int>(0));
    QVERIFY(m_customer->gridOrder().isEmpty());
    QCOMPARE(m_customer->viewMode(), ViewMode::All);

    // Everything chosen: the unchosen view is empty and the label is left alone.
    for (const QString& name : std::as_const(m_names))
        m_store->choose(name);
    // With all ten chosen, the unchosen view has nothing to show: labelCount is empty, not 0, so
    // the caller keeps its label.
    const auto unchosen = m_customer->showView(ViewMode::Unchosen, *m_store, false);
    QVERIFY(!unchosen.shown);
    QVERIFY(!unchosen.labelCount.has_value());
    QCOMPARE(m_customer->viewMode(), ViewMode::All);
}

void CustomerViewsTest::shuffledViewHoldsTheSamePhotos() {
    m_store->choose(u"IMG_01.jpg"_s);
    // Sorting the shuffled order back and comparing it with IMG_02 … IMG_10 shows that shuffling
    // only reorders the photos: none are lost or repeated.
    const auto view = m_customer->showView(ViewMode::Unchosen, *m_store, true);
    QVERIFY(view.shown);
    QStringList order = m_customer->gridOrder();
    QCOMPARE(order.size(), 9);
    order.sort();
    QCOMPARE(order, m_names.mid(1));
}

QTEST_GUILESS_MAIN(CustomerViewsTest)
#include "tst_customerviews.moc"
