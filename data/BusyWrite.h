#pragma once

#include <QCoreApplication>
#include <functional>

namespace tarvolin::data {

class Connection;

// A write on the window's thread to a file another counter may hold. The engine's own busy wait
// would freeze the window for its whole timeout, so the write is tried with a wait of a few
// milliseconds, again and again, with the event loop running in between (the window repaints;
// clicks and keys wait until the write is through). Once the wait has lasted a second, `waiting`
// is told, so the window can show a wait cursor and say why; it is told again when the wait ends.
// The write must leave nothing behind when it throws, so it can run again: one transaction.
class BusyWrite {
    Q_DECLARE_TR_FUNCTIONS(tarvolin::data::BusyWrite)
public:
    using Waiting = std::function<void(bool waiting)>;

    static constexpr int TryWaitMs = 50;
    static constexpr int NoticeAfterMs = 1000;
    // A counter's own writes take milliseconds; a file held this long is held by something stuck.
    static constexpr int GiveUpAfterMs = 20000;

    // Runs `write`; throws its error, or Error saying the file stayed busy.
    static void run(Connection& connection, const std::function<void()>& write, const Waiting& waiting,
                    int giveUpAfterMs = GiveUpAfterMs);

    // Whether an exception is the engine's "busy" or "locked" refusal.
    static bool isBusy(const std::exception& error);
};

} // namespace tarvolin::data
