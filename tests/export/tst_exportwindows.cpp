// The export windows as the counter staff meet them, driven offscreen by their named controls.
#include "ExportFixture.h"
#include "ReadOnlyFolder.h"
#include "StallingGate.h"
#include "browse/CustomerSession.h"
#include "browse/FolderTree.h"
#include "data/Query.h"
#include "export/ExportContext.h"
#include "export/ExportWindow.h"
#include "export/ExportWindows.h"
#include "export/FolderNames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <deque>
#include <functional>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::exporting;

namespace {

// Acts on the modal windows as they come up: modal windows run their own event loop, so the
// test works from inside it, one step after the other. A modal window that no step expects is
// recorded and closed, and a failed check closes them all, so a wrong turn fails instead of
// hanging.
class Script {
public:
    // The 5 ms timer keeps firing inside the nested event loop of every modal window. The Script
    // must therefore exist before the call that opens the first window, and it stops polling when
    // it goes out of scope.
    Script() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

    // Steps run strictly in the order queued. Each tick tests only the front step's ready(), so a
    // later step whose condition already holds still waits its turn. Each action runs once.
    void when(std::function<bool()> ready, std::function<void()> action) {
        m_steps.push_back({std::move(ready), std::move(action)});
    }
    // The next modal window with this object name.
    void whenWindow(const QString& name, std::function<void(QWidget*)> action) {
        // take() marks the window as handled, so the same window cannot satisfy a later step while
        // it stays open. The dialog that waits hidden behind the export window is one such case.
        when([this, name] { return fresh() && fresh()->objectName() == name; },
             [this, action] { action(take()); });
    }
    // The next message box: its text is recorded, then the button is pressed.
    void whenBox(QMessageBox::StandardButton button) {
        // Any message box is ready, whatever its title or text. Tests check the text afterwards
        // through boxes().
        when([this] { return qobject_cast<QMessageBox*>(fresh()) != nullptr; },
             [this, button] {
                 auto* box = qobject_cast<QMessageBox*>(take());
                 // Recorded as "title|text". This is why the tests match with endsWith("|...") or
                 // compare whole "提示|..." strings.
                 m_boxes << box->windowTitle() + u'|' + box->text();
                 // The box must offer the requested standard button, since button() gives null for
                 // a button the box does not have.
                 box->button(button)->click();
             });
    }

    // Steps leave the deque when they are scheduled, not when they run. So this turns true as soon
    // as the last step has become ready.
    bool finished() const { return m_steps.empty(); }
    QStringList boxes() const { return m_boxes; }
    QStringList unexpected() const { return m_unexpected; }

private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> action;
    };

    // The active modal widget counts only if it is visible and not yet handled. m_handled holds
    // QPointers, so a destroyed window's entry becomes null and cannot match a new widget that
    // happens to reuse its address.
    QWidget* fresh() const {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal->isVisible() && !m_handled.contains(modal) ? modal : nullptr;
    }
    QWidget* take() {
        QWidget* modal = fresh();
        m_handled << modal;
        return modal;
    }
    // The m_running guard keeps a second step from being judged ready before the first step's
    // action has changed anything. Without it, a condition that still looks true could fire twice.
    void tick() {
        if (m_running)
            return;
        if (!m_steps.empty() && m_steps.front().ready()) {
            // Run outside the timer's own call: a timer does not fire again while its slot runs,
            // and the action may open the next modal window.
            m_running = true;
            // The action is moved out before pop_front(), so it lives in the lambda after its step
            // is removed from the deque.
            QTimer::singleShot(0, [this, action = std::move(m_steps.front().action)] {
                m_running = false;
                action();
                // A failed QCOMPARE or QVERIFY returns from the action early. Closing every window
                // then lets the export call return, so the failure is reported instead of the test
                // waiting forever.
                if (QTest::currentTestFailed())
                    abandon();
            });
            m_steps.pop_front();
        } else if (m_steps.empty() && fresh()) {
            QWidget* modal = take();
            auto* box = qobject_cast<QMessageBox*>(modal);
            // Message boxes are recorded by their text, and other windows by their object name.
            // Tests compare the list with an empty one.
            m_unexpected << (box ? box->text() : modal->objectName());
            // A modal widget that is not a QDialog is recorded but left open.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);
        }
    }

