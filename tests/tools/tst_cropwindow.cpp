// The crop window driven as a user would: selections drawn with the mouse, double clicks, the
// buttons and the save question, on photo files in a temporary folder.
#include "browse/JpegDecoder.h"
#include "tools/CropView.h"
#include "tools/CropWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::tools;

namespace {

// An empty array stands for an unreadable file, so byte comparisons of the photo before and after
// still run.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fills a gradient (red across, green down) so that the JPEG has varied content; x * 255 / width
// stays within 0 to 254.
QString writePhoto(const QString& path, const QSize& size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
    }
    picture.save(path, "JPEG", 92);
    return path;
}

// Reads only the JPEG header to learn the stored size; an empty QSize means no header could be
// read.
QSize storedSize(const QString& path) {
    browse::JpegDecoder decoder;
    const auto header = decoder.readHeader(readAll(path));
    return header ? header->size : QSize();
}

// Moves and presses report the left button as held; a release reports the left button with nothing
// held, as Qt delivers them.
void send(QWidget* widget, QEvent::Type type, const QPointF& point) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, point, widget->mapToGlobal(point), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The move to the midpoint comes before the move to the end, so the view sees a drag in progress
// and not a jump.
void drag(QWidget* widget, const QPointF& from, const QPointF& to) {
    send(widget, QEvent::MouseButtonPress, from);
    send(widget, QEvent::MouseMove, (from + to) / 2);
    send(widget, QEvent::MouseMove, to);
    send(widget, QEvent::MouseButtonRelease, to);
}

// Press, release, double click, release is the order Qt delivers for a real double click.
void doubleClick(QWidget* widget, const QPointF& point) {
    send(widget, QEvent::MouseButtonPress, point);
    send(widget, QEvent::MouseButtonRelease, point);
    send(widget, QEvent::MouseButtonDblClick, point);
    send(widget, QEvent::MouseButtonRelease, point);
}

} // namespace

// Each test opens a new crop window on a freshly written 600 by 400 photo and closes it in
// cleanup.
class TestCropWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void freeSelectionByMouseCrops();
    void doubleClickWithoutSelectionTellsSo();
    void proportionalCropSavesThatProportion();
    void proportionPartsMustBePositiveWholeNumbers_data();
    void proportionPartsMustBePositiveWholeNumbers();
    void noToTheQuestionKeepsTheWindow();
    void photoThatFailedToLoadIsNeverSaved();

private:
    // Answers the next message box with `button` and keeps its text.
    void answer(QMessageBox::StandardButton button);
    void openWindow(const QString& path);
    // The crop view is found by its object name, so these tests depend on that name.
    CropView* view() const { return m_window->findChild<CropView*>(u"cen1"_s); }
    QPushButton* pushButton(const QString& name) const { return m_window->findChild<QPushButton*>(name); }

    // One folder serves the whole test object; init rewrites photo.jpg before each test, so a save
    // from one test never reaches the next.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<CropWindow> m_window;
    QStringList m_boxTexts;
};

void TestCropWindow::init() {
    m_path = writePhoto(m_dir.filePath(u"photo.jpg"_s), QSize(600, 400));
    m_boxTexts.clear();
}

void TestCropWindow::cleanup() {
    m_window.reset();
}

// The message box runs its own modal loop and blocks the click that opened it, so the answer must
// be armed first; the timer then fires inside that loop every 10 ms. It records the text and stops
// and deletes itself before clicking, so a later box is not answered by it.
void TestCropWindow::answer(QMessageBox::StandardButton button) {
    auto* timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [this, timer, button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            m_boxTexts << box->text();
            timer->stop();
            timer->deleteLater();
            box->button(button)->click();
        }
    });
    timer->start();
}

