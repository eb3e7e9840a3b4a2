/*
 * Edits the order's single overall remark. The constructor loads store.overallRemark into a plain
 * text box. save runs the store write through the Write callback and then accepts; any other close
 * leaves the store untouched.
 */
#include "requirements/OverallRemarkDialog.h"

#include "requirements/RequirementStore.h"
#include "widgets/ErrorBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarvolin::requirements {

OverallRemarkDialog::OverallRemarkDialog(RequirementStore& store, Write write, QWidget* parent)
    : QDialog(parent)
    , m_store(store)
    , m_write(std::move(write))
    , m_hint(new QLabel(this))
    , m_remarkLabel(new QLabel(this))
    , m_remark(new QPlainTextEdit(this))
    , m_save(new QPushButton(this)) {
    setObjectName(u"TFormbeizhu"_s);
    m_hint->setObjectName(u"remarkHint"_s);
    m_remarkLabel->setObjectName(u"remarkLabel"_s);
    m_remark->setObjectName(u"remarkEdit"_s);
    m_save->setObjectName(u"Button1"_s);

    m_hint->setWordWrap(true);
    m_remarkLabel->setBuddy(m_remark);
    // Tab moves focus instead of inserting a tab, so the save button can be reached from the
    // keyboard.
    m_remark->setTabChangesFocus(true);
    m_remark->setPlainText(store.overallRemark());
    m_save->setAutoDefault(false);
    m_save->setMinimumWidth(96);
    connect(m_save, &QPushButton::clicked, this, [this] { widgets::guarded(this, [this] { save(); }); });

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->addWidget(m_remarkLabel, 0, 0, Qt::AlignRight | Qt::AlignTop);
    fields->addWidget(m_remark, 0, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    layout->addWidget(m_hint);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    setTexts();
    resize(560, 340);
    m_remark->setFocus();
}

void OverallRemarkDialog::setTexts() {
    setWindowTitle(tr("备注信息"));
    m_hint->setText(tr("提示：整体备注的意思是给所有客户选中的照片做个通用的备注，或特别说明。"));
    m_remarkLabel->setText(tr("备注信息"));
    m_save->setText(tr("保 存"));
}

void OverallRemarkDialog::save() {
    const QString text = m_remark->toPlainText();
    // The store change runs inside m_write, so the caller's write handling wraps it. If it throws,
    // accept is skipped and the dialog stays open with the text.
    m_write([this, &text] { m_store.setOverallRemark(text); });
    accept();
}

} // namespace tarvolin::requirements
