// The print preview as the counter staff use it, driven offscreen by its named controls.
#include "ReadOnlyFolder.h"
#include "export/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tarvolin::exporting;

namespace {

// Two A4 pages that differ: a black block at the top of the first, at the bottom of the second.
ReportDocument twoPages() {
    ReportDocument document;
    for (int i = 0; i < 2; ++i) {
        LaidOutPage page;
        // Sizes and rectangles are in millimetres: 210 by 297 is A4, and the block spans y 20 to
        // 50 on the first page and y 250 to 280 on the second.
        page.size = QSizeF(210, 297);
        PlacedObject block;
        block.object.kind = ReportObject::Kind::Box;
        block.object.rect = QRectF(20, i == 0 ? 20 : 250, 170, 30);
        block.object.fill.kind = ReportFill::Kind::Solid;
        block.object.fill.color = Qt::black;
        block.object.text = QString::number(i + 1);
        page.objects.push_back(block);
        document.pages.push_back(page);
    }
    return document;
}

// Looks up a named descendant of the given type and ends the whole run with qFatal when there is
// none, so a renamed control stops the test instead of being dereferenced as null.
template <typename T> T* child(QWidget& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// Types the file name into the next export file dialog and accepts it, from inside its own loop.
void answerFileDialog(const QString& path) {
    // The lambda holds a shared_ptr to itself, which keeps it alive between the timer callbacks
    // that reschedule it.
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [path, poll](int triesLeft) {
        // Triggering the export blocks in the file dialog's own modal loop, and these timer
        // callbacks run inside that loop.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->objectName() == u"ExportFileDialog"_s) {
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        } else if (triesLeft > 0) {
            // Retries every 10 ms, up to 300 times (about three seconds). After that it stops
            // quietly and leaves the failure to the test's own checks.
            QTimer::singleShot(10, [poll, triesLeft] { (*poll)(triesLeft - 1); });
        }
    };
    // A zero delay defers the first poll until an event loop runs, which is the dialog's once the
    // action has been triggered.
    QTimer::singleShot(0, [poll] { (*poll)(300); });
}

int pdfPageCount(const QString& path) {
    // When pdfinfo is installed, its "Pages:" line is trusted, and the result is -1 if no such
    // line is printed.
    const QString pdfinfo = QStandardPaths::findExecutable(u"pdfinfo"_s);
    if (!pdfinfo.isEmpty()) {
        QProcess process;
        process.start(pdfinfo, {path});
        process.waitForFinished();
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const auto match = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(out);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    int pages = 0;
    // Latin-1 maps each byte to one character, so binary PDF streams can be searched. "/Page"
    // followed by anything but s skips "/Pages".
    for (auto it =
             QRegularExpression(u"/Type\\s*/Page[^s]"_s).globalMatch(QString::fromLatin1(file.readAll()));
         it.hasNext(); it.next())
        ++pages;
    return pages;
}

// The first CUPS queue whose device is CUPS-PDF, or nothing when there is no scheduler or queue.
QString cupsPdfQueue() {
    const QString lpstat = QStandardPaths::findExecutable(u"lpstat"_s);
    if (lpstat.isEmpty())
        return {};
    QProcess process;
    process.start(lpstat, {u"-v"_s});
    // The call waits at most five seconds, and a nonzero exit, as when no scheduler is reachable,
    // yields no queue.
    if (!process.waitForFinished(5000) || process.exitCode() != 0)
        return {};
    // With multiline matching, ^ anchors at each output line, so "device for PDF: cups-pdf:/"
    // yields "PDF".
    const auto match =
        QRegularExpression(u"^device for (\\S+): cups-pdf:"_s, QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(process.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1) : QString();
}

// CUPS-PDF writes each job into the submitting user's home, which it takes from the password
// database rather than from HOME.
QString cupsPdfOutputFolder() {
    const passwd* user = getpwuid(getuid());
    // The PDF subfolder of that home is where new jobs appear. An unknown user gives an empty
    // path.
    return user ? QFile::decodeName(user->pw_dir) + u"/PDF"_s : QString();
}

} // namespace

class TestPreviewWindow : public QObject {
    Q_OBJECT

private slots:
    void buttons_data();
    void buttons();
    void exportMenuItemsInOrder();
    void pagesTurnAndStatusFollows();
    void zoomModesChangeShownSize();
    void wheelScrollsTwentyPixelsPerNotch();
    void pdfExportWritesEveryPage();
    void imageExportWritesOneFilePerPage_data();
    void imageExportWritesOneFilePerPage();
    void sheetExportsWriteTheChosenFile_data();
    void sheetExportsWriteTheChosenFile();
    void exportIntoUnwritableFolderNamesTheFile_data();
    void exportIntoUnwritableFolderNamesTheFile();
    void eachPreviewIsItsOwnWindow();
    void templateThatCannotBePreparedOpensEmpty_data();
    void templateThatCannotBePreparedOpensEmpty();
    void printsThroughCupsPdfQueue();
};

// Builds one row per button, BitBtn1 to BitBtn13, with the captions in toolbar order. Only index
// 1, the second button, is expected to be disabled.
void TestPreviewWindow::buttons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    const QStringList captions{u"打印"_s, u"设计"_s, u"首页"_s, u"前页"_s, u"下页"_s, u"尾页"_s, u"100%"_s,
                               u"整页"_s, u"页宽"_s, u"多页"_s, u"设置"_s, u"倒出"_s, u"关闭"_s};
    for (int i = 0; i < captions.size(); ++i) {
        const QString name = u"BitBtn%1"_s.arg(i + 1);
        QTest::newRow(qPrintable(name)) << name << captions[i] << (i != 1);
    }
}

void TestPreviewWindow::buttons() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    PreviewWindow window(twoPages());
    // Every row also checks the window's object name and title.
    QCOMPARE(window.objectName(), u"TFormdayin2"_s);
    QCOMPARE(window.windowTitle(), u"打印预览"_s);
    auto* button = child<QPushButton>(window, name);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->isEnabled(), enabled);
}

