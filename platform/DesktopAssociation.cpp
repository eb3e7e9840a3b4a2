/*
 * Registers the program with an XDG desktop as a handler for JPEG files. writeJpegAssociation
 * copies any icons shipped beside the executable into the user's icon theme and writes a desktop
 * entry whose Exec runs the executable on one file. It then edits mimeapps.list so that entry is
 * the JPEG default and heads the added associations. Each file is read first and rewritten only
 * when its content would change, through QSaveFile so that no reader sees it half written.
 */
#include "platform/DesktopAssociation.h"

#include "platform/Error.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace tarvolin::platform {

using namespace Qt::StringLiterals;

namespace {

constexpr QLatin1String desktopFileId("tarvolin.desktop");
constexpr QByteArrayView jpegMimeType("image/jpeg");
constexpr QByteArrayView defaultApplicationsGroup("Default Applications");
constexpr QByteArrayView addedAssociationsGroup("Added Associations");

// Follows the XDG base-directory rule: an unset, empty or relative value falls back to a folder
// under the home directory, such as ~/.local/share for XDG_DATA_HOME.
QString xdgHome(const char* variable, const QString& defaultBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) {
        return QDir::cleanPath(value);
    }
    return QDir::cleanPath(QDir::homePath() + u'/' + defaultBelowHome);
}

Error writeError(const QString& filePath, const QString& reason) {
    return Error(u"无法写入文件关联“%1”：%2"_s.arg(QDir::toNativeSeparators(filePath), reason));
}

// An argument holding a character the Exec key reserves must be double-quoted, and inside the
// quotes four characters take a backslash; a literal percent sign is doubled in any case, since
// a single one starts a field code.
QString execArgument(const QString& argument) {
    // /opt/my app/x holds a space, so it becomes "/opt/my app/x"; /a$b becomes "/a\$b". A path
    // with none of these characters stays bare, and 100% becomes 100%% either way.
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    const bool needsQuotes =
        std::any_of(argument.cbegin(), argument.cend(), [](QChar c) { return reserved.contains(c); });
    QString result;
    if (needsQuotes) {
        result += u'"';
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
                result += u'\\';
            }
            result += c;
        }
        result += u'"';
    } else {
        result = argument;
    }
    return result.replace(u'%', u"%%"_s);
}

// Every string value, Exec included, then goes through the general escapes of desktop files.
QString escapedValue(const QString& value) {
    QString result;
    result.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\') {
            result += u"\\\\"_s;
        } else if (c == u'\n') {
            result += u"\\n"_s;
        } else if (c == u'\t') {
            result += u"\\t"_s;
        } else if (c == u'\r') {
            result += u"\\r"_s;
        } else if (c == u' ' && i == 0) {
            result += u"\\s"_s;
        } else {
            result += c;
        }
    }
    return result;
}

QByteArray desktopEntry(const QString& executablePath, bool withIcon) {
    // 1.4, not 1.5: the newest version that Debian 12's desktop-file-validate knows.
    QString entry = u"[Desktop Entry]\n"
                    u"Type=Application\n"
                    u"Version=1.4\n"
                    u"Name=Tarvolin\n"
                    u"Name[zh_CN]=Tarvolin 选片\n"
                    u"Comment=Review and select studio photos\n"
                    u"Comment[zh_CN]=浏览和挑选影楼照片\n"_s;
    // The path is escaped twice, first as a command argument and then as a string value, so a
    // backslash added for quoting is doubled in the file. %f asks the launcher to pass one file
    // path.
    entry += u"Exec="_s + escapedValue(execArgument(executablePath)) + u" %f\n"_s;
    if (withIcon) {
        entry += u"Icon=tarvolin\n"_s; // found by name in the icon theme
    }
    entry += u"Terminal=false\n"
             u"MimeType=image/jpeg;\n"
             u"Categories=Graphics;Photography;\n"_s;
    return entry.toUtf8();
}

// mimeapps.list is edited as raw lines so that everything not ours, including bytes that are
// not valid UTF-8 and the line endings, survives exactly.
class KeyFileLines {
public:
    // Splits on \n only, so a \r stays on its line. A trailing newline yields an empty last piece,
    // which is dropped and remembered, and the first line decides whether added lines end in \r.
    // For "a\r\nb\r\n" the lines are "a\r" and "b\r", with a final newline and \r as the line end;
    // empty text gives no lines.
    explicit KeyFileLines(const QByteArray& text) {
        if (text.isEmpty()) {
            return;
        }
        m_lines = text.split('\n');
        m_endsWithNewline = text.endsWith('\n');
        if (m_endsWithNewline) {
            m_lines.removeLast();
        }
        m_lineEnd = !m_lines.isEmpty() && m_lines.first().endsWith('\r') ? "\r" : "";
    }

