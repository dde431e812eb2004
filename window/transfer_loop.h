#pragma once

#include "retrieval/transfer_engine.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <unordered_map>

class QSocketNotifier;

// The reader's one transfer engine on Qt's event loop: a socket notifier for each socket libcurl
// watches and one timer, so that downloads run on the window's own thread between its other events.
// Made once at start-up, before the window, and handed to everything that fetches: the window's
// reading, its downloads. A page fetch waits on the same engine, so both move on during either's wait.
class TransferLoop : public QObject, public MIYXMLHTTP::TransferEventLoop {
    Q_OBJECT
public:
    explicit TransferLoop(MIYXMLHTTP::FetchOptions options, QObject* parent = nullptr);
    ~TransferLoop() override;

    MIYXMLHTTP::TransferEngine& Engine() { return *engine_; }

    void WatchSocket(curl_socket_t socket, int what) override;
    void SetTimer(long delayMs) override;

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    QTimer timer_;
    std::unordered_map<curl_socket_t, Watch> watches_;
    std::unique_ptr<MIYXMLHTTP::TransferEngine> engine_;
};
