#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <vector>

namespace tarvolin::tools {

class AssemblyProgress;

// Builds the effect movie "OK.swf" in the program folder from an effect template and photos:
// the work folder emptied, the catalogue's work table rebuilt, every photo fitted to the
// template's slot size and saved there, the template's pieces and the photos joined, the slotTotal'
// lengths and the file length set. GUI-free; meant to run off the window's thread, with its own
// database connections.
class SwfAssembler {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::tools::SwfAssembler)

public:
    static inline const QString MovieFile = QStringLiteral("OK.swf");

    explicit SwfAssembler(const QString& programDir);

    // The template database of the catalogue's file name `templateFile`. Throws Error when the
    // name is no plain file name (a folder part, "..") or the file is missing.
    QString templatePath(const QString& templateFile) const;

    // Builds the movie from the photos (full paths, in the order they were selected) and returns
    // its path; returns an empty text, having done nothing, when there are no photos. Throws Error
    // with the user's message; the old "OK.swf" is then left as it was.
    QString assemble(const QString& templateFile, const QStringList& photoPaths, AssemblyProgress* progress);

    // For each of `slotTotal` slotTotal, the index (from 0) of the prepared photo it shows: the first
    // photos in order, then the list again from its start for the slotTotal left.
    static std::vector<int> slotPhotoOrder(int slotTotal, int photos);

private:
    QString m_programDir;
};

} // namespace tarvolin::tools
