#include "data/WindowOptions.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarvolin::data {

namespace {
const QString LeftWidthKey = u"Options/LeftWidth"_s;

// The lines of an INI file that can still be read: whole section headers and their key lines.
// Keys under a broken header are dropped with it, since their section is unknown.
QByteArray readableLines(const QByteArray& content) {
    QByteArray clean;
    bool sectionReadable = true;
    for (const QByteArray& rawLine : content.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(line);
        if (line.isEmpty() || utf8.hasError() ||
            std::any_of(line.begin(), line.end(), [](char c) { return uchar(c) < 0x20 && c != '\t'; }))
            continue;
        if (line.startsWith('[')) {
            sectionReadable =
                line.endsWith(']') && line.size() > 2 && line.count('[') == 1 && line.count(']') == 1;
            if (sectionReadable)
                clean += line + "\r\n";
        } else if (sectionReadable && line.indexOf('=') > 0 && !line.startsWith(';') &&
                   !line.startsWith('#')) {
            clean += line + "\r\n";
        }
    }
    return clean;
}

bool writeWhole(const QString& filePath, const QByteArray& content) {
    QSaveFile file(filePath);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}

} // namespace

WindowOptions::WindowOptions(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {
    repairIfUnreadable(filePath);
}

// An unreadable file would never be written again (and fail every save), so it is rewritten
// with what can still be read. Nothing to tell the user: it only holds window options.
void WindowOptions::repairIfUnreadable(const QString& filePath) {
    if (m_settings->status() != QSettings::FormatError)
        return;
    // Our own values, read or set before the repair, are kept.
    const QVariant leftWidth = m_settings->value(LeftWidthKey);
    QFile file(filePath);
    const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    m_settings.reset();
    if (writeWhole(filePath, readableLines(content))) {
        m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
        if (m_settings->status() == QSettings::FormatError) {
            m_settings.reset();
            writeWhole(filePath, QByteArray());
            m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
        }
    } else {
        m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
    }
    if (leftWidth.isValid())
        m_settings->setValue(LeftWidthKey, leftWidth);
}

WindowOptions::~WindowOptions() = default;

int WindowOptions::leftWidth(int maximum) const {
    bool ok = false;
    const int width = m_settings->value(LeftWidthKey).toInt(&ok);
    // A hand-edited or damaged value must not hide the folder tree, nor squeeze the grid.
    return std::clamp(ok && width >= 0 ? width : DefaultLeftWidth, 0, std::max(maximum, 0));
}

void WindowOptions::setLeftWidth(int width) {
    m_settings->setValue(LeftWidthKey, width);
}

void WindowOptions::save() {
    m_settings->sync();
    // Another reader of the same file may have found it unreadable first.
    if (m_settings->status() == QSettings::FormatError) {
        repairIfUnreadable(m_settings->fileName());
        m_settings->sync();
    }
    if (m_settings->status() != QSettings::NoError)
        throw Error(QCoreApplication::translate("WindowOptions",
                                                "无法保存窗口设置文件“%1”。请确认程序文件夹可以写入。")
                        .arg(QDir::toNativeSeparators(m_settings->fileName())));
}

} // namespace tarvolin::data