    // A failed check ends the script: every modal window is closed so the test can report.
    void abandon() {
        // Clearing the steps and stopping the timer ends all further actions. The loop then closes
        // dialogs from the top of the modal stack down, relying on done() hiding each one so the
        // next becomes active. It stops at the first modal widget that is not a QDialog.
        m_steps.clear();
        m_timer.stop();
        while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->done(QDialog::Rejected);
    }

    QTimer m_timer;
    bool m_running = false; // a step is about to act
    std::deque<Step> m_steps;
    // Pointers rather than widgets, so that windows deleted after closing drop out as null.
    QList<QPointer<QWidget>> m_handled;
    QStringList m_boxes;
    QStringList m_unexpected;
};

// A missing control is fatal to the whole test run, not just the current test. Every later check
// on the window would otherwise act on null.
template <typename T> T* child(QWidget* window, const char* name) {
    auto* widget = window->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no control %s", name);
    return widget;
}

// A QLabel of that name is looked for first, then a button. The same helper reads both label and
// button captions, and it is fatal if neither exists.
QString text(QWidget* window, const char* name) {
    if (auto* label = window->findChild<QLabel*>(QString::fromLatin1(name)))
        return label->text();
    return child<QAbstractButton>(window, name)->text();
}

} // namespace

// Each test slot gets a fresh fixture, session and context from init(), and cleanup() tears them
// down again.
class ExportWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nothingChosenSaysSo();
    void exportThroughTheDialogAndTheWindow();
    void cleanupListsTheFolderAnew();
    void everythingShowsAtTheOpeningSize();
    void okNeedsAFolderThatTakesFiles_data();
    void okNeedsAFolderThatTakesFiles();
    void requirementSheet_data();
    void requirementSheet();
    void progressLineKeepsNamesAsTheyAre_data();
    void progressLineKeepsNamesAsTheyAre();
    void closingWhileCopyingAsksAndStops();
    void stopClosesTheWindowWhileAReadIsStuck();
    void folderThatDoesNotAnswerIsSaid();

private:
    // Opens the export window from the dialog, as 倒出到指定的位置 does.
    void openExportWindow(Script& script);

    std::unique_ptr<test::ExportFixture> m_fixture;
    std::unique_ptr<browse::CustomerSession> m_folder;
    std::unique_ptr<ExportContext> m_context;
    // One temporary folder serves every test in the run. cleanup() only empties it of files.
    QTemporaryDir m_documents;
    // Every URL the context asked to open, in order. m_openWorks is what the opener reports back.
    QList<QUrl> m_opened;
    bool m_openWorks = true;
    // Counts calls of the context's reload callback.
    int m_reloads = 0;
};

// Built in dependency order: the session reads the fixture's selection and photo folder, and the
// context refers to the session. A failed QVERIFY here fails the test before it runs.
void ExportWindowsTest::init() {
    m_fixture = std::make_unique<test::ExportFixture>();
    QVERIFY(m_fixture->isValid());
    m_folder = std::make_unique<browse::CustomerSession>(m_fixture->selectionTemplate());
    m_folder->load(m_fixture->photoFolder(), false);
    m_opened.clear();
    m_openWorks = true;
    m_reloads = 0;
    // The context takes the session by reference, so the session must outlive it. cleanup() resets
    // the context first for this reason.
    m_context.reset(new ExportContext{*m_folder, u"13800138000"_s, u"张三"_s, [this] { ++m_reloads; },
                                      [this](const QUrl& url) {
                                          m_opened << url;
                                          return m_openWorks;
                                      },
                                      m_documents.path()});
}

