#pragma once

#include <sys/resource.h>

namespace tarvolin::test {

// A disk that fills up: while the object lives, no file of this process grows beyond `bytes`
// (a write past it fails with EFBIG instead of ending the process). Works for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isEffective() const { return m_effective; }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
    bool m_effective = false;
};

} // namespace tarvolin::test
