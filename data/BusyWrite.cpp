/*
 * Retries a write with short busy waits on the window's thread, runs paint and timer events
 * between tries, and gives up with a readable error once the limit passes.
 */
#include "data/BusyWrite.h"

#include "data/Connection.h"
#include "data/DatabaseError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>

namespace tarvolin::data {

bool BusyWrite::isBusy(const std::exception& error) {
    const auto* database = dynamic_cast<const DatabaseError*>(&error);
    return database && database->isBusy();
}

void BusyWrite::run(Connection& connection, const std::function<void()>& write, const Waiting& waiting,
                    int giveUpAfterMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    bool told = false;
    // Tells `waiting` the wait is over on every exit, whether the write returned or an error was
    // thrown.
    struct EndNotice {
        const Waiting& waiting;
        bool& told;
        ~EndNotice() {
            if (told && waiting)
                waiting(false);
        }
    } endNotice{waiting, told};

    for (;;) {
        try {
            // Scoped to one try, so the connection's usual timeout is back before events run or an
            // error leaves.
            const ShortBusyWait shortWait(connection, TryWaitMs);
            write();
            return;
        } catch (const DatabaseError& error) {
            if (!error.isBusy())
                throw;
            // Checked only after a failed try; with the default limit the message says 20 seconds,
            // giveUpAfterMs / 1000.
            if (elapsed.elapsed() >= giveUpAfterMs)
                throw Error(tr("选片记录文件“%1”一直被另一台电脑或另一个程序占用，等了 %2 秒仍不能写入，"
                               "这次修改没有保存。请看看别的选片电脑是否卡住了，稍后再试一次。")
                                .arg(QDir::toNativeSeparators(connection.filePath()))
                                .arg(giveUpAfterMs / 1000));
        }
        if (!told && elapsed.elapsed() >= NoticeAfterMs && waiting) {
            told = true;
            waiting(true);
        }
        // Paint and poll, but take no new click or key into a change that is not through yet.
        QEventLoop().processEvents(QEventLoop::ExcludeUserInputEvents, TryWaitMs);
    }
}

} // namespace tarvolin::data
