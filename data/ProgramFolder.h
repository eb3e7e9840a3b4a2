#pragma once

#include <QString>

namespace tarvolin::data {

// The folder of the running program and the files it ships with.
class ProgramFolder {
public:
    static inline const QString SettingsDatabase = QStringLiteral("sysset.dll");
    static inline const QString SelectionTemplate = QStringLiteral("ImageTag.dll");
    static inline const QString PrintDatabase = QStringLiteral("dayin.dll");
    static inline const QString EffectCatalogue = QStringLiteral("xiaoguomulu.dll");
    static inline const QString EffectTemplateDir = QStringLiteral("xiaoguotu");
    static inline const QString WindowOptionsFile = QStringLiteral("Set.dat");
    static inline const QString Executable = QStringLiteral("tarvolin");

    // The folder of the running executable.
    static ProgramFolder ofApplication();

    explicit ProgramFolder(const QString& path);

    QString path() const { return m_path; }
    QString file(const QString& name) const;

private:
    QString m_path;
};

} // namespace tarvolin::data
