/*
 * Lowers the soft file-size limit while keeping the hard one, ignoring SIGXFSZ meanwhile; a
 * failing setrlimit (such as bytes above the hard limit) leaves it ineffective, and the destructor
 * restores both.
 */
#include "FileSizeLimit.h"

#include <csignal>

namespace tarvolin::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
        return;
    rlimit limited = m_previous;
    limited.rlim_cur = bytes;
    m_effective = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    if (m_effective)
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

} // namespace tarvolin::test
