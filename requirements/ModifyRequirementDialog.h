#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvolin::requirements {

class RequirementChanges;
class RequirementFields;
struct RequirementLists;

// Changes one stored requirement row in the boxes of the add dialog.
class ModifyRequirementDialog : public QDialog {
    Q_OBJECT
public:
    // Reads the row; throws Error when it is gone.
    ModifyRequirementDialog(RequirementChanges& changes, qint64 rowId, const RequirementLists& lists,
                            QWidget* parent = nullptr);

private:
    void setTexts();
    void save();

    RequirementChanges& m_changes;
    qint64 m_rowId;

    QLabel* m_fileLabel;
    QLineEdit* m_file; // Edit1
    RequirementFields* m_fields;
    QPushButton* m_save;  // Button1
    QPushButton* m_close; // Button3
};

} // namespace tarvolin::requirements
