#pragma once

#include <QDockWidget>
#include <QFutureWatcher>
#include <QStringList>
#include <functional>
#include <memory>

class QProgressBar;

namespace tarvolin::data {
class Connection;
}

namespace tarvolin::tools {

class TemplateStrip;

// The floating effect panel: the strip of effect templates, onto which photos of the grid are
// dropped. A drop builds the effect movie off the window's thread, with progress on the panel,
// and hands the movie to the player.
class EffectPanel : public QDockWidget {
    Q_OBJECT
public:
    static constexpr QSize PanelSize{641, 225};

    explicit EffectPanel(const QString& programDir, QWidget* parent = nullptr);
    ~EffectPanel() override;

    // Hides a shown panel; shows a hidden one at its place on `screen`, loading the templates the
    // first time. Throws Error when the catalogue cannot be read (the panel is shown all the same).
    void toggle(const QRect& screen);
    // Where the panel's top left corner goes on a screen.
    static QPoint placement(const QRect& screen, const QSize& panel);

    TemplateStrip* strip() const { return m_strip; }
    // From the drop until its result is back on the window's thread.
    bool isBuilding() const { return m_building; }

    // The photos to place, as full paths in the order they were selected: the grid's selection.
    std::function<QStringList()> selectedPhotos;
    // Plays the built movie. Until a player is connected, says that there is none.
    std::function<void(const QString& movieFile)> openPlayer;

signals:
    // A build ended with a movie (after the player was asked to play it) or with an error.
    void buildFinished(const QString& movieFile);
    void buildFailed(const QString& message);

private:
    struct Outcome {
        QString movieFile;
        QString error;
        QStringList warnings;
    };

    void loadTemplates();
    void startBuild();
    void finishBuild();
    void showProgress(int done, int total);

    QString m_programDir;
    TemplateStrip* m_strip;
    QProgressBar* m_progress;
    std::unique_ptr<data::Connection> m_catalogue; // connected from the first showing on
    bool m_loaded = false;
    bool m_building = false;
    QFutureWatcher<Outcome> m_build;
};

} // namespace tarvolin::tools
