#pragma once

#include "platform/Error.h"

class QSqlError;

namespace tarvolin::data {

// A failure of the database engine. The message is the user-facing context followed by the
// engine's own text, so a support call can tell a locked file from a damaged one.
class DatabaseError : public Error {
public:
    DatabaseError(const QString& context, const QString& engineText, bool busy = false);

    QString engineText() const { return m_engineText; }
    // The engine refused because another connection holds the file.
    bool isBusy() const { return m_busy; }

    // Builds the right error for a failed statement: a value over a column's declared width
    // becomes a FieldTooLongError, everything else a DatabaseError.
    [[noreturn]] static void raise(const QString& context, const QSqlError& error);

private:
    QString m_engineText;
    bool m_busy = false;
};

// The engine refused a value longer than its column allows; nothing of the row was stored.
class FieldTooLongError : public DatabaseError {
public:
    FieldTooLongError(const QString& column, int maxLength, const QString& engineText);

    QString column() const { return m_column; }
    int maxLength() const { return m_maxLength; }

    static QString describe(const QString& column, int maxLength);

private:
    QString m_column;
    int m_maxLength;
};

} // namespace tarvolin::data