void TestPreviewWindow::exportMenuItemsInOrder() {
    PreviewWindow window(twoPages());
    auto* menu = child<QMenu>(window, u"PopupMenu1"_s);
    QStringList items;
    // Joining name, text and state into one string per action lets one list comparison check
    // order, captions and enabled state together.
    for (QAction* action : menu->actions())
        items << action->objectName() + u'|' + action->text() + u'|' +
                     (action->isEnabled() ? u"on"_s : u"off"_s);
    QCOMPARE(items,
             (QStringList{u"EXCEL2|Excel-电子表格|on"_s, u"RTF2|RTF-Word 文件|on"_s,
                          u"html2|Html--网页文件|on"_s, u"PDF2|PDF---文件|on"_s, u"BMP2|BMP---图片|on"_s,
                          u"JPG2|JPG---图片|on"_s, u"tif2|TIF---图片|on"_s, u"txt2|纯文本 点阵打印机|on"_s}));
}

void TestPreviewWindow::pagesTurnAndStatusFollows() {
    PreviewWindow window(twoPages());
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* status = child<QLabel>(window, u"StatusPanel1"_s);
    auto* canvas = child<QScrollArea>(window, u"frxP1"_s)->widget();
    // The status label reads as page 1 of 2 before any button is pressed.
    QCOMPARE(status->text(), u"第1页  共2页"_s);
    const QImage first = canvas->grab().toImage();

    const auto click = [&](const char* name, const QString& expected) {
        QTest::mouseClick(child<QPushButton>(window, QString::fromLatin1(name)), Qt::LeftButton);
        QCOMPARE(status->text(), expected);
    };
    // BitBtn5 moves to the next page, and pressing it again on the last page keeps page 2 instead
    // of wrapping. BitBtn4 likewise stops at page 1.
    click("BitBtn5", u"第2页  共2页"_s);
    // Comparing grabbed pixels proves the canvas itself changed, not only the label.
    QVERIFY(canvas->grab().toImage() != first); // the second page is what is shown now
    click("BitBtn5", u"第2页  共2页"_s);
    click("BitBtn4", u"第1页  共2页"_s);
    QCOMPARE(canvas->grab().toImage(), first);
    click("BitBtn4", u"第1页  共2页"_s);
    // BitBtn6 jumps to the last page and BitBtn3 to the first.
    click("BitBtn6", u"第2页  共2页"_s);
    click("BitBtn3", u"第1页  共2页"_s);

    // With many pages shown, a click on the second page makes it the current one.
    QTest::mouseClick(child<QPushButton>(window, u"BitBtn10"_s), Qt::LeftButton);
    // In many-page mode the two pages lie side by side, so a point three quarters across the
    // canvas falls on the second page.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(canvas->width() * 3 / 4, canvas->height() / 2));
    QCOMPARE(status->text(), u"第2页  共2页"_s);
    click("BitBtn4", u"第1页  共2页"_s);
}

