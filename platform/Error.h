#pragma once

#include <QString>
#include <stdexcept>

namespace tarvolin {

// An error meant for the user: its message says what failed and, where it helps, what to do.
// Every handler lets it reach the standard error box; nothing catches it silently.
// It lives in the bottom layer because every layer, platform included, throws it.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message);

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace tarvolin
