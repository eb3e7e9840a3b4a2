/*
 * Takes one requirement in a RequirementFields and stores it for every photo key passed in. The
 * constructor lists the keys, wires the buttons and puts focus on the category box. save refuses
 * an empty category with a message box; otherwise it hands the keys and the requirement to
 * RequirementChanges::add and accepts. Close rejects and stores nothing.
 */
#include "requirements/AddRequirementDialog.h"

#include "requirements/RequirementChanges.h"
#include "requirements/RequirementFields.h"
#include "requirements/RequirementLists.h"
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarvolin::requirements {

AddRequirementDialog::AddRequirementDialog(RequirementChanges& changes, const QStringList& photoKeys,
                                           const RequirementLists& lists, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_changes(changes)
    , m_photoKeys(photoKeys)
    , m_count(new QLabel(this))
    , m_files(new QListWidget(this))
    , m_fields(new RequirementFields(0, this))
    , m_save(new QPushButton(this))
    , m_close(new QPushButton(this)) {
    setObjectName(u"TFormbeizhu2"_s);
    m_count->setObjectName(u"Label7a"_s);
    m_files->setObjectName(u"ListBox1d"_s);
    m_save->setObjectName(u"Button1"_s);
    m_close->setObjectName(u"Button3"_s);

    // Room below the baseline, or the underscores of camera file names are cut off.
    const QFontMetrics metrics = m_files->fontMetrics();
    for (const QString& key : photoKeys) {
        auto* item = new QListWidgetItem(key, m_files);
        // Each row is the text's advance plus 12 wide, and the line height plus 6 tall.
        item->setSizeHint(QSize(metrics.horizontalAdvance(key) + 12, metrics.height() + 6));
    }
    // The list only shows the photos; nothing in it can be picked.
    m_files->setSelectionMode(QAbstractItemView::NoSelection);
    m_files->setMinimumHeight(96);
    m_fields->setLists(lists, true);

    // Enter in a box must not store a half-filled requirement.
    for (QPushButton* button : {m_save, m_close}) {
        button->setAutoDefault(false);
        button->setMinimumWidth(96);
    }
    connect(m_save, &QPushButton::clicked, this, [this] { widgets::guarded(this, [this] { save(); }); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(m_count);
    layout->addWidget(m_files, 1);
    layout->addSpacing(4);
    layout->addWidget(m_fields);
    layout->addSpacing(4);
    layout->addLayout(buttons);

    setTexts();
    resize(600, 330);
    m_fields->categoryBox()->setFocus();
}

void AddRequirementDialog::setTexts() {
    setWindowTitle(tr("照片备注"));
    // Counts the keys as passed, so a repeated key is counted twice.
    m_count->setText(tr("共%1个文件").arg(m_photoKeys.size()));
    m_files->setAccessibleName(tr("要添加制作要求的照片"));
    m_save->setText(tr("保 存"));
    m_close->setText(tr("关 闭"));
    m_emptyCategoryMessage = tr("提示：制作类别不能为空！");
}

void AddRequirementDialog::save() {
    const Requirement requirement = m_fields->requirement();
    // Only the category is required; the other fields may stay empty.
    if (requirement.category.isEmpty()) {
        QMessageBox::information(this, QApplication::applicationDisplayName(), m_emptyCategoryMessage);
        return;
    }
    // If add throws, accept is skipped and the dialog stays open with its input.
    m_changes.add(m_photoKeys, requirement);
    accept();
}

} // namespace tarvolin::requirements
