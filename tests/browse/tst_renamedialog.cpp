// The batch rename window as a user meets it, offscreen, through its named controls.
#include "TestSupport.h"
#include "browse/CustomerSession.h"
#include "browse/RenameDialog.h"
#include "data/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace tarvolin;
using namespace tarvolin::browse;

// Each test builds a session over 1.JPG, a.jpg and b.jpg, and the numbered name 1.JPG is what
// makes numbers naming refusable.
class RenameDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void showsItsControlsWithTheirTexts();
    void prefixEditFollowsTheSecondOption();
    void refusedNamingKeepsTheWindowOpen();
    void renamesAndCloses();

private:
    // Clicks Button1 and returns the text of the message box it opens, if any, after closing it.
    QString clickStartAndAnswer(RenameDialog& dialog);

    std::unique_ptr<test::ProgramFolderFixture> m_program;
    std::unique_ptr<QTemporaryDir> m_photos;
    std::unique_ptr<CustomerSession> m_session;
};

namespace {

// Clicks a radio button on its circle, where a user clicks.
void clickOption(QDialog& dialog, const char* name) {
    // Looks the control up by object name with no null check, so a renamed control crashes the
    // test rather than failing it.
    auto* option = dialog.findChild<QRadioButton*>(QString::fromLatin1(name));
    // A real mouse click runs whatever the dialog wires to clicks or toggles, unlike setChecked,
    // and a focus change is one example.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
}

} // namespace

// The session must report three photos after load, otherwise the dialog tests would run over a
// different folder than they assume.
void RenameDialogTest::init() {
    m_program = std::make_unique<test::ProgramFolderFixture>();
    m_photos = std::make_unique<QTemporaryDir>();
    for (const QString& name : {u"1.JPG"_s, u"a.jpg"_s, u"b.jpg"_s})
        test::writeFile(m_photos->filePath(name), "photo " + name.toUtf8());
    // The session is built from the program folder's selection template file.
    m_session = std::make_unique<CustomerSession>(m_program->file(data::ProgramFolder::SelectionTemplate));
    QCOMPARE(m_session->load(m_photos->path(), false).photoCount, 3);
}

// Resets in reverse order, so the session is gone before the photo and program folders are
// removed.
void RenameDialogTest::cleanup() {
    m_session.reset();
    m_photos.reset();
    m_program.reset();
}

QString RenameDialogTest::clickStartAndAnswer(RenameDialog& dialog) {
    QString text;
    // The zero-delay timer is queued before the click. If the click opens a modal box, the box's
    // own event loop runs the timer, which reads the text and accepts. If no modal widget is
    // active when the timer runs, the text stays empty.
    QTimer::singleShot(0, this, [&text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    dialog.findChild<QPushButton*>(u"Button1"_s)->click();
    return text;
}

void RenameDialogTest::showsItsControlsWithTheirTexts() {
    // The list must keep the order it was given, b.jpg before a.jpg, not sort it.
    RenameDialog dialog(*m_session, {u"b.jpg"_s, u"a.jpg"_s});
    QCOMPARE(dialog.objectName(), u"TFormRename"_s);
    QCOMPARE(dialog.windowTitle(), u"重命名"_s);
    QCOMPARE(dialog.findChild<QWidget*>(u"Panel1"_s)->findChild<QLabel*>()->text(),
             u"如果使用想批量命名，请先在缩图下按右键全选，然后在点重命名，就可以全部重新命名了。"_s);
    QCOMPARE(dialog.findChild<QLabel*>(u"Label1"_s)->text(), u"选中的文件："_s);
    auto* list = dialog.findChild<QListWidget*>(u"lbb"_s);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), u"b.jpg"_s);
    QCOMPARE(list->item(1)->text(), u"a.jpg"_s);
    // Label1's buddy is the list, so its mnemonic moves focus there.
    QCOMPARE(dialog.findChild<QLabel*>(u"Label1"_s)->buddy(), list);
    QCOMPARE(dialog.findChild<QLabel*>(u"Label2"_s)->text(), u"重命名选项："_s);
    QCOMPARE(dialog.findChild<QRadioButton*>(u"RB1"_s)->text(), u"以数字编号命名，例如：1.JPG "_s);
    // At the start the first option is checked and the prefix edit is disabled but already filled.
    QVERIFY(dialog.findChild<QRadioButton*>(u"RB1"_s)->isChecked());
    QCOMPARE(dialog.findChild<QRadioButton*>(u"RB2"_s)->text(), u"前缀命名+编号"_s);
    QCOMPARE(dialog.findChild<QLineEdit*>(u"Edit1"_s)->text(), u"张三#"_s);
    QVERIFY(!dialog.findChild<QLineEdit*>(u"Edit1"_s)->isEnabled());
    QCOMPARE(dialog.findChild<QLabel*>(u"Label3"_s)->text(), u"例如：张三#1.JPG"_s);
    QCOMPARE(dialog.findChild<QPushButton*>(u"Button1"_s)->text(), u"开始重命名"_s);
}