// Torn down in reverse order of init(). Only plain and hidden files are removed from the documents
// folder; subfolders and the folder itself remain for the next test.
void ExportWindowsTest::cleanup() {
    m_context.reset();
    m_folder.reset();
    m_fixture.reset();
    for (const QString& file : QDir(m_documents.path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(QDir(m_documents.path()).filePath(file));
}

// Only queues the step. The caller queues what follows and then starts the export, whose dialog
// this step checks and leaves through BitBtn1.
void ExportWindowsTest::openExportWindow(Script& script) {
    script.whenWindow(u"TFormDaoChushezhi"_s, [](QWidget* dialog) {
        QCOMPARE(dialog->windowTitle(), u"倒出选中的照片"_s);
        QCOMPARE(text(dialog, "introText"), u"如果客户选片结束，那么你可以进行以下的操作，倒出到指定的位置\n"
                                            u"系统会自动把客户选中的图片倒出到磁盘，然后以客户编号加客户姓\n"
                                            u"名作为文件夹并按制作要求生成相应的子文件夹。"_s);
        QCOMPARE(child<QGroupBox>(dialog, "GroupBox1")->title(), u"倒出文件"_s);
        QCOMPARE(text(dialog, "namingRule"), u"倒出文件夹命名=客户电话+客户姓名+倒出时间+倒出已选"_s);
        QCOMPARE(text(dialog, "BitBtn1"), u"倒出到指定的位置"_s);
        child<QPushButton>(dialog, "BitBtn1")->click();
    });
}

// No order is added, so nothing is chosen. The single box is the whole outcome, and the session is
// not reloaded.
void ExportWindowsTest::nothingChosenSaysSo() {
    Script script;
    script.whenBox(QMessageBox::Ok);
    // Returns only after every modal window it opened has closed. The script acts from inside
    // those windows' event loops.
    exportChosenPhotos(nullptr, *m_context);
    QCOMPARE(script.boxes().size(), 1);
    QVERIFY(script.boxes().first().endsWith(u"|没有选中的文件。"_s));
    QCOMPARE(script.unexpected(), QStringList());
    QCOMPARE(m_reloads, 0);
}

// Rows are added after the session listed the folder. Cancelling the dialog still leaves the rows
// cleaned, so the cleanup happens within exportChosenPhotos whatever the dialog's answer.
void ExportWindowsTest::cleanupListsTheFolderAnew() {
    m_fixture->addOrder();
    m_fixture->addRow(u"deleted-outside.jpg"_s, u"放大  数量：1  尺寸：24寸"_s);
    // Copied in after this counter listed the folder, and chosen at another counter: it stays.
    QVERIFY(
        QFile::copy(m_fixture->photo(m_folder->files().first()), m_fixture->photo(u"copied-later.jpg"_s)));
    m_fixture->addRow(u"copied-later.jpg"_s, u"放大  数量：1  尺寸：24寸"_s);
    // Chosen on a counter whose disk ignores case: the key finds its file, and takes its name.
    m_fixture->addRow(u"C.JPG"_s, u"放大  数量：1  尺寸：24寸"_s);

    Script script;
    script.whenWindow(u"TFormDaoChushezhi"_s,
                      [](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
    exportChosenPhotos(nullptr, *m_context);
    QCOMPARE(script.unexpected(), QStringList());
    // The binary collation makes the name match case-sensitive, so "C.JPG" and "c.jpg" are counted
    // apart.
    auto rowsOf = [this](const QString& key) {
        return test::rowsOf(m_fixture->selection(),
                            u"select * from pic where fname='%1' collate binary"_s.arg(key))
            .size();
    };
    QCOMPARE(rowsOf(u"deleted-outside.jpg"_s), 0);
    QCOMPARE(rowsOf(u"copied-later.jpg"_s), 1);
    QCOMPARE(rowsOf(u"C.JPG"_s), 0);
    // The fixture's order may already hold rows for c.jpg, so only "at least one" is checked after
    // the upper-case key was renamed.
    QVERIFY(rowsOf(u"c.jpg"_s) > 0);
}

// The full path: the dialog opens the window, a folder is chosen, OK copies, the window reaches
// Done, 关 闭 closes it and Yes opens the export folder.
void ExportWindowsTest::exportThroughTheDialogAndTheWindow() {
    m_fixture->addOrder();
    m_fixture->addRow(u"deleted-outside.jpg"_s, u"放大  数量：1  尺寸：24寸"_s);
    const QString target = m_fixture->targetFolder();
    QPointer<ExportWindow> window;
    QString exportPath;

    Script script;
    openExportWindow(script);
    script.whenWindow(u"TFormdaochuPATH"_s, [&](QWidget* opened) {
        window = qobject_cast<ExportWindow*>(opened);
        QVERIFY(window);
        // The photo that has gone from the folder is no longer chosen.
        data::Query gone(m_fixture->selection(), u"select * from pic where fname='deleted-outside.jpg'"_s);
        gone.open();
        QVERIFY(gone.isEmpty());
        // ... as one undo step of the session.
        QCOMPARE(m_folder->undoStack()->count(), 1);
        QCOMPARE(m_folder->undoStack()->undoText(), u"删除已不存在的照片的选片记录"_s);

        QVERIFY(!window->parentWidget()->isVisible()); // the dialog waits hidden
        QCOMPARE(window->windowTitle(), u"倒出选中的图片文件"_s);
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QCOMPARE(text(window, "Button2"), u"确 定"_s);
        QCOMPARE(text(window, "Button1"), u"关 闭"_s);
        for (const char* shown : {"Panel1", "ShellTreeView1", "Button2", "Button1"})
            QVERIFY2(child<QWidget>(window, shown)->isVisible(), shown);
        for (const char* hidden : {"Label4", "Label5", "Label7", "Pb1", "Edit1"})
            QVERIFY2(!child<QWidget>(window, hidden)->isVisible(), hidden);
        // Fields 0 to 1 split on '-'. For "13800138000-张三-…秒-倒出已选" this gives "13800138000-张三",
        // which matches the naming rule shown in the dialog.
        QCOMPARE(window->exportFolderName().section(u'-', 0, 1), u"13800138000-张三"_s);
        QVERIFY(window->exportFolderName().endsWith(u"秒-倒出已选"_s));

        // Choosing in the tree fills Edit1 with the path, even though Edit1 stays hidden.
        window->folderTree()->selectFolder(target);
        QCOMPARE(child<QLineEdit>(window, "Edit1")->text(), target);
        child<QPushButton>(window, "Button2")->click();
        exportPath = QDir(target).filePath(window->exportFolderName());

        // The click returns with the window already Exporting. Completion is seen later, by the
        // next step polling for Done.
        QCOMPARE(window->state(), ExportWindow::State::Exporting);
        QCOMPARE(text(window, "Label4"), u"请稍候....."_s);
        QCOMPARE(text(window, "Label7"), u"文件进度："_s);
        // 关 闭 stays, to stop the export.
        for (const char* shown : {"Label4", "Label5", "Label7", "Pb1", "Button1"})
            QVERIFY2(child<QWidget>(window, shown)->isVisible(), shown);
        for (const char* hidden : {"Panel1", "ShellTreeView1", "Button2"})
            QVERIFY2(!child<QWidget>(window, hidden)->isVisible(), hidden);
    });
    // window is null until the previous step has run, hence the check before state().
    script.when([&] { return window && window->state() == ExportWindow::State::Done; },
                [&] {
                    QCOMPARE(text(window, "Label4"),
                             u"已选照片成功倒出到：\n"_s + QDir::toNativeSeparators(exportPath));
                    // Label5 is padded with 29 spaces ahead of the text.
                    QCOMPARE(text(window, "Label5"), QString(29, u' ') + u"文件复制完成！"_s);
                    auto* bar = child<QProgressBar>(window, "Pb1");
                    QCOMPARE(bar->value(), bar->maximum());
                    QVERIFY(child<QWidget>(window, "Button1")->isVisible());
                    QVERIFY(!child<QWidget>(window, "Button2")->isVisible());
                    child<QPushButton>(window, "Button1")->click();
                });
    // Closing the finished window asks whether to open the folder. Yes makes the context's opener
    // receive the export path.
    script.whenBox(QMessageBox::Yes);

    exportChosenPhotos(nullptr, *m_context);

    QVERIFY(script.finished());
    QCOMPARE(script.unexpected(), QStringList());
    QCOMPARE(script.boxes().size(), 1);
    QVERIFY(script.boxes().first().endsWith(u"|是否直接打开倒出照片所在的文件夹？"_s));
    QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(exportPath)});
    // One reload after a completed export.
    QCOMPARE(m_reloads, 1);
    // The QPointer has gone null, so the window was deleted on close, not merely hidden.
    QVERIFY(!window); // destroyed when it closed
    QCOMPARE(test::readAll(QDir(exportPath).filePath(u"总体设计和制作要求.Txt"_s)),
             test::readAll(QString::fromUtf8(TARVOLIN_FIXTURES_DIR) + u"/export/overall.txt"_s));
    // The group's name becomes a subfolder of the export folder, and c.jpg is copied into it byte
    // for byte.
    QCOMPARE(test::readAll(QDir(exportPath).filePath(u"相册_封面  数量：2  尺寸：8寸/c.jpg"_s)),
             test::readAll(m_fixture->photo(u"c.jpg"_s)));
}

void ExportWindowsTest::everythingShowsAtTheOpeningSize() {
    m_fixture->addOrder();
    Script script;
    openExportWindow(script);
    script.whenWindow(u"TFormdaochuPATH"_s, [&](QWidget* window) {
        // Positions are mapped into window coordinates, so controls inside nested panels can be
        // compared with each other.
        const auto rectIn = [window](const char* name) {
            auto* control = child<QWidget>(window, name);
            return QRect(control->mapTo(window, QPoint(0, 0)), control->size());
        };
        const QRect help = rectIn("helpText");
        const QRect tree = rectIn("ShellTreeView1");
        const QRect ok = rectIn("Button2");
        const QRect close = rectIn("Button1");
        const QString where = u"window %1x%2, help %3-%4, tree %5-%6, buttons from %7"_s.arg(
            QString::number(window->width()), QString::number(window->height()), QString::number(help.top()),
            QString::number(help.bottom()), QString::number(tree.top()), QString::number(tree.bottom()),
            QString::number(ok.top()));
        // The whole help text, then the whole tree, then the buttons, all inside the window.
        auto* helpText = child<QLabel>(window, "helpText");
        // heightForWidth() is the height the wrapped text needs at the label's width. A shorter
        // label would cut text off.
        QVERIFY2(helpText->height() >= helpText->heightForWidth(helpText->width()), qPrintable(where));
        QVERIFY2(help.bottom() < tree.top(), qPrintable(where));
        // The tree has a fixed height of 300 pixels.
        QCOMPARE(tree.height(), 300);
        QVERIFY2(tree.bottom() < ok.top() && tree.bottom() < close.top(), qPrintable(where));
        QVERIFY2(window->rect().contains(ok) && window->rect().contains(close), qPrintable(where));
        QVERIFY2(window->rect().contains(tree), qPrintable(where));
        // The window opens no smaller than its layout's minimum size hint.
        QVERIFY2(window->width() >= window->minimumSizeHint().width(), qPrintable(where));
        QVERIFY2(window->height() >= window->minimumSizeHint().height(), qPrintable(where));
        child<QPushButton>(window, "Button1")->click();
    });

    exportChosenPhotos(nullptr, *m_context);

    QVERIFY(script.finished());
    QCOMPARE(script.unexpected(), QStringList());
}

void ExportWindowsTest::okNeedsAFolderThatTakesFiles_data() {
    QTest::addColumn<bool>("chooseFolder");
    QTest::addColumn<QString>("message");
    // Without a chosen folder, OK gives the first message. The read-only target gives the second.
    QTest::newRow("no folder chosen") << false << u"请先在文件夹树中选中要倒出到的文件夹。"_s;
    QTest::newRow("folder that refuses files") << true << u"请选择可以写入文件的文件夹。"_s;
}

void ExportWindowsTest::okNeedsAFolderThatTakesFiles() {
    QFETCH(bool, chooseFolder);
    QFETCH(QString, message);
    m_fixture->addOrder();
    // Where the file system ignores the read-only setting, only the row that chooses the folder is
    // skipped; the other row still runs.
    test::ReadOnlyFolder readOnly(m_fixture->targetFolder());
    if (chooseFolder && !readOnly.isEffective())
        QSKIP("this file system cannot make a folder read-only here");
    QPointer<ExportWindow> window;

    Script script;
    openExportWindow(script);
    script.whenWindow(u"TFormdaochuPATH"_s, [&](QWidget* opened) {
        window = qobject_cast<ExportWindow*>(opened);
        if (chooseFolder)
            window->folderTree()->selectFolder(m_fixture->targetFolder());
        child<QPushButton>(window, "Button2")->click();
    });
    script.whenBox(QMessageBox::Ok);
    // Still choosing; the export folder is not there, so 关 闭 asks nothing.
    script.when([&] { return QApplication::activeModalWidget() == window; },
                [&] {
                    QCOMPARE(window->state(), ExportWindow::State::Choosing);
                    QVERIFY(child<QWidget>(window, "ShellTreeView1")->isVisible());
                    child<QPushButton>(window, "Button1")->click();
                });

    exportChosenPhotos(nullptr, *m_context);

    QVERIFY(script.finished());
    QCOMPARE(script.unexpected(), QStringList());
    QCOMPARE(script.boxes().size(), 1);
    QVERIFY2(script.boxes().first().endsWith(message), qPrintable(script.boxes().first()));
    // A refused OK created nothing in the target, and nothing was opened.
    QCOMPARE(test::treeOf(m_fixture->targetFolder()), QStringList());
    QCOMPARE(m_opened, QList<QUrl>());
}

void ExportWindowsTest::requirementSheet_data() {
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("openWorks");
    QTest::addColumn<bool>("saved");
    // Columns: the answer to the confirm box, what the opener returns, whether the sheet file
    // should exist, and whether a second box naming the path should appear.
    QTest::addColumn<bool>("noProgramMessage");

    QTest::newRow("answered no") << QMessageBox::No << true << false << false;
    QTest::newRow("opened in the spreadsheet program") << QMessageBox::Yes << true << true << false;
    QTest::newRow("no program opens it") << QMessageBox::Yes << false << true << true;
}

void ExportWindowsTest::requirementSheet() {
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, openWorks);
    QFETCH(bool, saved);
    QFETCH(bool, noProgramMessage);
    m_fixture->addOrder();
    m_openWorks = openWorks;
    // The sheet is named from the context's phone and name, for example "13800138000-张三.xlsx" in
    // the documents folder.
    const QString path = QDir(m_documents.path()).filePath(u"13800138000-张三.xlsx"_s);

    Script script;
    script.whenBox(answer);
    if (noProgramMessage)
        script.whenBox(QMessageBox::Ok);
    // The confirm box comes first. No writes nothing. Yes saves the sheet and asks the opener to
    // open it, and a failed open adds a box naming the saved path.
    exportRequirementSheet(nullptr, *m_context);

    QVERIFY(script.finished());
    QCOMPARE(script.unexpected(), QStringList());
    QStringList expectedBoxes{u"提示|是否确定将图片用途导出到Excel中?"_s};
    if (noProgramMessage)
        expectedBoxes << u"提示|没有安装Excel2000.\n"_s + QDir::toNativeSeparators(path);
    QCOMPARE(script.boxes(), expectedBoxes);
    QCOMPARE(QFileInfo::exists(path), saved);
    // The opener is called exactly when the sheet was saved, whether the open works or not.
    QCOMPARE(m_opened, saved ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>());
}

void ExportWindowsTest::progressLineKeepsNamesAsTheyAre_data() {
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<QString>("photoKey");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain names")
        << u"相册_封面  数量：2  尺寸：8寸"_s << u"c.jpg"_s
        << u"复制文件：c.jpg......2.50KB......[ 相册_封面  数量：2  尺寸：8寸 ]第7个"_s;
    // Names with %1-style sequences must appear literally in the line, not as replaced
    // placeholders.
    QTest::newRow("percent signs in the file name")
        << u"放大"_s << u"a%1b%2.jpg"_s << u"复制文件：a%1b%2.jpg......2.50KB......[ 放大 ]第7个"_s;
    QTest::newRow("percent signs in the group name")
        << u"%3 and %4"_s << u"%1.jpg"_s << u"复制文件：%1.jpg......2.50KB......[ %3 and %4 ]第7个"_s;
}

void ExportWindowsTest::progressLineKeepsNamesAsTheyAre() {
    QFETCH(QString, groupName);
    QFETCH(QString, photoKey);
    QFETCH(QString, line);
    // Built directly on the context, without the dialog or a modal loop, to read one line.
    ExportWindow window(*m_context);
    // For example, 2560 bytes shows as 2.50KB (2560 / 1024 = 2.5), and the count 7 shows as 第7个.
    window.showPhotoStarted(groupName, photoKey, 2560, 7);
    QCOMPARE(text(&window, "Label5"), line);
}

// 关 闭 while a photo is being copied (from a slow share): No goes on; Yes stops after that photo,
// writes the requirement files of what was exported and closes the window.
void ExportWindowsTest::closingWhileCopyingAsksAndStops() {
    // Every photo key is held at the gate. The context's beforeCopy hook passes each key through
    // it, so a copy waits there until the test lets it go.
    m_fixture->addOrder();
    const auto gate = std::make_shared<test::StallingGate>();
    for (const QString& photo : m_fixture->files())
        gate->hold(photo);
    m_context->beforeCopy = [gate](const QString& key) { gate->pass(key); };
    const QString target = m_fixture->targetFolder();
    QPointer<ExportWindow> window;
    QString exportPath;
    const QString question = u"正在倒出照片。是否停止倒出并关闭窗口？\n"
                             u"正在复制的这张照片复制完后停止；已经倒出的照片和它们的制作要求都会保留。"_s;

    Script script;
    openExportWindow(script);
    script.whenWindow(u"TFormdaochuPATH"_s, [&](QWidget* opened) {
        window = qobject_cast<ExportWindow*>(opened);
        window->folderTree()->selectFolder(target);
        child<QPushButton>(window, "Button2")->click();
        exportPath = QDir(target).filePath(window->exportFolderName());
    });
    // Ready once one copy of a.jpg has reached the gate, that is, while that photo is being
    // copied.
    script.when([&] { return gate->waiting(u"a.jpg"_s) == 1; },
                [&] { child<QPushButton>(window, "Button1")->click(); });
    script.whenBox(QMessageBox::No);
    // Always ready, so it runs right after No: the window is still Exporting and the same copy is
    // still held.
    script.when([] { return true; },
                [&] {
                    QVERIFY(window && window->isVisible());
                    QCOMPARE(window->state(), ExportWindow::State::Exporting);
                    QCOMPARE(gate->waiting(u"a.jpg"_s), 1);
                    child<QPushButton>(window, "Button1")->click();
                });
    script.whenBox(QMessageBox::Yes);
    // Ready once Label4 shows the stopping text. Button1 is disabled by then; opening the gate
    // lets the held copy finish.
    script.when([&] { return window && text(window, "Label4") == u"正在停止倒出，请稍候....."_s; },
                [&] {
                    QVERIFY(!child<QPushButton>(window, "Button1")->isEnabled());
                    gate->openAll();
                });

    exportChosenPhotos(nullptr, *m_context);

    QVERIFY(script.finished());
    QCOMPARE(script.unexpected(), QStringList());
    QCOMPARE(script.boxes().size(), 2);
    for (const QString& box : script.boxes())
        QVERIFY2(box.endsWith(u'|' + question), qPrintable(box));
    QVERIFY(m_opened.isEmpty()); // stopping does not offer to open the folder
    QVERIFY(!window);
    const QString unspecified = u"未指定制作要求"_s;
    // Only a.jpg was copied before stopping, and it sits in the unspecified group folder beside
    // that group's requirement file. The list is sorted before it is compared.
    QStringList expected{u"总体设计和制作要求.Txt"_s, unspecified + u"/"_s, unspecified + u"/a.jpg"_s,
                         unspecified + u"/"_s + unspecified + u"设计和制作要求.Txt"_s};
    expected.sort();
    QCOMPARE(test::treeOf(exportPath), expected);
    QCOMPARE(test::readAll(QDir(exportPath).filePath(unspecified + u"/a.jpg"_s)),
             test::readAll(m_fixture->photo(u"a.jpg"_s)));
    const QByteArray full =
        test::readAll(QString::fromUtf8(TARVOLIN_FIXTURES_DIR) + u"/export/overall.txt"_s);
    // Compares only the tail after the last " \r\n" (three bytes). For "…x \r\nTail", mid() keeps
    // "Tail", so the sheet of a partial export ends like the full one.
    QVERIFY(test::readAll(QDir(exportPath).filePath(u"总体设计和制作要求.Txt"_s))
                .endsWith(full.mid(full.lastIndexOf(" \r\n") + 3)));
}

// A share that stopped answering holds the photo's read: the window still closes, and the export
// ends on its own once the read does.
void ExportWindowsTest::stopClosesTheWindowWhileAReadIsStuck() {
    // Only a.jpg is held, so its read stays stuck until the test releases it.
    m_fixture->addOrder();
    const auto gate = std::make_shared<test::StallingGate>();
    gate->hold(u"a.jpg"_s);
    m_context->beforeCopy = [gate](const QString& key) { gate->pass(key); };
    QString exportPath;
    Script script;
    openExportWindow(script);
    script.whenWindow(u"TFormdaochuPATH"_s, [&](QWidget* opened) {
        auto* window = qobject_cast<ExportWindow*>(opened);
        window->folderTree()->selectFolder(m_fixture->targetFolder());
        child<QPushButton>(window, "Button2")->click();
        exportPath = QDir(m_fixture->targetFolder()).filePath(window->exportFolderName());
    });
    script.when([&] { return gate->waiting(u"a.jpg"_s) == 1; },
                [&] { child<QPushButton>(QApplication::activeModalWidget(), "Button1")->click(); });
    script.whenBox(QMessageBox::Yes);

    exportChosenPhotos(nullptr, *m_context);

    QVERIFY(script.finished());
    QCOMPARE(script.unexpected(), QStringList());
    // The export call returned with the window closed, yet the read of a.jpg is still held:
    // closing did not wait for it.
    QCOMPARE(gate->waiting(u"a.jpg"_s), 1);
    QVERIFY(gate->release(u"a.jpg"_s));
    const QString unspecified = u"未指定制作要求"_s;
    // After the release the export finishes without a window. Both requirement files are awaited
    // for up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFile::exists(QDir(exportPath).filePath(unspecified + u'/' + unspecified + u"设计和制作要求.Txt"_s)),
        60000);
    const QByteArray full =
        test::readAll(QString::fromUtf8(TARVOLIN_FIXTURES_DIR) + u"/export/overall.txt"_s);
    QTRY_VERIFY_WITH_TIMEOUT(test::readAll(QDir(exportPath).filePath(u"总体设计和制作要求.Txt"_s))
                                 .endsWith(full.mid(full.lastIndexOf(" \r\n") + 3)),
                             60000);
}

