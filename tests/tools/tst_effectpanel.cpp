// The effect panel driven offscreen: shown and hidden, its template strip, a drop of photos.
#include "EffectFixture.h"
#include "TestSupport.h"
#include "data/ProgramFolder.h"
#include "tools/EffectPanel.h"
#include "tools/TemplateStrip.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMimeData>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using tools::EffectPanel;
using tools::TemplateStrip;

namespace {

// A 200 by 120 single colour PNG that serves as a catalogue preview.
QByteArray pngOf(const QColor& color) {
    QImage image(200, 120, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Sends enter, move and drop with the photo-keys mime type and requires each to be accepted. The
// photos built come from the panel's selectedPhotos callback and not from this payload, as
// dropWithoutPhotosBuildsNothing shows by clearing that list.
void dropOn(QWidget* viewport, const QPoint& at) {
    QMimeData mime;
    mime.setData(u"application/x-tarvolin-photo-keys"_s, "IMG_0001.jpg");
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
}

} // namespace

class EffectPanelTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void togglesAtItsPlaceAndLoadsTheStripOnce();
    void dropOnATemplateBuildsTheMovieAndPlaysIt();
    void dropBesideTheThumbnailsUsesTheSelectedTemplate();
    void dropWithoutPhotosBuildsNothing();

private:
    // A fresh program folder for each test; the templates, the catalogue and the built OK.swf all
    // live in it.
    std::unique_ptr<test::ProgramFolderFixture> m_program;
    std::unique_ptr<QTemporaryDir> m_photos;
    std::unique_ptr<QMainWindow> m_window;
    // Owned by m_window as its parent, so resetting the window in cleanup deletes the panel too.
    EffectPanel* m_panel = nullptr;
    QStringList m_selected;
    QStringList m_played;
};

void EffectPanelTest::init() {
    m_program = std::make_unique<test::ProgramFolderFixture>();
    m_photos = std::make_unique<QTemporaryDir>();
    // Three templates; the second preview is no picture and is dropped from the strip.
    test::writeTemplateDatabase(m_program->file(u"xiaoguotu/two.dll"_s),
                                test::craftTemplate(2, QSize(40, 30)).rows);
    test::writeTemplateDatabase(m_program->file(u"xiaoguotu/five.dll"_s),
                                test::craftTemplate(5, QSize(24, 24)).rows);
    // Catalogue order is two, broken, five; with the broken preview dropped, the strip shows two
    // at row 0 and five at row 1.
    test::addCatalogueRow(m_program->path(), pngOf(Qt::darkCyan), u"two.dll"_s);
    test::addCatalogueRow(m_program->path(), "not a picture", u"broken.dll"_s);
    test::addCatalogueRow(m_program->path(), pngOf(Qt::darkMagenta), u"five.dll"_s);

    m_selected.clear();
    m_played.clear();
    // Three 90 by 60 photos in different hues; they are what selectedPhotos returns.
    for (int i = 0; i < 3; ++i)
        m_selected << test::writeFile(m_photos->filePath(u"IMG_%1.jpg"_s.arg(i)),
                                      test::jpegOf(QSize(90, 60), QColor::fromHsv(i * 100, 255, 255)));

    m_window = std::make_unique<QMainWindow>();
    m_window->resize(800, 600);
    m_panel = new EffectPanel(m_program->path(), m_window.get());
    m_window->addDockWidget(Qt::BottomDockWidgetArea, m_panel);
    // Floating and hidden, so that toggle alone decides the visibility and the geometry checked
    // below.
    m_panel->setFloating(true);
    m_panel->hide();
    // The callbacks stand in for the program's photo selection and movie player, and record what
    // the panel asks for.
    m_panel->selectedPhotos = [this] { return m_selected; };
    m_panel->openPlayer = [this](const QString& movie) { m_played << movie; };
    m_window->show();
}

void EffectPanelTest::cleanup() {
    m_window.reset();
}

void EffectPanelTest::togglesAtItsPlaceAndLoadsTheStripOnce() {
    const QRect screen(0, 0, 1600, 900);
    QVERIFY(!m_panel->isVisible());
    m_panel->toggle(screen);
    QVERIFY(m_panel->isVisible());
    // (1600 - 641) / 2 = 479, (900 - 225) / 2 + 100 = 437, both halvings toward zero.
    QCOMPARE(m_panel->geometry(), QRect(479, 437, 641, 225));
    // The same rule: (1001 - 641) / 2 = 180 across, (601 - 225) / 2 = 188 plus 100 down.
    QCOMPARE(EffectPanel::placement(QRect(100, 50, 1001, 601), QSize(641, 225)),
             QPoint(100 + 180, 50 + 188 + 100));

    auto* strip = m_panel->findChild<TemplateStrip*>(u"ImageEnMView3"_s);
    QVERIFY(strip);
    QCOMPARE(strip->count(), 2);
    QCOMPARE(strip->templateFileAt(0), u"two.dll"_s);
    QCOMPARE(strip->templateFileAt(1), u"five.dll"_s);
    QCOMPARE(strip->currentRow(), 0);

    // Hidden and shown again: the strip is not read a second time, even when the catalogue changed.
    m_panel->toggle(screen);
    QVERIFY(!m_panel->isVisible());
    test::addCatalogueRow(m_program->path(), pngOf(Qt::darkYellow), u"later.dll"_s);
    strip->setCurrentRow(1);
    m_panel->toggle(screen);
    QVERIFY(m_panel->isVisible());
    QCOMPARE(strip->count(), 2);
    QCOMPARE(strip->currentRow(), 1);
}

// A drop on row 1 selects the five-slot template and builds; the build may take up to 60 seconds.
// With three photos for five slots, slot 3 repeats slot 0, every photo is scaled to the 24 by 24
// slot, and afterwards the progress bar is hidden and the strip enabled again.
void EffectPanelTest::dropOnATemplateBuildsTheMovieAndPlaysIt() {
    m_panel->toggle(QRect(0, 0, 1600, 900));
    auto* strip = m_panel->findChild<TemplateStrip*>(u"ImageEnMView3"_s);
    QSignalSpy finished(m_panel, &EffectPanel::buildFinished);
    dropOn(strip->viewport(), strip->visualItemRect(strip->item(1)).center());
    QCOMPARE(strip->currentRow(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);

    const QString movie = m_program->file(u"OK.swf"_s);
    QCOMPARE(m_played, QStringList{movie});
    QFile file(movie);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto found = test::slotsOf(file.readAll());
    QCOMPARE(found.size(), size_t(5)); // the five-slot template, under the drop point
    QCOMPARE(found[3].data, found[0].data);
    QCOMPARE(QImage::fromData(found[0].data, "JPG").size(), QSize(24, 24));
    QVERIFY(!m_panel->findChild<QProgressBar*>(u"effectProgress"_s)->isVisible());
    QVERIFY(strip->isEnabled());
}

// No thumbnail lies 40 pixels right of the last one, so the selection stays at row 0 and the
// two-slot template is used.
void EffectPanelTest::dropBesideTheThumbnailsUsesTheSelectedTemplate() {
    m_panel->toggle(QRect(0, 0, 1600, 900));
    auto* strip = m_panel->findChild<TemplateStrip*>(u"ImageEnMView3"_s);
    QSignalSpy finished(m_panel, &EffectPanel::buildFinished);
    const QRect last = strip->visualItemRect(strip->item(1));
    dropOn(strip->viewport(), QPoint(last.right() + 40, last.center().y()));
    QCOMPARE(strip->currentRow(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QFile file(m_program->file(u"OK.swf"_s));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(test::slotsOf(file.readAll()).size(), size_t(2));
}

// Even with no photos the row under the drop is selected, but no build starts and no movie is
// written or played.
void EffectPanelTest::dropWithoutPhotosBuildsNothing() {
    m_panel->toggle(QRect(0, 0, 1600, 900));
    auto* strip = m_panel->findChild<TemplateStrip*>(u"ImageEnMView3"_s);
    m_selected.clear();
    dropOn(strip->viewport(), strip->visualItemRect(strip->item(1)).center());
    QCOMPARE(strip->currentRow(), 1);
    QVERIFY(!m_panel->isBuilding());
    QVERIFY(m_played.isEmpty());
    QVERIFY(!QFile::exists(m_program->file(u"OK.swf"_s)));
}

QTEST_MAIN(EffectPanelTest)
#include "tst_effectpanel.moc"
