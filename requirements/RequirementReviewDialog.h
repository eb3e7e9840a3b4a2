#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QPushButton;
class QTableWidget;

namespace tarvolin::data {
class Connection;
}

namespace tarvolin::requirements {

class RequirementChanges;

// The pic rows of one photo in a read-only grid, to delete one or open it for modifying.
class RequirementReviewDialog : public QDialog {
    Q_OBJECT
public:
    RequirementReviewDialog(RequirementChanges& changes, data::Connection& settings, const QString& photoKey,
                            QWidget* parent = nullptr);

    // Reads the photo's rows again and stands on the first.
    void reload();

private:
    void setTexts();
    qint64 currentRowId() const;
    void deleteCurrent();
    void modifyCurrent();

    RequirementChanges& m_changes;
    data::Connection& m_settings;
    QString m_photoKey;
    QString m_deleteQuestion;

    QTableWidget* m_grid;  // DBGrid1
    QPushButton* m_delete; // Button3
    QPushButton* m_modify; // Button4
};

} // namespace tarvolin::requirements
