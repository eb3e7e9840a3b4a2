/*
 * Tests writeJpegAssociation and AssociationPaths against folders inside a temporary directory. It
 * covers the desktop entry written, the icons copied from beside the executable, and the edits
 * made to mimeapps.list. The helpers read files back as raw bytes and parse the [Desktop Entry]
 * group by hand, so escapes and line endings are compared exactly as written. Where
 * desktop-file-validate is installed, the entry must pass it with no output at all; otherwise
 * those checks are skipped. Failure cases lock a folder or the list file, and the environment test
 * saves and restores HOME and the XDG variables around each row.
 */
#include "ReadOnlyFolder.h"
#include "platform/DesktopAssociation.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tarvolin::platform;

namespace {

// An unreadable or missing file gives an empty array, the same as an empty file.
QByteArray readBytes(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

bool writeBytes(const QString& filePath, const QByteArray& content) {
    // Parent folders are created first, so a path into a folder that does not exist yet can still
    // be written.
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath())) {
        return false;
    }
    QFile file(filePath);
    // A short write counts as failure, not only a failed open.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The raw values of the [Desktop Entry] group, escapes left as written.
QMap<QByteArray, QByteArray> desktopEntryValues(const QString& filePath) {
    QMap<QByteArray, QByteArray> values;
    bool inEntry = false;
    for (const QByteArray& line : readBytes(filePath).split('\n')) {
        // Any line starting with '[' switches group, so only keys up to the next header count as
        // part of the entry.
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
        } else if (inEntry && line.contains('=')) {
            // The split is at the first '=', so a value may itself contain '='. Spaces and a
            // trailing '\r' are kept, and a repeated key keeps its last value because QMap::insert
            // replaces.
            const qsizetype equals = line.indexOf('=');
            values.insert(line.left(equals), line.mid(equals + 1));
        }
    }
    return values;
}

// The message of the tarvolin::Error the action throws; empty when it throws none.
template <typename Action> QString errorMessageOf(Action action) {
    // Only tarvolin::Error is caught; any other exception leaves the test function.
    try {
        action();
    } catch (const tarvolin::Error& error) {
        return error.message();
    }
    return {};
}

AssociationPaths pathsIn(const QTemporaryDir& folder) {
    // Braced in the order dataHome, configHome; both sit inside the temporary folder so the real
    // user folders are never touched.
    return {folder.filePath(u"data"_s), folder.filePath(u"config"_s)};
}

// Used where only mimeapps.list or the error path is checked, so nothing needs to exist at this
// path.
const QString executable = u"/opt/tarvolin/tarvolin"_s;

QString shipped(const QString& name) {
    // TARVOLIN_PROGRAM_DIR comes from the build as a string literal; the shipped icons are read
    // from there.
    return QString::fromUtf8(TARVOLIN_PROGRAM_DIR) + u'/' + name;
}

// What desktop-file-validate says against the file: empty when it finds it valid; nullopt
// where the tool is not installed.
std::optional<QString> validatorComplaints(const QString& filePath) {
    QProcess validate;
    // Warnings on stderr land in the same output, so any complaint at all leaves the result
    // non-empty.
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(u"desktop-file-validate"_s, {filePath});
    // A program that cannot start is taken as not installed, which makes the callers skip rather
    // than fail.
    if (!validate.waitForStarted()) {
        return std::nullopt;
    }
    // Without an argument this waits Qt's default 30 seconds.
    validate.waitForFinished();
    const QString output = QString::fromUtf8(validate.readAll());
    if (validate.exitStatus() != QProcess::NormalExit || validate.exitCode() != 0) {
        // The fixed text keeps a failing run from returning an empty string, which callers would
        // read as valid.
        return output.isEmpty() ? u"desktop-file-validate failed"_s : output;
    }
    return output; // hints and warnings only
}

} // namespace

class TestDesktopAssociation : public QObject {
    Q_OBJECT

private slots:
    void freshFoldersGetEntryAndDefault();
    void shippedIconIsDrawn();
    void execQuotesReservedCharacters_data();
    void execQuotesReservedCharacters();
    void mimeAppsListKeepsEverythingElse_data();
    void mimeAppsListKeepsEverythingElse();
    void rewritingChangesNothing();
    void unwritableFolderThrowsNamingFile_data();
    void unwritableFolderThrowsNamingFile();
    void unreadableMimeAppsListIsLeftAlone();
    void environmentChoosesFolders_data();
    void environmentChoosesFolders();
};

