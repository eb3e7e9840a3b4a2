#pragma once

#include <QString>

namespace tarvolin::tools {

// What the movie assembly tells whoever waits for it. Called on the assembling thread.
class AssemblyProgress {
public:
    virtual ~AssemblyProgress() = default;
    // `done` of `total` steps are finished.
    virtual void advanced(int done, int total) = 0;
    // Something went wrong that does not stop the build; the text is for the user.
    virtual void warned(const QString& message) = 0;
};

} // namespace tarvolin::tools