    // With no lines the text stays empty, even though the newline flag defaults to true.
    QByteArray text() const {
        QByteArray result = m_lines.join('\n');
        if (m_endsWithNewline && !m_lines.isEmpty()) {
            result += '\n';
        }
        return result;
    }

    // Gives the key the value computed from its present values (in file order), keeping its
    // place; duplicates of the key in the group are folded into that one line. A missing key
    // goes at the end of the group, a missing group at the end of the file.
    void setValue(QByteArrayView group, QByteArrayView key,
                  const std::function<QByteArray(const QByteArrayList&)>& valueFrom) {
        QList<qsizetype> keyLines;
        QByteArrayList presentValues;
        std::optional<qsizetype> lastLineOfGroup;
        bool firstOccurrenceDone = false;
        bool inGroup = false;
        // Only the group's first occurrence tracks where a new key would go, and leaving it sets
        // firstOccurrenceDone. Matching keys are still gathered from every later occurrence of the
        // group, so all of them fold into the earliest one.
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const QByteArray line = content(i);
            if (const std::optional<QByteArray> header = groupHeader(line)) {
                if (inGroup) {
                    firstOccurrenceDone = true;
                }
                inGroup = *header == group;
                if (inGroup && !firstOccurrenceDone) {
                    lastLineOfGroup = i;
                }
                continue;
            }
            if (!inGroup) {
                continue;
            }
            // The insertion point is the group's last non-blank line, or its header when it has
            // none, so a new key does not land after trailing blank lines.
            if (!firstOccurrenceDone && !line.trimmed().isEmpty()) {
                lastLineOfGroup = i;
            }
            const qsizetype equals = line.indexOf('=');
            // A key line needs text before its '=' and must not be a comment. Names are compared
            // after trimming, so "image/jpeg = x" matches.
            if (equals > 0 && !line.trimmed().startsWith('#') && line.left(equals).trimmed() == key) {
                keyLines.append(i);
                presentValues.append(line.mid(equals + 1).trimmed());
            }
        }

        // valueFrom sees the values in file order, and an empty list when the key is new.
        const QByteArray newLine = key.toByteArray() + '=' + valueFrom(presentValues) + m_lineEnd;
        if (!keyLines.isEmpty()) {
            m_lines[keyLines.first()] = newLine;
            // Duplicates are removed from the back so that the indexes still to be removed stay
            // valid.
            for (qsizetype n = keyLines.size() - 1; n > 0; --n) {
                m_lines.removeAt(keyLines.at(n));
            }
        } else if (lastLineOfGroup) {
            insertLine(*lastLineOfGroup + 1, newLine);
        } else {
            // A new group at the end gets a blank line before it, unless the file is empty or
            // already ends in a blank line.
            if (!m_lines.isEmpty() && !content(m_lines.size() - 1).trimmed().isEmpty()) {
                insertLine(m_lines.size(), m_lineEnd);
            }
            insertLine(m_lines.size(), '[' + group.toByteArray() + ']' + m_lineEnd);
            insertLine(m_lines.size(), newLine);
        }
    }

private:
    // The line without its carriage return, and without a byte order mark on the first line.
    QByteArray content(qsizetype index) const {
        QByteArray line = m_lines.at(index);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // Dropping the byte order mark lets a header on the first line be recognised.
        if (index == 0 && line.startsWith("\xEF\xBB\xBF")) {
            line.remove(0, 3);
        }
        return line;
    }

    static std::optional<QByteArray> groupHeader(const QByteArray& line) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.size() >= 2 && trimmed.startsWith('[') && trimmed.endsWith(']')) {
            return trimmed.mid(1, trimmed.size() - 2);
        }
        return std::nullopt;
    }

    // Appending a line makes the text end with a newline, even when the list started empty or
    // without one.
    void insertLine(qsizetype index, const QByteArray& line) {
        if (index == m_lines.size()) {
            m_endsWithNewline = true;
        }
        m_lines.insert(index, line);
    }

    QByteArrayList m_lines;
    QByteArray m_lineEnd;
    bool m_endsWithNewline = true;
};

// Our id comes first, followed once each by every other id from the present values, in order:
// "a.desktop;tarvolin.desktop;" and "b.desktop" give tarvolin.desktop;a.desktop;b.desktop;.
QByteArray desktopIdList(const QByteArrayList& presentValues) {
    const QByteArray ours = QByteArray(desktopFileId.data(), desktopFileId.size());
    QByteArrayList ids{ours};
    for (const QByteArray& value : presentValues) {
        for (const QByteArray& id : value.split(';')) {
            const QByteArray trimmed = id.trimmed();
            if (!trimmed.isEmpty() && !ids.contains(trimmed)) {
                ids.append(trimmed);
            }
        }
    }
    return ids.join(';') + ';';
}

