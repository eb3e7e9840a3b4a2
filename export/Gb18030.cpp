#include "export/Gb18030.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <utility>

namespace tarvolin::exporting {

namespace {

// An iconv conversion descriptor, closed on every way out of its scope, exceptions included.
class IconvConversion {
public:
    IconvConversion(const char* to, const char* from)
        : m_descriptor(::iconv_open(to, from)) {}
    ~IconvConversion() { close(); }

    IconvConversion(IconvConversion&& other) noexcept
        : m_descriptor(std::exchange(other.m_descriptor, closed())) {}
    IconvConversion& operator=(IconvConversion&& other) noexcept {
        if (this != &other) {
            close();
            m_descriptor = std::exchange(other.m_descriptor, closed());
        }
        return *this;
    }
    IconvConversion(const IconvConversion&) = delete;
    IconvConversion& operator=(const IconvConversion&) = delete;

    bool isOpen() const { return m_descriptor != closed(); }

    // iconv(3): converts what fits, advancing both buffers; size_t(-1) with errno on failure.
    size_t convert(char** in, size_t* inLeft, char** out, size_t* outLeft) {
        return ::iconv(m_descriptor, in, inLeft, out, outLeft);
    }

private:
    // What iconv_open returns when it fails.
    static iconv_t closed() { return iconv_t(-1); }

    void close() {
        if (isOpen())
            ::iconv_close(std::exchange(m_descriptor, closed()));
    }

    iconv_t m_descriptor;
};

} // namespace

QByteArray toGb18030(const QString& text) {
    IconvConversion conversion("GB18030", "UTF-8");
    if (!conversion.isOpen())
        throw Error(QCoreApplication::translate("tarvolin::exporting::Gb18030",
                                                "本机缺少中文编码转换（GB18030），不能写制作要求文件。"));
    QByteArray in = text.toUtf8();
    // A GB18030 character never takes more than twice its UTF-8 bytes (two for four at worst).
    QByteArray out(in.size() * 2 + 4, Qt::Uninitialized);
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    if (conversion.convert(&inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1)) {
        const int error = errno;
        throw Error(
            QCoreApplication::translate("tarvolin::exporting::Gb18030", "文字转换为中文编码时出错：%1")
                .arg(QString::fromLocal8Bit(::strerror(error))));
    }
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace tarvolin::exporting
