/*
 * Stores the message twice: as QString and as what() text.
 */
#include "platform/Error.h"

namespace tarvolin {

Error::Error(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message) {}

} // namespace tarvolin
