#pragma once

#include <QString>
#include <memory>

class QSettings;

namespace tarvolin::data {

// Set.dat in the program folder: the window options kept between runs. Other sections and keys
// that the file may hold are left as they are.
class WindowOptions {
public:
    static constexpr int DefaultLeftWidth = 222;

    explicit WindowOptions(const QString& filePath);
    ~WindowOptions();

    // The stored width of the left panel, at most `maximum` so that the grid keeps its room.
    int leftWidth(int maximum) const;
    void setLeftWidth(int width);

    // Writes the file now; throws Error when it cannot be written.
    void save();

private:
    void repairIfUnreadable(const QString& filePath);

    std::unique_ptr<QSettings> m_settings;
};

} // namespace tarvolin::data
