#include "export/Gb18030.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace tarvolin::exporting {

QByteArray toGb18030(const QString& text) {
    iconv_t cd = ::iconv_open("GB18030", "UTF-8");
    if (cd == iconv_t(-1))
        throw Error(QCoreApplication::translate("tarvolin::exporting::Gb18030",
                                                "本机缺少中文编码转换（GB18030），不能写制作要求文件。"));
    QByteArray in = text.toUtf8();
    // A GB18030 character never takes more than twice its UTF-8 bytes (two for four at worst).
    QByteArray out(in.size() * 2 + 4, Qt::Uninitialized);
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const size_t result = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    ::iconv_close(cd);
    if (result == size_t(-1))
        throw Error(
            QCoreApplication::translate("tarvolin::exporting::Gb18030", "文字转换为中文编码时出错：%1")
                .arg(QString::fromLocal8Bit(::strerror(error))));
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

} // namespace tarvolin::exporting