void TestDesktopAssociation::freshFoldersGetEntryAndDefault() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const AssociationPaths paths = pathsIn(folder);
    // A program folder with the icons the build lays out.
    const QString programExecutable = folder.filePath(u"program/tarvolin"_s);
    for (const QString& name : {QString(iconPngName), QString(iconSvgName)}) {
        QVERIFY(writeBytes(folder.filePath(u"program/"_s + name), readBytes(shipped(name))));
    }

    // Both the icons beside the executable and the fresh, empty data and config folders are in
    // place before this call.
    writeJpegAssociation(programExecutable, paths);

    QCOMPARE(paths.desktopFilePath(), folder.filePath(u"data/applications/tarvolin.desktop"_s));
    QCOMPARE(paths.mimeAppsListPath(), folder.filePath(u"config/mimeapps.list"_s));
    // The group header must be the very first bytes, with no leading comment or blank line.
    QVERIFY(readBytes(paths.desktopFilePath()).startsWith("[Desktop Entry]\n"));
    const QMap<QByteArray, QByteArray> entry = desktopEntryValues(paths.desktopFilePath());
    QCOMPARE(entry.value("Type"), "Application");
    QCOMPARE(entry.value("Name"), "Tarvolin");
    QCOMPARE(QString::fromUtf8(entry.value("Name[zh_CN]")), u"Tarvolin 选片"_s);
    // The path is plain here, so it stays unquoted; encodeName gives the bytes the file system
    // uses.
    QCOMPARE(entry.value("Exec"), QFile::encodeName(programExecutable) + " %f");
    QCOMPARE(entry.value("MimeType"), "image/jpeg;");
    QCOMPARE(entry.value("Terminal"), "false");
    // The icon by name, installed where the desktop's icon theme finds it.
    QCOMPARE(entry.value("Icon"), "tarvolin");
    QCOMPARE(paths.iconFilePath(iconPngName),
             folder.filePath(u"data/icons/hicolor/256x256/apps/tarvolin.png"_s));
    QCOMPARE(paths.iconFilePath(iconSvgName),
             folder.filePath(u"data/icons/hicolor/scalable/apps/tarvolin.svg"_s));
    for (const QString& name : {QString(iconPngName), QString(iconSvgName)}) {
        QCOMPARE(readBytes(paths.iconFilePath(name)), readBytes(shipped(name)));
    }
    QCOMPARE(entry.value("Categories"), "Graphics;Photography;");
    QVERIFY(!entry.value("Comment").isEmpty());
    // A fresh list gets both groups, Default Applications first, one blank line between them. Only
    // the Added Associations value ends in ';'.
    QCOMPARE(readBytes(paths.mimeAppsListPath()), "[Default Applications]\n"
                                                  "image/jpeg=tarvolin.desktop\n"
                                                  "\n"
                                                  "[Added Associations]\n"
                                                  "image/jpeg=tarvolin.desktop;\n");

    // Validation comes last, so a missing tool skips only after every other check has passed.
    const std::optional<QString> complaints = validatorComplaints(paths.desktopFilePath());
    if (!complaints) {
        QSKIP("desktop-file-validate is not installed (package desktop-file-utils).");
    }
    QVERIFY2(complaints->isEmpty(), qPrintable(*complaints));
}

void TestDesktopAssociation::shippedIconIsDrawn() {
    const QImage icon(shipped(iconPngName));
    // The icon must be drawn at the 256x256 size its installed folder name states.
    QCOMPARE(icon.size(), QSize(256, 256));
    // Transparent around the card; the card white, the sky blue, the badge red with a white tick.
    QCOMPARE(qAlpha(icon.pixel(2, 2)), 0);
    QCOMPARE(icon.pixelColor(48, 200), QColor(0xff, 0xff, 0xff));
    QCOMPARE(icon.pixelColor(70, 60), QColor(0x81, 0xd4, 0xfa));
    QCOMPARE(icon.pixelColor(200, 230), QColor(0xe5, 0x39, 0x35));
    QCOMPARE(icon.pixelColor(182, 212), QColor(0xff, 0xff, 0xff));
    // The vector icon must declare the same 256 by 256 canvas as the raster one.
    QVERIFY(readBytes(shipped(iconSvgName)).contains("viewBox=\"0 0 256 256\""));
}

