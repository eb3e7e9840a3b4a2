/*
 * Shows a dialog that explains the export and offers a single button. Pressing it runs
 * exportToChosenPlace inside widgets::guarded. That hides the dialog, calls the callback given at
 * construction with the dialog as its argument, and then accepts the dialog, also when the
 * callback throws. All visible texts are set in setTexts, not at construction.
 */
#include "export/SelectionExportDialog.h"

#include "widgets/ErrorBox.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

SelectionExportDialog::SelectionExportDialog(std::function<void(QWidget*)> showExportWindow, QWidget* parent)
    : QDialog(parent)
    , m_showExportWindow(std::move(showExportWindow))
    , m_intro(new QLabel)
    , m_namingBox(new QGroupBox(this))
    , m_naming(new QLabel)
    , m_exportButton(new QPushButton(this)) {
    setObjectName(u"TFormDaoChushezhi"_s);
    m_intro->setObjectName(u"introText"_s);
    m_namingBox->setObjectName(u"GroupBox1"_s);
    m_naming->setObjectName(u"namingRule"_s);
    m_exportButton->setObjectName(u"BitBtn1"_s);

    // autoFillBackground makes the palette's white Window colour actually paint behind the intro
    // text.
    auto* panel = m_panel = new QFrame(this);
    panel->setObjectName(u"Panel1"_s);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(white);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(14, 12, 14, 12);
    panelLayout->addWidget(m_intro);

    auto* namingLayout = new QVBoxLayout(m_namingBox);
    namingLayout->setContentsMargins(12, 10, 12, 10);
    namingLayout->addWidget(m_naming);

    m_exportButton->setAutoDefault(true);
    m_exportButton->setDefault(true);
    m_exportButton->setMinimumWidth(140);
    // widgets::guarded receives this dialog together with the export call.
    connect(m_exportButton, &QPushButton::clicked, this,
            [this] { widgets::guarded(this, [this] { exportToChosenPlace(); }); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_exportButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    layout->addWidget(panel);
    layout->addWidget(m_namingBox);
    layout->addLayout(buttons);
    // SetFixedSize fixes the dialog to its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTexts();
}

void SelectionExportDialog::setTexts() {
    setWindowTitle(tr("倒出选中的照片"));
    m_panel->setAccessibleName(tr("说明"));
    m_intro->setText(tr("如果客户选片结束，那么你可以进行以下的操作，倒出到指定的位置") + u'\n' +
                     tr("系统会自动把客户选中的图片倒出到磁盘，然后以客户编号加客户姓") + u'\n' +
                     tr("名作为文件夹并按制作要求生成相应的子文件夹。"));
    m_namingBox->setTitle(tr("倒出文件"));
    m_naming->setText(tr("倒出文件夹命名=客户电话+客户姓名+倒出时间+倒出已选"));
    m_exportButton->setText(tr("倒出到指定的位置"));
}

void SelectionExportDialog::exportToChosenPlace() {
    // The dialog closes after the export window, also when that failed to open.
    const auto closeAfter = qScopeGuard([this] { accept(); });
    // The dialog is hidden before the callback runs, so only the export window shows while the
    // callback is running.
    hide();
    m_showExportWindow(this);
}

} // namespace tarvolin::exporting
