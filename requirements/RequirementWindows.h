#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QUndoStack;
class QWidget;

namespace tarvolin::data {
class Connection;
class SelectionStore;
} // namespace tarvolin::data

namespace tarvolin::requirements {

// What the requirement windows need of the current folder session.
struct Context {
    data::Connection& selection;
    data::Connection& settings;
    data::SelectionStore& store;
    QUndoStack* undo;                   // the current folder's stack; may be null
    std::function<void()> refreshMarks; // repaints the grid's captions
};

// Each entry shows its own errors in the standard error box.

// Adds one requirement to the photos in the order given ("共N个文件"); the grid marks are
// refreshed when the dialog closes.
void addRequirements(QWidget* parent, Context& context, const QStringList& keysInOrder);
// The same for the one photo a viewer shows ("共1个文件").
void addRequirement(QWidget* parent, Context& context, const QString& photoKey);

// Nothing selected: nothing. More than one: says requirements are changed one photo at a time.
// One: the review window of that photo.
void reviewRequirements(QWidget* parent, Context& context, const QStringList& selectedKeys);

// Nothing while the folder has no photos.
void editOverallRemark(QWidget* parent, Context& context, bool folderHasPhotos);

} // namespace tarvolin::requirements