void TestDesktopAssociation::execQuotesReservedCharacters_data() {
    QTest::addColumn<QString>("executablePath");
    QTest::addColumn<QByteArray>("execValue");

    // A path with no reserved character stays bare before " %f".
    QTest::newRow("plain path") << u"/opt/tarvolin/tarvolin"_s << QByteArray("/opt/tarvolin/tarvolin %f");
    QTest::newRow("spaces") << u"/home/studio/My Photos/Tarvolin 4/tarvolin"_s
                            << QByteArray(R"("/home/studio/My Photos/Tarvolin 4/tarvolin" %f)");
    QTest::newRow("single quote") << u"/srv/O'Brien/tarvolin"_s
                                  << QByteArray(R"("/srv/O'Brien/tarvolin" %f)");
    QTest::newRow("double quotes") << u"/srv/\"best\"/tarvolin"_s
                                   << QByteArray(R"("/srv/\\"best\\"/tarvolin" %f)");
    QTest::newRow("dollar sign") << u"/srv/a$b/tarvolin"_s << QByteArray(R"("/srv/a\\$b/tarvolin" %f)");
    // For the same reason one backslash in the path becomes four in the file: e.g. a\b is written
    // a\\\\b.
    QTest::newRow("backslash") << u"/srv/a\\b/tarvolin"_s << QByteArray(R"("/srv/a\\\\b/tarvolin" %f)");
    // A percent sign is doubled to stay literal, and on its own does not call for quotes.
    QTest::newRow("percent sign") << u"/srv/100%/tarvolin"_s << QByteArray("/srv/100%%/tarvolin %f");
    QTest::newRow("percent sign and space")
        << u"/srv/100% done/tarvolin"_s << QByteArray(R"("/srv/100%% done/tarvolin" %f)");
    // Non-ASCII folder names are written as raw UTF-8 and need no quoting.
    QTest::newRow("chinese folder") << u"/home/影楼/tarvolin"_s << u"/home/影楼/tarvolin %f"_s.toUtf8();
}

void TestDesktopAssociation::execQuotesReservedCharacters() {
    QFETCH(QString, executablePath);
    QFETCH(QByteArray, execValue);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const AssociationPaths paths = pathsIn(folder);

    // Nothing is placed beside these executables, so the entry must come out without an Icon key.
    writeJpegAssociation(executablePath, paths);

    const QMap<QByteArray, QByteArray> entry = desktopEntryValues(paths.desktopFilePath());
    QCOMPARE(entry.value("Exec"), execValue);
    QVERIFY(!entry.contains("Icon")); // no icons beside that executable
    const std::optional<QString> complaints = validatorComplaints(paths.desktopFilePath());
    if (!complaints) {
        QSKIP("desktop-file-validate is not installed (package desktop-file-utils).");
    }
    QVERIFY2(complaints->isEmpty(), qPrintable(*complaints));
}

void TestDesktopAssociation::mimeAppsListKeepsEverythingElse_data() {
    // Each row is a mimeapps.list before and after one association, compared byte for byte.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // The existing image/jpeg default is replaced in place, and a comment that looks like the key
    // stays as it is. Ours goes to the front of the Added list, and Removed Associations is not
    // touched even though it names image/jpeg.
    QTest::newRow("other groups, keys and comments")
        << QByteArray("# kept by hand\n"
                      "[Default Applications]\n"
                      "text/plain=org.gnome.gedit.desktop\n"
                      "# image/jpeg=old.desktop\n"
                      "image/jpeg=gimp.desktop\n"
                      "image/png=eog.desktop\n"
                      "\n"
                      "[Added Associations]\n"
                      "image/jpeg=gimp.desktop;eog.desktop;\n"
                      "text/plain=org.gnome.gedit.desktop;\n"
                      "\n"
                      "[Removed Associations]\n"
                      "image/jpeg=shotwell-viewer.desktop;\n")
        << QByteArray("# kept by hand\n"
                      "[Default Applications]\n"
                      "text/plain=org.gnome.gedit.desktop\n"
                      "# image/jpeg=old.desktop\n"
                      "image/jpeg=tarvolin.desktop\n"
                      "image/png=eog.desktop\n"
                      "\n"
                      "[Added Associations]\n"
                      "image/jpeg=tarvolin.desktop;gimp.desktop;eog.desktop;\n"
                      "text/plain=org.gnome.gedit.desktop;\n"
                      "\n"
                      "[Removed Associations]\n"
                      "image/jpeg=shotwell-viewer.desktop;\n");
    // An empty file comes out exactly like a missing one.
    QTest::newRow("empty file") << QByteArray()
                                << QByteArray("[Default Applications]\n"
                                              "image/jpeg=tarvolin.desktop\n"
                                              "\n"
                                              "[Added Associations]\n"
                                              "image/jpeg=tarvolin.desktop;\n");
    // A missing key is appended after the group's last key and before its trailing blank line.
    QTest::newRow("groups without the key") << QByteArray("[Default Applications]\n"
                                                          "text/plain=gedit.desktop\n"
                                                          "\n"
                                                          "[Added Associations]\n"
                                                          "text/plain=gedit.desktop;\n"
                                                          "\n")
                                            << QByteArray("[Default Applications]\n"
                                                          "text/plain=gedit.desktop\n"
                                                          "image/jpeg=tarvolin.desktop\n"
                                                          "\n"
                                                          "[Added Associations]\n"
                                                          "text/plain=gedit.desktop;\n"
                                                          "image/jpeg=tarvolin.desktop;\n"
                                                          "\n");
    // Ours moves to the front, the list gains its missing trailing ';', and the absent Default
    // group is appended after a blank line.
    QTest::newRow("ours in the middle of the list")
        << QByteArray("[Added Associations]\n"
                      "image/jpeg=gimp.desktop;tarvolin.desktop;eog.desktop\n")
        << QByteArray("[Added Associations]\n"
                      "image/jpeg=tarvolin.desktop;gimp.desktop;eog.desktop;\n"
                      "\n"
                      "[Default Applications]\n"
                      "image/jpeg=tarvolin.desktop\n");
    // Repeated keys fold into the first one: its list keeps gimp then adds eog from the later
    // line, gimp is not repeated, and the later line is dropped.
    QTest::newRow("repeated keys folded into one")
        << QByteArray("[Added Associations]\n"
                      "image/jpeg=gimp.desktop;\n"
                      "image/png=eog.desktop;\n"
                      "image/jpeg=eog.desktop;gimp.desktop;\n")
        << QByteArray("[Added Associations]\n"
                      "image/jpeg=tarvolin.desktop;gimp.desktop;eog.desktop;\n"
                      "image/png=eog.desktop;\n"
                      "\n"
                      "[Default Applications]\n"
                      "image/jpeg=tarvolin.desktop\n");
    // Only the exact key matches: image/jpeg-xl and the localized image/jpeg[de] stay beside the
    // new key.
    QTest::newRow("similar keys untouched") << QByteArray("[Default Applications]\n"
                                                          "image/jpeg-xl=gimp.desktop\n"
                                                          "image/jpeg[de]=gimp.desktop\n")
                                            << QByteArray("[Default Applications]\n"
                                                          "image/jpeg-xl=gimp.desktop\n"
                                                          "image/jpeg[de]=gimp.desktop\n"
                                                          "image/jpeg=tarvolin.desktop\n"
                                                          "\n"
                                                          "[Added Associations]\n"
                                                          "image/jpeg=tarvolin.desktop;\n");
    // A last line without a newline gets one before anything is appended.
    QTest::newRow("no newline at the end") << QByteArray("[Removed Associations]\n"
                                                         "image/png=eog.desktop;")
                                           << QByteArray("[Removed Associations]\n"
                                                         "image/png=eog.desktop;\n"
                                                         "\n"
                                                         "[Default Applications]\n"
                                                         "image/jpeg=tarvolin.desktop\n"
                                                         "\n"
                                                         "[Added Associations]\n"
                                                         "image/jpeg=tarvolin.desktop;\n");
    // Lines added to a CRLF file use CRLF too, blank separator included.
    QTest::newRow("windows line endings") << QByteArray("[Default Applications]\r\n"
                                                        "image/jpeg=gimp.desktop\r\n")
                                          << QByteArray("[Default Applications]\r\n"
                                                        "image/jpeg=tarvolin.desktop\r\n"
                                                        "\r\n"
                                                        "[Added Associations]\r\n"
                                                        "image/jpeg=tarvolin.desktop;\r\n");
    // Bytes that are not valid UTF-8 survive unchanged, so the list is edited as bytes rather than
    // decoded text.
    QTest::newRow("bytes that are not UTF-8") << QByteArray("# caf\xE9 \xFF\n"
                                                            "[Default Applications]\n"
                                                            "image/jpeg=gimp.desktop\n")
                                              << QByteArray("# caf\xE9 \xFF\n"
                                                            "[Default Applications]\n"
                                                            "image/jpeg=tarvolin.desktop\n"
                                                            "\n"
                                                            "[Added Associations]\n"
                                                            "image/jpeg=tarvolin.desktop;\n");
}

void TestDesktopAssociation::mimeAppsListKeepsEverythingElse() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const AssociationPaths paths = pathsIn(folder);
    QVERIFY(writeBytes(paths.mimeAppsListPath(), before));

    writeJpegAssociation(executable, paths);

    QCOMPARE(readBytes(paths.mimeAppsListPath()), after);
}