void RenameDialogTest::prefixEditFollowsTheSecondOption() {
    RenameDialog dialog(*m_session, {u"a.jpg"_s});
    // The window must be exposed before mouse events can reach its controls.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* edit = dialog.findChild<QLineEdit*>(u"Edit1"_s);
    clickOption(dialog, "RB2");
    QVERIFY(edit->isEnabled());
    // QTRY_VERIFY retries while events are processed, because focus may move only after the
    // click's events are handled.
    QTRY_VERIFY(edit->hasFocus());
    clickOption(dialog, "RB1");
    QVERIFY(!edit->isEnabled());
}

void RenameDialogTest::refusedNamingKeepsTheWindowOpen() {
    // Numbers naming over a list holding 1.JPG is refused; accepting the message leaves the window
    // open with the same option still checked.
    RenameDialog dialog(*m_session, {u"a.jpg"_s, u"1.JPG"_s});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(clickStartAndAnswer(dialog), u"不能反复用数字命名，只能用一次，请选择用前缀命名。"_s);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.findChild<QRadioButton*>(u"RB1"_s)->isChecked());

    clickOption(dialog, "RB2");
    auto* edit = dialog.findChild<QLineEdit*>(u"Edit1"_s);
    // An empty prefix over the same list gets the prefix refusal. The text stays as typed and
    // a.jpg is not renamed.
    edit->setText(u""_s);
    QCOMPARE(clickStartAndAnswer(dialog), u"请重新输入一个前缀名，该前缀名已经用过了。"_s);
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.findChild<QRadioButton*>(u"RB2"_s)->isChecked());
    QCOMPARE(edit->text(), u""_s);
    QVERIFY(QFile::exists(m_photos->filePath(u"a.jpg"_s)));
}

void RenameDialogTest::renamesAndCloses() {
    // With the default prefix, b.jpg is first and gets number 1, and a.jpg is second and gets
    // number 2.
    RenameDialog dialog(*m_session, {u"b.jpg"_s, u"a.jpg"_s});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    clickOption(dialog, "RB2");
    // The second new name is taken by a photo that was not selected: said by name after the run.
    test::writeFile(m_photos->filePath(u"张三#2.jpg"_s), "other");
    const QString said = clickStartAndAnswer(dialog);
    // The report's first line is a heading followed by each unrenamed name on its own line, and
    // startsWith leaves room for any text after.
    QVERIFY2(said.startsWith(u"以下照片没有改名：\na.jpg\n"_s), qPrintable(said));
    QVERIFY(!dialog.isVisible());
    // A run with failures still accepts and closes the dialog.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // QDir name filters ignore case unless QDir::CaseSensitive is given, so *.jpg also lists
    // 1.JPG. The second prefixed name is the unrelated file written before the run.
    QCOMPARE(QDir(m_photos->path()).entryList({u"*.jpg"_s}, QDir::Files, QDir::Name),
             (QStringList{u"1.JPG"_s, u"a.jpg"_s, u"张三#1.jpg"_s, u"张三#2.jpg"_s}));
}

QTEST_MAIN(RenameDialogTest)
#include "tst_renamedialog.moc"
