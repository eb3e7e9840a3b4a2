#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace tarvolin::data {
class Connection;
}
namespace tarvolin::browse {
class CustomerSession;
}

namespace tarvolin::requirements {

// Each entry shows its own errors in the standard error box. Every change goes through the
// session as one undo step; `settings` is the settings database with the dialogs' lists.

// Adds one requirement to the photos in the order given ("共N个文件", none included: the dialog
// then stores nothing).
void addRequirements(QWidget* parent, browse::CustomerSession& session, data::Connection& settings,
                     const QStringList& keysInOrder);
// The same for the one photo a viewer shows ("共1个文件").
void addRequirement(QWidget* parent, browse::CustomerSession& session, data::Connection& settings,
                    const QString& photoKey);

// Nothing selected: nothing. More than one: says requirements are changed one photo at a time.
// One: the review window of that photo.
void reviewRequirements(QWidget* parent, browse::CustomerSession& session, data::Connection& settings,
                        const QStringList& selectedKeys);

// Nothing while the folder has no photos.
void editOverallRemark(QWidget* parent, browse::CustomerSession& session);

} // namespace tarvolin::requirements