void TestDesktopAssociation::rewritingChangesNothing() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const AssociationPaths paths = pathsIn(folder);
    QVERIFY(writeBytes(paths.mimeAppsListPath(), "[Default Applications]\n"
                                                 "text/plain=gedit.desktop\n"
                                                 "image/jpeg=gimp.desktop\n"
                                                 "\n"
                                                 "[Added Associations]\n"
                                                 "image/jpeg=gimp.desktop;eog.desktop;\n"));

    // A path with a space, so the quoted Exec value must come out the same on the second run.
    const QString spacedExecutable = u"/home/studio/Tarvolin 4/tarvolin"_s;
    writeJpegAssociation(spacedExecutable, paths);
    const QByteArray firstEntry = readBytes(paths.desktopFilePath());
    const QByteArray firstList = readBytes(paths.mimeAppsListPath());
    // The second run must find its own earlier edits and change nothing: no second
    // tarvolin.desktop in the list and no extra blank lines.
    writeJpegAssociation(spacedExecutable, paths);

    // Makes sure the comparisons below are not between two failed, empty reads.
    QVERIFY(!firstEntry.isEmpty());
    QCOMPARE(readBytes(paths.desktopFilePath()), firstEntry);
    QCOMPARE(readBytes(paths.mimeAppsListPath()), firstList);
}

