#include "data/WindowOptions.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarvolin::data {

namespace {
const QString LeftWidthKey = u"Options/LeftWidth"_s;
}

WindowOptions::WindowOptions(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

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
    if (m_settings->status() != QSettings::NoError)
        throw Error(QCoreApplication::translate("WindowOptions",
                                                "无法保存窗口设置文件“%1”。请确认程序文件夹可以写入。")
                        .arg(QDir::toNativeSeparators(m_settings->fileName())));
}

} // namespace tarvolin::data