void TestPreviewWindow::zoomModesChangeShownSize() {
    PreviewWindow window(twoPages());
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* area = child<QScrollArea>(window, u"frxP1"_s);
    const auto press = [&](const char* name) {
        QTest::mouseClick(child<QPushButton>(window, QString::fromLatin1(name)), Qt::LeftButton);
        return area->widget()->size();
    };
    // The viewport size without scroll bars is the room the fit modes have to fill.
    const QSize view = area->maximumViewportSize();

    const QSize actual = press("BitBtn7");
    // At 100% the canvas is the 210 mm page width at the logical DPI plus 20 pixels. For example,
    // at 96 dpi 210 / 25.4 * 96 ≈ 793.7, which rounds to 794, giving 814.
    QCOMPARE(actual.width(), qRound(210 / 25.4 * window.logicalDpiX()) + 20);
    // Whole page must fit the view's height and be narrower than at 100%.
    const QSize whole = press("BitBtn8");
    QVERIFY2(whole.height() <= view.height() && whole.width() < actual.width(),
             qPrintable(u"%1x%2"_s.arg(whole.width()).arg(whole.height())));
    const QSize width = press("BitBtn9");
    // Page width fills the view's width to within 60 pixels and leaves the page taller than the
    // view, so it scrolls.
    QVERIFY(width.width() <= view.width() && width.width() > view.width() - 60);
    QVERIFY(width.height() > view.height());
    const QSize many = press("BitBtn10");
    // Both pages side by side, together in the view.
    QVERIFY(many.width() > many.height());
    QVERIFY(many.width() <= view.width() && many.height() <= view.height());
    // Returning to 100% restores exactly the first size, so switching modes leaves no drift.
    QCOMPARE(press("BitBtn7"), actual);
}

void TestPreviewWindow::wheelScrollsTwentyPixelsPerNotch() {
    PreviewWindow window(twoPages());
    window.resize(900, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* area = child<QScrollArea>(window, u"frxP1"_s);
    QScrollBar* bar = area->verticalScrollBar();
    // A range above 100 keeps the steps below, which reach 60, from being clamped.
    QVERIFY(bar->maximum() > 100);
    const auto turn = [](QWidget* target, int delta) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        // An angle delta of 120 is one notch, and a negative one scrolls down. The expected values
        // trace 20 pixels per notch: -120 gives 20, -240 adds 40 for 60, then +120 gives 40 and
        // -120 gives 60.
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    // Sent wheel events do not travel up to the parents, so each goes where a real one arrives.
    turn(area->viewport(), -120);
    QCOMPARE(bar->value(), 20);
    turn(area->viewport(), -240);
    QCOMPARE(bar->value(), 60);
    // A wheel turned over the window outside the scroll area must still move the pages.
    turn(&window, 120); // over the button bar, say
    QCOMPARE(bar->value(), 40);
    turn(bar, -120);
    QCOMPARE(bar->value(), 60);
}

void TestPreviewWindow::pdfExportWritesEveryPage() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"订单.pdf"_s);
    PreviewWindow window(twoPages());
    window.show();
    // The dialog answer is scheduled before the trigger because the trigger does not return until
    // the dialog closes.
    answerFileDialog(path);
    child<QAction>(window, u"PDF2"_s)->trigger();
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(pdfPageCount(path), 2);
}

void TestPreviewWindow::imageExportWritesOneFilePerPage_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("bmp") << u"BMP2"_s << u"bmp"_s;
    QTest::newRow("jpg") << u"JPG2"_s << u"jpg"_s;
    QTest::newRow("tif") << u"tif2"_s << u"tif"_s;
}