// Waits until the window is exposed and the loading has finished (QTRY_VERIFY keeps the event loop
// running), then checks the title and that the path field shows the opened file.
void TestCropWindow::openWindow(const QString& path) {
    m_window = std::make_unique<CropWindow>(path);
    m_window->resize(800, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY(!m_window->isLoading());
    QCOMPARE(m_window->windowTitle(), u"裁剪照片"_s);
    QCOMPARE(m_window->findChild<QLineEdit*>(u"Edit1"_s)->text(), path);
}

// The drag runs from a quarter to three quarters of the shown picture; the expected pixels go
// through toPicture, so the check holds at any scale. A double click inside crops to the selection
// and clears it without touching the file, and Button4 returns to the whole photo.
void TestCropWindow::freeSelectionByMouseCrops() {
    openWindow(m_path);
    QVERIFY(m_window->isLoaded());
    CropView* cen1 = view();
    const QRectF shown = cen1->pictureRect();
    const QPointF from = shown.topLeft() + QPointF(shown.width() / 4, shown.height() / 4);
    const QPointF to = shown.topLeft() + QPointF(shown.width() / 2, shown.height() * 3 / 4);
    drag(cen1, from, to);
    const QRect expected = QRectF(cen1->toPicture(from), cen1->toPicture(to)).toRect();
    QCOMPARE(cen1->selection().pixelRect(), expected);
    QCOMPARE(cen1->toolTip(), u"选择好裁剪区域后，双击鼠标左键即可完成裁剪！"_s);

    doubleClick(cen1, (from + to) / 2);
    QCOMPARE(m_window->region(), expected);
    QVERIFY(cen1->selection().isEmpty());
    // The photo file changes only on a confirmed save.
    QCOMPARE(storedSize(m_path), QSize(600, 400));
    pushButton(u"Button4"_s)->click();
    QCOMPARE(m_window->region(), QRect(0, 0, 600, 400));
}

// With nothing selected, the double click brings up a hint box and the region stays the whole
// photo.
void TestCropWindow::doubleClickWithoutSelectionTellsSo() {
    openWindow(m_path);
    answer(QMessageBox::Ok);
    doubleClick(view(), view()->rect().center());
    QCOMPARE(m_boxTexts, QStringList{u"请先选择剪切区域！选择好区域后，双击。"_s});
    QCOMPARE(m_window->region(), QRect(0, 0, 600, 400));
}

// RadioButton2 with parts 3 and 2 asks for 3:2; the drag is only 9 pixels high, so the proportion
// sets the height. Yes is armed before Button2, whose question blocks, and the saved size may
// differ from 3:2 by up to a pixel of rounding.
void TestCropWindow::proportionalCropSavesThatProportion() {
    openWindow(m_path);
    m_window->findChild<QRadioButton*>(u"RadioButton2"_s)->click();
    m_window->findChild<QComboBox*>(u"ComboBox1"_s)->setCurrentText(u"3"_s);
    m_window->findChild<QComboBox*>(u"ComboBox2"_s)->setCurrentText(u"2"_s);
    CropView* cen1 = view();
    const QRectF shown = cen1->pictureRect();
    const QPointF from = shown.topLeft() + QPointF(shown.width() * 0.13, shown.height() * 0.21);
    drag(cen1, from, from + QPointF(shown.width() * 0.37, 9));
    doubleClick(cen1, cen1->toWidget(cen1->selection().rect()).center());
    QVERIFY(m_window->region() != QRect(0, 0, 600, 400));

    answer(QMessageBox::Yes);
    pushButton(u"Button2"_s)->click();
    QCOMPARE(m_boxTexts, QStringList{u"提示：保存后原图将被覆盖，是否保存？"_s});
    QVERIFY(m_window->saved());
    QVERIFY(!m_window->isVisible());
    const QSize saved = storedSize(m_path);
    QCOMPARE(saved, m_window->region().size());
    QVERIFY2(std::abs(saved.height() - saved.width() * 2.0 / 3) <= 1.0,
             qPrintable(u"%1x%2"_s.arg(saved.width()).arg(saved.height())));
}

// Each row pairs one bad width or height with the message it must bring up; "1.5" fails as a
// fraction, not as text.
void TestCropWindow::proportionPartsMustBePositiveWholeNumbers_data() {
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty width") << QString() << u"2"_s << u"请输入裁剪宽度！"_s;
    QTest::newRow("empty height") << u"3"_s << QString() << u"请输入裁剪高度！"_s;
    QTest::newRow("text") << u"abc"_s << u"2"_s << u"裁剪宽度只能是正整数！"_s;
    QTest::newRow("zero") << u"0"_s << u"2"_s << u"裁剪宽度只能是正整数！"_s;
    QTest::newRow("negative height") << u"3"_s << u"-2"_s << u"裁剪高度只能是正整数！"_s;
    QTest::newRow("fraction") << u"1.5"_s << u"2"_s << u"裁剪宽度只能是正整数！"_s;
}

// The parts are checked when the drag starts, so the message appears and no selection is made.
void TestCropWindow::proportionPartsMustBePositiveWholeNumbers() {
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, message);
    openWindow(m_path);
    m_window->findChild<QRadioButton*>(u"RadioButton2"_s)->click();
    m_window->findChild<QComboBox*>(u"ComboBox1"_s)->setCurrentText(width);
    m_window->findChild<QComboBox*>(u"ComboBox2"_s)->setCurrentText(height);
    answer(QMessageBox::Ok);
    const QRectF shown = view()->pictureRect();
    drag(view(), shown.topLeft() + QPointF(10, 10), shown.center());
    QCOMPARE(m_boxTexts, QStringList{message});
    QVERIFY(view()->selection().isEmpty());
}

// Answering No leaves the window open, keeps the cropped region and leaves the file's bytes
// unchanged; Button5 reloads the whole photo, which is awaited like the first load.
void TestCropWindow::noToTheQuestionKeepsTheWindow() {
    openWindow(m_path);
    const QByteArray before = readAll(m_path);
    const QRectF shown = view()->pictureRect();
    drag(view(), shown.topLeft() + QPointF(20, 20), shown.center());
    doubleClick(view(), shown.topLeft() + QPointF(40, 40));
    const QRect cropped = m_window->region();

    answer(QMessageBox::No);
    pushButton(u"Button2"_s)->click();
    QCOMPARE(m_boxTexts.size(), 1);
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->saved());
    QCOMPARE(m_window->region(), cropped);
    QCOMPARE(readAll(m_path), before);

    // "重来" shows the whole photo again and leaves the file alone.
    pushButton(u"Button5"_s)->click();
    QTRY_VERIFY(!m_window->isLoading());
    QCOMPARE(m_window->region(), QRect(0, 0, 600, 400));
    QCOMPARE(readAll(m_path), before);
}

// Half of a valid JPEG does not load; the error names the file, saving is refused with a message,
// and the cut file stays exactly as written.
void TestCropWindow::photoThatFailedToLoadIsNeverSaved() {
    const QString path = m_dir.filePath(u"cut.jpg"_s);
    const QByteArray whole = readAll(m_path);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(whole.left(whole.size() / 2));
    }
    openWindow(path);
    QVERIFY(!m_window->isLoaded());
    QVERIFY(m_window->loadError().contains(u"cut.jpg"_s));

    answer(QMessageBox::Ok);
    pushButton(u"Button2"_s)->click();
    QCOMPARE(m_boxTexts, QStringList{u"照片没有读出来，不能保存。"_s});
    QVERIFY(m_window->isVisible());
    QCOMPARE(readAll(path), whole.left(whole.size() / 2));
}

QTEST_MAIN(TestCropWindow)
#include "tst_cropwindow.moc"
