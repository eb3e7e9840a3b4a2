// The folder tree's model: roots as top-level items, folders only, following the disk.
#include "TestSupport.h"
#include "browse/FolderPlacesModel.h"
#include "browse/FolderTree.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileSystemModel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::browse;

namespace {

// Fetches first because a lazily filled model can report no rows for a folder until fetchMore
// runs; the names are sorted so comparisons do not depend on the order rows arrive in.
QStringList childNames(FolderPlacesModel& model, const QModelIndex& parent) {
    if (model.canFetchMore(parent))
        model.fetchMore(parent);
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.index(row, 0, parent).data().toString();
    names.sort();
    return names;
}

} // namespace

// init runs before every test slot, so each test starts from a fresh copy of the same folder tree.
class FolderPlacesModelTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void rootsAreTopLevelWithTheirNames();
    void listsFoldersOnlyAndFollowsTheDisk();
    void treeSelectsAFolderOutsideTheRoots();
    void wholeFileSystemHoldsThePlacesToo();
    void treeReachesOtherDisksThroughTheComputer();

private:
    // Held through a pointer so init can replace it; replacing it destroys the previous
    // QTemporaryDir, which removes its folder.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void FolderPlacesModelTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // The folders come into being through these files: two customer folders, a hidden folder and a
    // plain file under home, and share/retouch.
    for (const QString& file : {u"home/13901999986-张小丽/IMG_0001.jpg"_s, u"home/13902000000-李四/a.jpg"_s,
                                u"home/.cache/x"_s, u"home/notes.txt"_s, u"share/retouch/b.jpg"_s})
        test::writeFile(m_dir->filePath(file), "x");
}

void FolderPlacesModelTest::rootsAreTopLevelWithTheirNames() {
    QFileSystemModel files;
    // The file system model lists folders only, without . and .., and watches from /; the places
    // model shows parts of it under its own roots.
    files.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    files.setRootPath(u"/"_s);
    FolderPlacesModel model(&files);
    // The tester checks the model's structure after every change and reports any broken rule as a
    // QtTest failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRoots({{m_dir->filePath(u"home"_s), FolderRoot::Kind::Home},
                    {m_dir->filePath(u"share"_s), FolderRoot::Kind::NetworkShare}});

    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 0).data().toString(), u"主文件夹"_s);
    QCOMPARE(model.index(1, 0).data().toString(), u"share（网络共享）"_s);
    QCOMPARE(model.pathOf(model.index(1, 0)), m_dir->filePath(u"share"_s));
    // rootFor gives the row of the root holding a path: share/retouch lies under root 1, while the
    // temporary folder itself is the parent of both roots and lies under none, so -1.
    QCOMPARE(model.rootFor(m_dir->filePath(u"share/retouch"_s)), 1);
    QCOMPARE(model.rootFor(m_dir->path()), -1);
}

void FolderPlacesModelTest::listsFoldersOnlyAndFollowsTheDisk() {
    QFileSystemModel files;
    files.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    files.setRootPath(u"/"_s);
    FolderPlacesModel model(&files);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRoots({{m_dir->filePath(u"home"_s), FolderRoot::Kind::Home}});

    const QModelIndex home = model.index(0, 0);
    // Hidden folders and files are not listed.
    QTRY_COMPARE(childNames(model, home), (QStringList{u"13901999986-张小丽"_s, u"13902000000-李四"_s}));

    // A customer folder copied in while the program runs shows up.
    QVERIFY(QDir().mkpath(m_dir->filePath(u"home/13903000000-王五"_s)));
    // QTRY_COMPARE polls, since the new folder reaches the model only once the file system model
    // notices the change on disk.
    QTRY_COMPARE(childNames(model, home).size(), 3);

    const QModelIndex customer = model.indexForPath(m_dir->filePath(u"home/13903000000-王五"_s));
    QVERIFY(customer.isValid());
    // The index is found under the home root and maps back to the same path.
    QCOMPARE(customer.parent(), home);
    QCOMPARE(model.pathOf(customer), m_dir->filePath(u"home/13903000000-王五"_s));
    // Nothing outside the roots is reachable.
    QVERIFY(!model.indexForPath(m_dir->filePath(u"share/retouch"_s)).isValid());
}

void FolderPlacesModelTest::treeSelectsAFolderOutsideTheRoots() {
    FolderTree tree;
    // The tree is used with its own roots; the selected path must come back unchanged from
    // selectedFolder and in the folderSelected signal.
    QSignalSpy selected(&tree, &FolderTree::folderSelected);
    const QString folder = m_dir->filePath(u"share/retouch"_s);
    tree.selectFolder(folder);
    QCOMPARE(tree.selectedFolder(), folder);
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().first().toString(), folder);
    // Selecting it again loads it again.
    tree.selectFolder(folder);
    // A repeated selection of the same folder emits again rather than being skipped as unchanged.
    QCOMPARE(selected.size(), 2);
}

