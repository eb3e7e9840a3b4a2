/*
 * Runs the effect panel: templates come from the catalogue database the first time the panel is
 * shown, and a drop on the strip runs SwfAssembler on a pool thread through QtConcurrent. Progress
 * returns to the window's thread as queued calls. When the watcher finishes, finishBuild shows
 * warnings or the error and hands the movie to openPlayer. m_building and a disabled strip keep
 * one build at a time.
 */
#include "tools/EffectPanel.h"

#include "data/Connection.h"
#include "data/ProgramFolder.h"
#include "data/Query.h"
#include "platform/Error.h"
#include "tools/AssemblyProgress.h"
#include "tools/SwfAssembler.h"
#include "tools/TemplateStrip.h"
#include "widgets/ErrorBox.h"

#include <QDir>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace tarvolin::tools {

namespace {

// Hands the assembly's progress to the panel on the window's thread.
class PanelProgress : public AssemblyProgress {
public:
    PanelProgress(QObject* receiver, std::function<void(int, int)> show)
        : m_receiver(receiver)
        , m_show(std::move(show)) {}

    void advanced(int done, int total) override {
        // Called on the worker thread; the queued call runs show on the receiver's thread, the
        // only place the progress bar is touched.
        QMetaObject::invokeMethod(
            m_receiver, [show = m_show, done, total] { show(done, total); }, Qt::QueuedConnection);
    }
    // Gathered without locking; the worker copies them into the outcome after assemble returns.
    void warned(const QString& message) override { warnings << message; }

    QStringList warnings;

private:
    QObject* m_receiver;
    std::function<void(int, int)> m_show;
};

} // namespace

EffectPanel::EffectPanel(const QString& programDir, QWidget* parent)
    : QDockWidget(tr("拖动照片到这里就会自动生产效果图"), parent)
    , m_programDir(programDir) {
    setObjectName(u"panel2aa"_s);
    setToolTip(tr("拖动照片到这里就会自动生产效果图"));
    setAccessibleName(tr("照片效果"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);

    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_strip = new TemplateStrip(content);
    m_strip->setObjectName(u"ImageEnMView3"_s);
    m_strip->setAccessibleName(tr("效果模板"));
    layout->addWidget(m_strip, 1);
    m_progress = new QProgressBar(content);
    m_progress->setObjectName(u"effectProgress"_s);
    m_progress->setFormat(tr("正在生成效果图…… %p%"));
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setAccessibleName(tr("效果图生成进度"));
    m_progress->hide();
    layout->addWidget(m_progress);
    setWidget(content);
    resize(PanelSize);

    openPlayer = [this](const QString& movieFile) {
        widgets::showErrorBox(
            this, tr("没有可用的效果播放器，无法播放“%1”。").arg(QDir::toNativeSeparators(movieFile)));
    };
    connect(m_strip, &TemplateStrip::dropped, this,
            [this] { widgets::guarded(this, [this] { startBuild(); }); });
    connect(&m_build, &QFutureWatcher<Outcome>::finished, this, &EffectPanel::finishBuild);
}

EffectPanel::~EffectPanel() {
    // The build's task captures this, so the panel waits for it before going away.
    m_build.waitForFinished();
}

QPoint EffectPanel::placement(const QRect& screen, const QSize& panel) {
    // Halved toward zero, a hundred pixels below the centre.
    return screen.topLeft() +
           QPoint((screen.width() - panel.width()) / 2, (screen.height() - panel.height()) / 2 + 100);
}

void EffectPanel::toggle(const QRect& screen) {
    if (isVisible()) {
        hide();
        return;
    }
    // Only a floating panel is moved; a docked one stays in its dock.
    if (isFloating())
        setGeometry(QRect(placement(screen, PanelSize), PanelSize));
    show();
    raise();
    // Loading after show means a catalogue error comes with the panel already visible; m_loaded
    // stays false and the next showing tries again.
    if (!m_loaded)
        loadTemplates();
}

void EffectPanel::loadTemplates() {
    if (!m_catalogue)
        m_catalogue = std::make_unique<data::Connection>();
    if (!m_catalogue->isOpen())
        m_catalogue->open(QDir(m_programDir).filePath(data::ProgramFolder::EffectCatalogue));
    data::Query query(*m_catalogue, u"select * from xiaoguo"_s);
    query.open();
    // Cleared first so a retry after a failed read does not add templates twice.
    m_strip->clear();
    for (; !query.atEnd(); query.next())
        m_strip->addTemplate(query.bytes(u"pic"_s), query.text(u"wenjian"_s));
    m_loaded = true;
    if (m_strip->count() > 0)
        m_strip->setCurrentRow(0);
}

void EffectPanel::startBuild() {
    if (isBuilding())
        return;
    const QString templateFile = m_strip->templateFileAt(m_strip->currentRow());
    if (templateFile.isNull())
        return;
    SwfAssembler assembler(m_programDir);
    // Checked here already, so that a missing template is told before anything runs.
    assembler.templatePath(templateFile);
    const QStringList photos = selectedPhotos ? selectedPhotos() : QStringList();
    if (photos.isEmpty())
        return;

    // One step more than the photos: three photos give a range of 0 to 4.
    showProgress(0, int(photos.size()) + 1);
    m_progress->show();
    m_strip->setEnabled(false);
    m_building = true;
    // The worker gets its own copy of the directory and its own SwfAssembler; this is reached from
    // it only through queued progress calls.
    const QString programDir = m_programDir;
    m_build.setFuture(QtConcurrent::run([this, programDir, templateFile, photos] {
        PanelProgress progress(this, [this](int done, int total) { showProgress(done, total); });
        Outcome outcome;
        try {
            outcome.movieFile = SwfAssembler(programDir).assemble(templateFile, photos, &progress);
        } catch (const std::exception& error) {
            // Any std::exception becomes the message, so the task returns normally and finishBuild
            // reports it.
            outcome.error = widgets::messageOf(error);
        }
        outcome.warnings = progress.warnings;
        return outcome;
    }));
}

void EffectPanel::showProgress(int done, int total) {
    m_progress->setRange(0, total);
    m_progress->setValue(done);
}

void EffectPanel::finishBuild() {
    const Outcome outcome = m_build.result();
    m_building = false;
    m_progress->hide();
    m_strip->setEnabled(true);
    // Warnings are shown even when the build failed.
    for (const QString& warning : outcome.warnings)
        widgets::showErrorBox(this, warning);
    if (!outcome.error.isEmpty()) {
        emit buildFailed(outcome.error);
        widgets::showErrorBox(this, outcome.error);
        return;
    }
    // Neither a movie nor an error: nothing is played and no signal is emitted.
    if (outcome.movieFile.isEmpty())
        return;
    if (openPlayer)
        widgets::guarded(this, [this, &outcome] { openPlayer(outcome.movieFile); });
    emit buildFinished(outcome.movieFile);
}

} // namespace tarvolin::tools