// Default Applications gets our id alone, whatever was there before; Added Associations keeps the
// other handlers behind ours.
QByteArray updatedMimeAppsList(const QByteArray& original) {
    KeyFileLines lines(original);
    lines.setValue(defaultApplicationsGroup, jpegMimeType, [](const QByteArrayList&) {
        return QByteArray(desktopFileId.data(), desktopFileId.size());
    });
    lines.setValue(addedAssociationsGroup, jpegMimeType, desktopIdList);
    return lines.text();
}

// The file's present content; nullopt when it does not exist.
std::optional<QByteArray> readExisting(const QString& filePath) {
    QFile file(filePath);
    if (!file.exists()) {
        return std::nullopt;
    }
    // A file that exists but cannot be opened throws rather than counting as missing.
    if (!file.open(QIODevice::ReadOnly)) {
        throw Error(
            u"无法读取文件关联“%1”：%2"_s.arg(QDir::toNativeSeparators(filePath), file.errorString()));
    }
    return file.readAll();
}

// Missing parent folders are made first. The error_code overload reports failure instead of
// throwing, and that failure becomes an Error here, as does a short write or a failed commit.
void writeAtomically(const QString& filePath, const QByteArray& content) {
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(QFileInfo(filePath).absolutePath()).toStdString(),
                                        error);
    if (error) {
        throw writeError(filePath, QString::fromLocal8Bit(error.message()));
    }
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        throw writeError(filePath, file.errorString());
    }
}

} // namespace

AssociationPaths AssociationPaths::fromEnvironment() {
    return {xdgHome("XDG_DATA_HOME", u".local/share"_s), xdgHome("XDG_CONFIG_HOME", u".config"_s)};
}

QString AssociationPaths::desktopFilePath() const {
    return QDir::cleanPath(dataHome + u"/applications/"_s + desktopFileId);
}

QString AssociationPaths::mimeAppsListPath() const {
    return QDir::cleanPath(configHome + u"/mimeapps.list"_s);
}

// An .svg icon goes in the scalable folder, and any other name goes in the 256x256 one.
QString AssociationPaths::iconFilePath(const QString& fileName) const {
    const QString size = fileName.endsWith(u".svg"_s) ? u"scalable"_s : u"256x256"_s;
    return QDir::cleanPath(dataHome + u"/icons/hicolor/"_s + size + u"/apps/"_s + fileName);
}

void writeJpegAssociation(const QString& executablePath, const AssociationPaths& paths) {
    // The icons go first, the entry next: a default naming a missing entry would leave JPEG
    // files with none.
    const QFileInfo executable(executablePath);
    // withIcon turns on when at least one icon is found beside the executable, so the entry names
    // an icon only then.
    bool withIcon = false;
    for (const QString& name : {QString(iconPngName), QString(iconSvgName)}) {
        const std::optional<QByteArray> shipped = readExisting(executable.absoluteDir().filePath(name));
        if (!shipped) {
            continue;
        }
        const QString installed = paths.iconFilePath(name);
        std::optional<QByteArray> present;
        try {
            present = readExisting(installed);
        } catch (const Error&) {
            // An unreadable icon of ours is simply replaced.
        }
        // nullopt compares unequal to any content, so an icon not yet installed is written.
        if (present != shipped) {
            writeAtomically(installed, *shipped);
        }
        withIcon = true;
    }

    const QString desktopFilePath = paths.desktopFilePath();
    const QByteArray entry = desktopEntry(executable.absoluteFilePath(), withIcon);
    std::optional<QByteArray> existingEntry;
    try {
        existingEntry = readExisting(desktopFilePath);
    } catch (const Error&) {
        // An unreadable entry of ours is simply replaced.
    }
    if (existingEntry != entry) {
        writeAtomically(desktopFilePath, entry);
    }

    const QString mimeAppsListPath = paths.mimeAppsListPath();
    // Unlike the icons and the entry, an unreadable list is not caught here, because rebuilding it
    // from nothing would drop the other associations it holds.
    const std::optional<QByteArray> existingList = readExisting(mimeAppsListPath);
    // A missing list starts from empty, and since nullopt never equals the result, the new list is
    // written.
    const QByteArray list = updatedMimeAppsList(existingList.value_or(QByteArray()));
    if (existingList != list) {
        writeAtomically(mimeAppsListPath, list);
    }
}

} // namespace tarvolin::platform