void FolderPlacesModelTest::wholeFileSystemHoldsThePlacesToo() {
    QFileSystemModel files;
    files.setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    files.setRootPath(u"/"_s);
    FolderPlacesModel model(&files);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The tester walks every folder it is shown: the temporary folder stands in for "/".
    const QString home = m_dir->filePath(u"home"_s);
    const QString share = m_dir->filePath(u"share"_s);
    // The temporary folder plays the whole file system as row 1, so home is reachable twice: as
    // root 0 and as a child of row 1.
    model.setRoots({{home, FolderRoot::Kind::Home}, {m_dir->path(), FolderRoot::Kind::Computer}});
    const QModelIndex computer = model.index(1, 0);
    QCOMPARE(computer.data().toString(), u"计算机"_s);

    // A folder no other place holds is found through the whole file system, one in a place
    // through that place.
    QCOMPARE(model.indexForPath(m_dir->filePath(u"share/retouch"_s)).parent().parent(), computer);
    QCOMPARE(model.indexForPath(m_dir->filePath(u"home/13902000000-李四"_s)).parent(), model.index(0, 0));

    // Inside the whole file system the home folder is listed but opens only as 主文件夹.
    QTRY_COMPARE(childNames(model, computer), (QStringList{u"home"_s, u"share"_s}));
    // Returns a persistent index so it keeps pointing at the same item after addRoot inserts a row
    // above Computer.
    const auto childNamed = [&model](const QModelIndex& parent, const QString& name) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            if (model.index(row, 0, parent).data().toString() == name)
                return QPersistentModelIndex(model.index(row, 0, parent));
        }
        return QPersistentModelIndex();
    };
    const QPersistentModelIndex homeInside = childNamed(computer, u"home"_s);
    QCOMPARE(model.pathOf(homeInside), home);
    // The home entry under Computer has no children, so its folders are listed only under root 0;
    // the new customer folder below raises root 0 to three rows and leaves this entry at zero.
    QVERIFY(!model.hasChildren(homeInside));
    QTRY_COMPARE(childNames(model, model.index(0, 0)).size(), 2);
    QVERIFY(QDir().mkpath(m_dir->filePath(u"home/13903000000-王五"_s)));
    QTRY_COMPARE(childNames(model, model.index(0, 0)).size(), 3);
    QCOMPARE(model.rowCount(homeInside), 0);

    // A share connected later goes before the whole file system, once, and from then on opens
    // only there.
    const QPersistentModelIndex shareInside = childNamed(computer, u"share"_s);
    // Before the share is a root its contents open under Computer; this is the state addRoot must
    // take over.
    QTRY_COMPARE(childNames(model, shareInside), QStringList{u"retouch"_s});
    model.addRoot({share, FolderRoot::Kind::NetworkShare});
    model.addRoot({share, FolderRoot::Kind::NetworkShare});
    // The second addRoot of the same path adds nothing, so there are three rows: home, the share,
    // Computer.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(1, 0).data().toString(), u"share（网络共享）"_s);
    QCOMPARE(model.index(2, 0).data().toString(), u"计算机"_s);
    // The persistent index followed Computer from row 1 to row 2, and the share's entry inside it
    // is now empty, like home's.
    QCOMPARE(shareInside.parent(), model.index(2, 0));
    QCOMPARE(model.rowCount(shareInside), 0);
    QCOMPARE(model.indexForPath(m_dir->filePath(u"share/retouch"_s)).parent(), model.index(1, 0));
    QTRY_COMPARE(childNames(model, model.index(1, 0)), QStringList{u"retouch"_s});
}

void FolderPlacesModelTest::treeReachesOtherDisksThroughTheComputer() {
    // Home elsewhere, so that the temporary folder lies on "another disk", as /srv or /data do.
    const QByteArray savedHome = qgetenv("HOME");
    // The guard puts HOME back on every way out of the slot, including the early return of a
    // failed check.
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });
    qputenv("HOME", QFile::encodeName(m_dir->filePath(u"home"_s)));

    FolderTree tree;
    // The roots are read right after the tree is built, with HOME already changed: home comes
    // first and the whole file system, /, comes last.
    const std::vector<FolderRoot> roots = tree.placesModel()->roots();
    QCOMPARE(roots.front().path, m_dir->filePath(u"home"_s));
    QCOMPARE(roots.back().path, u"/"_s);
    QCOMPARE(roots.back().kind, FolderRoot::Kind::Computer);

    const QString folder = m_dir->filePath(u"share/retouch"_s);
    tree.selectFolder(folder);
    QCOMPARE(tree.selectedFolder(), folder);
    // The folder is reached through the existing roots; selecting it adds no root.
    QCOMPARE(tree.placesModel()->roots().size(), roots.size()); // no root added for it
    // Climbing from the current index to its topmost ancestor shows which root the selection was
    // reached through.
    QModelIndex top = tree.currentIndex();
    while (top.parent().isValid())
        top = top.parent();
    QCOMPARE(top.data().toString(), u"计算机"_s);
}

QTEST_MAIN(FolderPlacesModelTest)
#include "tst_folderplacesmodel.moc"