void TestPreviewWindow::imageExportWritesOneFilePerPage() {
    QFETCH(QString, item);
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    PreviewWindow window(twoPages());
    window.show();
    // The export appends _1 and _2 before the suffix, one file per page, and the listing must hold
    // those two files and nothing else.
    answerFileDialog(dir.filePath(u"订单."_s + suffix));
    child<QAction>(window, item)->trigger();

    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{u"订单_1."_s + suffix, u"订单_2."_s + suffix}));
    for (int page = 1; page <= 2; ++page) {
        const QImage image(dir.filePath(u"订单_%1.%2"_s.arg(page).arg(suffix)));
        // 210 mm at 300 dpi is 2480 pixels and 297 mm is 3508.
        QCOMPARE(image.size(), QSize(2480, 3508)); // A4 at 300 dpi
        // Dots per metre times 0.0254 gives dots per inch.
        QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 300);
        QCOMPARE(qRound(image.dotsPerMeterY() * 0.0254), 300);
        // The block sits at the top of the first page and at the bottom of the second.
        const int blockY = page == 1 ? 400 : 3100;
        // A grey level below 60 is the black block, and one above 200 is bare paper.
        QVERIFY(qGray(image.pixel(1240, blockY)) < 60);
        QVERIFY(qGray(image.pixel(1240, page == 1 ? 3100 : 400)) > 200);
    }
}

void TestPreviewWindow::sheetExportsWriteTheChosenFile_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("xlsx") << u"EXCEL2"_s << u"xlsx"_s;
    QTest::newRow("rtf") << u"RTF2"_s << u"rtf"_s;
    QTest::newRow("html") << u"html2"_s << u"html"_s;
    QTest::newRow("txt") << u"txt2"_s << u"txt"_s;
}

// What each file holds is the exports' own tests; here the menu item writes the file named in
// the dialog, and the text export then offers the printer.
void TestPreviewWindow::sheetExportsWriteTheChosenFile() {
    QFETCH(QString, item);
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"订单."_s + suffix);
    PreviewWindow window(twoPages());
    window.show();
    answerFileDialog(path);
    QString offered;
    QTimer refuser;
    // Every 10 ms, any print dialog is rejected and its object name kept, so the test learns which
    // export offered the printer without printing.
    QObject::connect(&refuser, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            offered = dialog->objectName();
            dialog->reject();
        }
    });
    refuser.start(10);
    child<QAction>(window, item)->trigger();
    QVERIFY(QFileInfo(path).size() > 0);
    // Only the plain-text export may offer a print dialog, and its name must be TextPrintDialog.
    QCOMPARE(offered, item == u"txt2"_s ? u"TextPrintDialog"_s : QString());
}

void TestPreviewWindow::exportIntoUnwritableFolderNamesTheFile_data() {
    // Reuses the four sheet rows and adds PDF.
    sheetExportsWriteTheChosenFile_data();
    QTest::newRow("pdf") << u"PDF2"_s << u"pdf"_s;
}

void TestPreviewWindow::exportIntoUnwritableFolderNamesTheFile() {
    QFETCH(QString, item);
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"订单."_s + suffix);
    tarvolin::test::ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.isEffective())
        QSKIP("cannot make a folder read-only here");
    PreviewWindow window(twoPages());
    window.show();
    answerFileDialog(path);
    QString boxText;
    QTimer closer;
    // Keeps the text of the first error box and closes it. It also rejects the print dialog the
    // text export would otherwise leave open.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = shown->text();
            shown->accept();
        } else if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    closer.start(10);
    child<QAction>(window, item)->trigger();
    // The message must name the file with native separators, and no partial file may be left
    // behind.
    QVERIFY2(boxText.contains(QDir::toNativeSeparators(path)), qPrintable(boxText));
    QVERIFY(!QFileInfo::exists(path));
}

