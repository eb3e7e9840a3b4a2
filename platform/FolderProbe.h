#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace tarvolin::platform {

// Tells whether the file server behind a folder still answers, without ever holding the caller:
// the folder is opened on a thread of its own, and while that has not come back the server counts
// as not answering. A call that would reach a server that stopped answering (a dead share) waits
// for ever, so the GUI thread asks here before it touches files there.
class FolderProbe : public QObject {
    Q_OBJECT
public:
    // What reaches the server: opens the folder; tests stand in a server that stops answering.
    using Reach = std::function<void(const QString& folder)>;

    explicit FolderProbe(QObject* parent = nullptr);
    // Returns at once; a probe still out is left to come back, or not, on its own.
    ~FolderProbe() override;

    void setReach(Reach reach);
    // Sends a probe to `folder`; answered() follows on this object's thread when it comes back.
    // False, and nothing sent, while the previous probe is still out.
    bool start(const QString& folder);
    // Forgets the probes sent so far, also one still out on a server that stopped answering, so that
    // the next one can go to another folder. The reach stays.
    void forget();
    // A probe is out and has not come back.
    bool isWaiting() const;
    // Sends a probe to `folder` unless one is out, and waits for it to come back at most until
    // `ms` after it was sent: whether the server answered. A probe long out fails at once.
    bool waitForAnswer(const QString& folder, int ms);
    // A probe came back within the last `ms` and none is out now.
    bool answeredWithin(int ms) const;

signals:
    void answered();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace tarvolin::platform
