/*
 * Builds the rename window from the given names, in the given order, with a choice between plain
 * numbers and a prefix. The button reads the names back from the list widget and asks PhotoRenamer
 * whether to refuse. If not refused, it renames through the session's folder and store, reports
 * any failures in one message box, and closes.
 */
#include "browse/RenameDialog.h"

#include "browse/CustomerSession.h"
#include "browse/PhotoRenamer.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarvolin::browse {

RenameDialog::RenameDialog(CustomerSession& session, const QStringList& names, QWidget* parent)
    : QDialog(parent)
    , m_session(session) {
    setObjectName(u"TFormRename"_s);
    setWindowTitle(tr("重命名"));

    auto* hintPanel = new QFrame(this);
    hintPanel->setObjectName(u"Panel1"_s);
    hintPanel->setFrameShape(QFrame::StyledPanel);
    hintPanel->setFrameShadow(QFrame::Sunken);
    auto* hint = new QLabel(
        tr("如果使用想批量命名，请先在缩图下按右键全选，然后在点重命名，就可以全部重新命名了。"), hintPanel);
    hint->setWordWrap(true);
    auto* hintLayout = new QVBoxLayout(hintPanel);
    hintLayout->setContentsMargins(10, 8, 10, 8);
    hintLayout->addWidget(hint);

    auto* listLabel = new QLabel(tr("选中的文件："), this);
    listLabel->setObjectName(u"Label1"_s);
    m_names = new QListWidget(this);
    m_names->setObjectName(u"lbb"_s);
    // The order of the list is the order in which the numbers are handed out: the first name
    // becomes 1.
    m_names->addItems(names);
    m_names->setMinimumHeight(180);
    // Room around each name, so the descenders and underscores of file names are not cut.
    m_names->setSpacing(2);
    listLabel->setBuddy(m_names);

    auto* optionsLabel = new QLabel(tr("重命名选项："), this);
    optionsLabel->setObjectName(u"Label2"_s);
    m_numbers = new QRadioButton(tr("以数字编号命名，例如：1.JPG "), this);
    m_numbers->setObjectName(u"RB1"_s);
    // Numbers are the default, so the prefix edit starts disabled and is enabled only while the
    // prefix option is checked.
    m_numbers->setChecked(true);
    m_prefixed = new QRadioButton(tr("前缀命名+编号"), this);
    m_prefixed->setObjectName(u"RB2"_s);
    m_prefix = new QLineEdit(tr("张三#"), this);
    m_prefix->setObjectName(u"Edit1"_s);
    m_prefix->setEnabled(false);
    m_prefix->setFixedWidth(120);
    // The radio button says what the edit holds.
    m_prefix->setAccessibleName(m_prefixed->text());
    auto* example = new QLabel(tr("例如：张三#1.JPG"), this);
    example->setObjectName(u"Label3"_s);

    auto* start = new QPushButton(tr("开始重命名"), this);
    start->setObjectName(u"Button1"_s);
    start->setDefault(true);

    // Each handler acts only for its own button. Unchecking the numbers option does not enable the
    // edit; the prefixed button's toggle does that.
    connect(m_numbers, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            m_prefix->setEnabled(false);
    });
    connect(m_prefixed, &QRadioButton::toggled, this, [this](bool checked) {
        // Focus moves to the edit only when it becomes enabled, so the user can type the prefix at
        // once.
        m_prefix->setEnabled(checked);
        if (checked)
            m_prefix->setFocus();
    });
    // The default button, so Enter in the dialog also starts the rename.
    connect(start, &QPushButton::clicked, this, &RenameDialog::startRenaming);

    auto* prefixRow = new QHBoxLayout;
    prefixRow->addWidget(m_prefixed);
    prefixRow->addSpacing(6);
    prefixRow->addWidget(m_prefix);
    prefixRow->addSpacing(10);
    prefixRow->addWidget(example);
    prefixRow->addStretch(1);

    auto* options = new QVBoxLayout;
    options->setContentsMargins(16, 0, 0, 0);
    options->setSpacing(8);
    options->addWidget(m_numbers);
    options->addLayout(prefixRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    layout->addWidget(hintPanel);
    layout->addSpacing(4);
    layout->addWidget(listLabel);
    layout->addWidget(m_names, 1);
    layout->addSpacing(4);
    layout->addWidget(optionsLabel);
    layout->addLayout(options);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // Starting size only; the list takes any extra height through its stretch factor 1.
    resize(460, 470);
}

// The names are read back from the list widget, in its order, rather than kept from the
// constructor.
void RenameDialog::startRenaming() {
    QStringList names;
    for (int i = 0; i < m_names->count(); ++i)
        names << m_names->item(i)->text();
    const auto naming =
        m_prefixed->isChecked() ? PhotoRenamer::Naming::Prefix : PhotoRenamer::Naming::Numbers;
    const QString prefix = m_prefix->text();
    // A refusal shows a message and leaves the dialog open, so the user can change the option or
    // the prefix and try again.
    if (const QString refusal = PhotoRenamer::refusal(names, naming, prefix); !refusal.isEmpty()) {
        QMessageBox::information(this, QApplication::applicationDisplayName(), refusal);
        return;
    }
    // An empty list renames nothing and goes straight to accept().
    const auto failures =
        names.isEmpty() ? QList<PhotoRenamer::Failure>{}
                        : PhotoRenamer::rename(m_session.folder(), m_session.store(), names, naming, prefix);
    if (!failures.isEmpty()) {
        QStringList lines{tr("以下照片没有改名：")};
        for (const auto& failure : failures)
            lines << failure.name + u"\n    "_s + failure.reason;
        QMessageBox::information(this, QApplication::applicationDisplayName(), lines.join(u'\n'));
    }
    // The dialog closes as accepted even when some files failed, once the failures have been
    // shown.
    accept();
}

} // namespace tarvolin::browse
