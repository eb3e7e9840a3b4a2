#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace tarvolin::requirements {

class RequirementChanges;
class RequirementFields;
struct RequirementLists;

// Takes one requirement and stores it for a list of photos at once.
class AddRequirementDialog : public QDialog {
    Q_OBJECT
public:
    AddRequirementDialog(RequirementChanges& changes, const QStringList& photoKeys,
                         const RequirementLists& lists, QWidget* parent = nullptr);

private:
    void setTexts();
    void save();

    RequirementChanges& m_changes;
    QStringList m_photoKeys;
    QString m_emptyCategoryMessage;

    QLabel* m_count;      // Label7a
    QListWidget* m_files; // ListBox1d
    RequirementFields* m_fields;
    QPushButton* m_save;  // Button1
    QPushButton* m_close; // Button3
};

} // namespace tarvolin::requirements
