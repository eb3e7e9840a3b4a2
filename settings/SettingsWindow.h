#pragma once

#include <QDialog>

class QCheckBox;
class QDataWidgetMapper;
class QLabel;
class QSqlTableModel;
class QTabWidget;

namespace tarvolin::data {
class Connection;
}

namespace tarvolin::settings {

// The settings window: the lists the requirement dialogs offer, the studio's details for the
// order sheet, the shuffle options and the software's information. It works on the caller's
// open settings connection, so every stored change is seen at once by whatever reads the
// settings next. Made once and shown again: what was typed but not stored stays in it.
class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(data::Connection& settings, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeStudioPage();
    QWidget* makeShufflePage();
    QWidget* makePrintDesignPage();
    QWidget* makeInformationPage();

    void saveStudioDetails();
    void loadShuffleOptions();
    void saveShuffleOptions();
    void placeInformation();

    data::Connection& m_settings;
    QTabWidget* m_pages;
    QSqlTableModel* m_studio = nullptr;
    QDataWidgetMapper* m_studioMapper = nullptr;
    QWidget* m_shufflePage = nullptr;
    QCheckBox* m_hotKeyBox = nullptr;
    QCheckBox* m_autoShuffleBox = nullptr;
    QWidget* m_informationPage = nullptr;
    QLabel* m_information = nullptr;
};

} // namespace tarvolin::settings
