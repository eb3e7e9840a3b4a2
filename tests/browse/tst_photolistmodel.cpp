// The grid's model: photo rows and the marks it serves from the customer session's cache.
#include "TestSupport.h"
#include "browse/CustomerSession.h"
#include "browse/PhotoListModel.h"
#include "data/Command.h"
#include "data/ProgramFolder.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::browse;

class PhotoListModelTest : public QObject {
    Q_OBJECT

private slots:
    void passesTheModelTester();
    void marksAreServedAsRoles();
};

void PhotoListModelTest::passesTheModelTester() {
    PhotoListModel model;
    // The tester watches every signal the model sends during the calls below and, in QtTest mode,
    // turns any broken model rule into a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPhotos(u"/photos"_s, {u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s});
    QCOMPARE(model.rowCount(), 3);
    // The full path is folder plus name, so "/photos/b.jpg" matches the second name given and
    // gives row 1.
    QCOMPARE(model.rowOfFilePath(u"/photos/b.jpg"_s), 1);
    // There is no session here, so the tester only checks that announcing marks on a plain model
    // is still well-formed.
    model.marksChanged();
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    model.setPhotos(u"/photos"_s, {u"d.jpg"_s});
}

void PhotoListModelTest::marksAreServedAsRoles() {
    test::ProgramFolderFixture program;
    QTemporaryDir photos;
    const QStringList names{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s};
    for (const QString& name : names)
        test::writeFile(photos.filePath(name), "x");
    CustomerSession session(program.file(data::ProgramFolder::SelectionTemplate));
    session.load(photos.path(), false);

    PhotoListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPhotos(session.folder(), session.gridOrder());
    model.setSession(&session);
    // The spy is made after the rows and session are set, so it counts only the two changes made
    // below.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    session.choose({u"b.jpg"_s, u"c.jpg"_s});
    session.applyChange({u"c.jpg"_s}, u"添加制作要求"_s, [&session] {
        data::Command(session.selection(), u"update pic set dalei='相册' where fname='c.jpg'"_s).execute();
    });
    // One announcement per change, covering every row.
    QCOMPARE(changed.count(), 2);
    // Each announcement runs from row 0 to row 2, the first and last of the three photos.
    QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 0);
    QCOMPARE(changed.last().at(1).value<QModelIndex>().row(), 2);

    struct Expected {
        QString caption;
        QColor colour;
        bool bold;
        QString toolTip;
    };
    // The rows hold no mark for a, the chosen mark for b (red and bold), and for c a requirement.
    // Although c is chosen too, its requirement wins: the caption becomes the requirement, the
    // colour is blue, and the text is not bold.
    const Expected expected[] = {
        {u"a.jpg"_s, QColor(0, 0, 0), false, {}},
        {u"b.jpg"_s, QColor(0xff, 0, 0), true, {}},
        {u"相册"_s, QColor(0, 0, 0xff), false, CustomerSession::requirementToolTip(u"相册"_s, u"c.jpg"_s)},
    };
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = model.index(row);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), expected[row].caption);
        QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), expected[row].colour);
        QCOMPARE(index.data(PhotoListModel::CaptionBoldRole).toBool(), expected[row].bold);
        QCOMPARE(index.data(PhotoListModel::RequirementToolTipRole).toString(), expected[row].toolTip);
        QCOMPARE(index.data(PhotoListModel::PhotoKeyRole).toString(), names[row]);
    }

    // Another customer: the marks of the previous one go with it.
    QTemporaryDir other;
    test::writeFile(other.filePath(u"b.jpg"_s), "x");
    session.load(other.path(), false);
    // The new folder also has a b.jpg, so if marks were kept by file name row 1 would stay red. It
    // is black because the old customer's marks are dropped.
    QCOMPARE(model.index(1).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
}

QTEST_GUILESS_MAIN(PhotoListModelTest)
#include "tst_photolistmodel.moc"
