#pragma once

#include "platform/Error.h"

namespace tarvolin::data {

// A photo folder's ImageTag.dll is a Jet (Access) database, as the old Windows program wrote it.
// This program cannot read that format; SelectionDatabase::setAsideJetFile makes room for a new
// selection database without losing the old file.
class JetDatabaseError : public Error {
public:
    explicit JetDatabaseError(const QString& filePath);

    QString filePath() const { return m_filePath; }

private:
    QString m_filePath;
};

} // namespace tarvolin::data
