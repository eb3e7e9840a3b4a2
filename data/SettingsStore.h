#pragma once

namespace tarvolin::data {

class Connection;

// The option rows of the settings database.
class SettingsStore {
public:
    explicit SettingsStore(Connection& connection);

    // Ctrl+L shuffles instead of the grid menu's shuffle item.
    bool shuffleByHotKey() const;
    // Every load of the grid is shuffled.
    bool shuffleOnLoad() const;

private:
    Connection& m_connection;
};

} // namespace tarvolin::data