void TestDesktopAssociation::unwritableFolderThrowsNamingFile_data() {
    // The folder made read-only, and the file the thrown message must name.
    QTest::addColumn<QString>("lockedFolder");
    QTest::addColumn<QString>("namedFile");

    QTest::newRow("config folder") << u"config"_s << u"config/mimeapps.list"_s;
    QTest::newRow("applications folder") << u"data/applications"_s << u"data/applications/tarvolin.desktop"_s;
}

void TestDesktopAssociation::unwritableFolderThrowsNamingFile() {
    QFETCH(QString, lockedFolder);
    QFETCH(QString, namedFile);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const AssociationPaths paths = pathsIn(folder);
    // The folder is created first, so the failure comes from writing the file inside it and not
    // from creating the folder.
    QVERIFY(QDir().mkpath(folder.filePath(lockedFolder)));
    const tarvolin::test::ReadOnlyFolder readOnly(folder.filePath(lockedFolder));
    // Some environments ignore the read-only permissions, so the test is skipped there rather than
    // failed.
    if (!readOnly.isEffective()) {
        QSKIP("The folder cannot be made read-only here.");
    }

    const QString message = errorMessageOf([&] { writeJpegAssociation(executable, paths); });

    // The message shows the path with native separators, so the expected path is converted the
    // same way.
    QVERIFY2(message.contains(QDir::toNativeSeparators(folder.filePath(namedFile))), qPrintable(message));
    // The message must not end at a fullwidth colon with nothing after it.
    QVERIFY2(!message.endsWith(u'：'), qPrintable(message));
}