void TestPreviewWindow::eachPreviewIsItsOwnWindow() {
    QWidget main;
    QPointer<PreviewWindow> first = showOrderSheetPreview(&main, twoPages());
    // A preview of an empty document shows page 0 of 0.
    QPointer<PreviewWindow> second = showOrderSheetPreview(&main, ReportDocument{});
    QVERIFY(first && second && first != second);
    QVERIFY(first->isWindow() && first->isVisible());
    QCOMPARE(first->windowModality(), Qt::NonModal);
    QCOMPARE(child<QLabel>(*second, u"StatusPanel1"_s)->text(), u"第0页  共0页"_s);
    QCOMPARE(child<QLabel>(*first, u"StatusPanel1"_s)->text(), u"第1页  共2页"_s);
    // BitBtn13 closes the window. QTRY_VERIFY waits because the QPointer only clears once the
    // window is deleted, while the other preview must stay open.
    QTest::mouseClick(child<QPushButton>(*first, u"BitBtn13"_s), Qt::LeftButton);
    QTRY_VERIFY(!first);
    QVERIFY(second && second->isVisible());
}

void TestPreviewWindow::templateThatCannotBePreparedOpensEmpty_data() {
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("box");
    // A template file that does not exist must open the preview with no error box. The truncated
    // XML must raise a box naming the file and a line.
    QTest::newRow("missing") << QByteArray() << QString();
    QTest::newRow("broken") << QByteArray("<report>\n<page>\n<band kind=\"MasterData\" height=\"6\"/>\n")
                            << u"第 3 行"_s;
}

void TestPreviewWindow::templateThatCannotBePreparedOpensEmpty() {
    QFETCH(QByteArray, content);
    QFETCH(QString, box);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"rose.fr3"_s);
    // An empty content means no file is written, so the missing case passes a path that does not
    // exist.
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString boxText;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = shown->text();
            shown->accept();
        }
    });
    closer.start(10);
    QWidget main;
    // In both cases a visible window still opens, with no pages.
    QPointer<PreviewWindow> window = showOrderSheetPreview(&main, path, {}, u"张三"_s, u"123"_s);
    QVERIFY(window && window->isVisible());
    QCOMPARE(child<QLabel>(*window, u"StatusPanel1"_s)->text(), u"第0页  共0页"_s);
    if (box.isEmpty()) {
        QCOMPARE(boxText, QString());
    } else {
        QVERIFY2(boxText.contains(path) && boxText.contains(box), qPrintable(boxText));
    }
}

void TestPreviewWindow::printsThroughCupsPdfQueue() {
    const QString queue = cupsPdfQueue();
    if (queue.isEmpty())
        QSKIP("no CUPS-PDF queue: start cupsd and add one (lpadmin -p PDF -v cups-pdf:/ -E) to run this");
    const QDir output(cupsPdfOutputFolder());
    // Listing the folder beforehand lets the new job's file be told apart from older ones.
    const QStringList before = output.entryList({u"*.pdf"_s}, QDir::Files);

    PreviewWindow window(twoPages());
    window.show();
    bool answered = false;
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [&, poll](int triesLeft) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->objectName() == u"PrintDialog"_s) {
            const auto boxes = dialog->findChildren<QComboBox*>();
            for (QComboBox* box : boxes) {
                if (box->findText(queue) >= 0)
                    box->setCurrentIndex(box->findText(queue));
            }
            answered = true;
            dialog->accept();
        } else if (triesLeft > 0) {
            QTimer::singleShot(10, [poll, triesLeft] { (*poll)(triesLeft - 1); });
        }
    };
    QTimer::singleShot(0, [poll] { (*poll)(300); });
    // The click returns only after the print dialog closes, so answered is already set when
    // checked.
    child<QPushButton>(window, u"BitBtn1"_s)->click();
    QVERIFY(answered);

    // The scheduler converts the job on its own time.
    QString printed;
    // Rescans for up to 60 seconds. Requiring two pages also waits until the converted file is
    // complete, not merely present.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QStringList now = output.entryList({u"*.pdf"_s}, QDir::Files);
            for (const QString& name : now) {
                if (!before.contains(name))
                    printed = output.filePath(name);
            }
            return !printed.isEmpty() && pdfPageCount(printed) == 2;
        }(),
        60000);
    // The printed file is removed from the user's folder after the check.
    QFile::remove(printed);
}

QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"