// The customer's share stopped answering: the export's first read of the selection would hold the
// window; it is refused with a message.
void ExportWindowsTest::folderThatDoesNotAnswerIsSaid() {
    m_fixture->addOrder();
    const auto gate = std::make_shared<test::StallingGate>();
    // The session's folder probe passes the photo folder through the gate and is held there.
    gate->hold(m_fixture->photoFolder());
    m_folder->folderProbe().setReach([gate](const QString& folder) { gate->pass(folder); });
    // The probe runs on its own. The export starts only once it is known to be stuck, within 10
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(gate->waiting(m_fixture->photoFolder()), 1, 10000);
    Script script;
    script.whenBox(QMessageBox::Ok);
    exportChosenPhotos(nullptr, *m_context);
    QVERIFY(script.finished());
    QCOMPARE(script.unexpected(), QStringList());
    QCOMPARE(script.boxes().size(), 1);
    QVERIFY2(script.boxes().first().contains(u"客户照片文件夹所在的电脑没有响应"_s),
             qPrintable(script.boxes().first()));
    // The refused export neither reloads the session nor opens anything.
    QCOMPARE(m_reloads, 0);
    // Releases the held probe before cleanup() destroys the session.
    gate->openAll();
}

// QTEST_MAIN creates the QApplication that the widgets and modal loops need.
QTEST_MAIN(ExportWindowsTest)
#include "tst_exportwindows.moc"