void TestDesktopAssociation::unreadableMimeAppsListIsLeftAlone() {
    // Root can read the file despite its permission bits, so the read failure this test needs
    // cannot happen.
    if (::geteuid() == 0) {
        QSKIP("Permissions do not bind the root user.");
    }
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const AssociationPaths paths = pathsIn(folder);
    const QByteArray content("[Default Applications]\nimage/png=eog.desktop\n");
    QVERIFY(writeBytes(paths.mimeAppsListPath(), content));
    // Write-only for the owner: the list can still be opened for writing but not read, and the
    // writer must throw instead of overwriting it.
    QVERIFY(QFile::setPermissions(paths.mimeAppsListPath(), QFile::WriteOwner));

    const QString message = errorMessageOf([&] { writeJpegAssociation(executable, paths); });

    QVERIFY2(message.contains(QDir::toNativeSeparators(paths.mimeAppsListPath())), qPrintable(message));
    // Read permission is given back first, so the unchanged content proves the list was left
    // alone.
    QVERIFY(QFile::setPermissions(paths.mimeAppsListPath(), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(readBytes(paths.mimeAppsListPath()), content);
}

void TestDesktopAssociation::environmentChoosesFolders_data() {
    QTest::addColumn<bool>("variablesSet");
    QTest::addColumn<QByteArray>("dataHome");
    QTest::addColumn<QByteArray>("configHome");
    QTest::addColumn<QString>("expectedDataHome");
    QTest::addColumn<QString>("expectedConfigHome");

    const QString defaultDataHome = u"/home/studio/.local/share"_s;
    const QString defaultConfigHome = u"/home/studio/.config"_s;
    // A trailing slash is dropped: "/srv/xdg/config/" comes out as "/srv/xdg/config".
    QTest::newRow("absolute values") << true << QByteArray("/srv/xdg/data") << QByteArray("/srv/xdg/config/")
                                     << u"/srv/xdg/data"_s << u"/srv/xdg/config"_s;
    // Without the variables, both defaults are derived from HOME, which the test fixes at
    // /home/studio.
    QTest::newRow("unset") << false << QByteArray() << QByteArray() << defaultDataHome << defaultConfigHome;
    // Set but empty counts as unset.
    QTest::newRow("empty") << true << QByteArray() << QByteArray() << defaultDataHome << defaultConfigHome;
    // Relative values are ignored in favour of the HOME defaults, whether or not they start with
    // "./".
    QTest::newRow("relative values") << true << QByteArray("xdg/data") << QByteArray("./config")
                                     << defaultDataHome << defaultConfigHome;
}

void TestDesktopAssociation::environmentChoosesFolders() {
    QFETCH(bool, variablesSet);
    QFETCH(QByteArray, dataHome);
    QFETCH(QByteArray, configHome);
    QFETCH(QString, expectedDataHome);
    QFETCH(QString, expectedConfigHome);
    // A variable that is set but empty is saved as an empty value, not as absent, so restoring
    // keeps that difference.
    const auto saved = [](const char* name) {
        return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    };
    const auto setOrUnset = [](const char* name, const std::optional<QByteArray>& value) {
        // The conditional operator only picks which call runs; its result is discarded.
        value ? qputenv(name, *value) : qunsetenv(name);
    };
    const std::optional<QByteArray> savedHome = saved("HOME");
    const std::optional<QByteArray> savedDataHome = saved("XDG_DATA_HOME");
    const std::optional<QByteArray> savedConfigHome = saved("XDG_CONFIG_HOME");
    // The guard restores the saved values on every exit, including the early return of a failed
    // QCOMPARE.
    const auto restoreAll = qScopeGuard([&] {
        setOrUnset("HOME", savedHome);
        setOrUnset("XDG_DATA_HOME", savedDataHome);
        setOrUnset("XDG_CONFIG_HOME", savedConfigHome);
    });
    // HOME is fixed so the expected defaults do not depend on who runs the test.
    qputenv("HOME", "/home/studio");
    setOrUnset("XDG_DATA_HOME", variablesSet ? std::optional(dataHome) : std::nullopt);
    setOrUnset("XDG_CONFIG_HOME", variablesSet ? std::optional(configHome) : std::nullopt);

    const AssociationPaths paths = AssociationPaths::fromEnvironment();

    QCOMPARE(paths.dataHome, expectedDataHome);
    QCOMPARE(paths.configHome, expectedConfigHome);
}

QTEST_GUILESS_MAIN(TestDesktopAssociation)
#include "tst_desktopassociation.moc"
