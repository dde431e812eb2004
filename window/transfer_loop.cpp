/*
 * Runs the transfer engine on Qt's event loop. The engine asks for sockets and timeouts through
 * WatchSocket and SetTimer, and the notifiers and the timer report back through SocketReady and
 * TimerFired. Each watched socket has one read and one write notifier, kept in watches_.
 */
#include "window/transfer_loop.h"

#include <QSocketNotifier>

TransferLoop::TransferLoop(MIYXMLHTTP::FetchOptions options, QObject* parent)
    : QObject(parent), engine_(std::make_unique<MIYXMLHTTP::TransferEngine>(*this, std::move(options))) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { engine_->TimerFired(); });
}

TransferLoop::~TransferLoop() {
    engine_.reset(); // libcurl says goodbye to its sockets through WatchSocket
    // Entries still here got no CURL_POLL_REMOVE, so their notifiers are deleted now.
    for (auto& [socket, watch] : watches_) {
        delete watch.read;
        delete watch.write;
    }
}

void TransferLoop::WatchSocket(curl_socket_t socket, int what) {
    if (what == CURL_POLL_REMOVE) {
        const auto found = watches_.find(socket);
        if (found != watches_.end()) {
            // Possibly called from this notifier's own signal: it goes once the signal has returned.
            for (QSocketNotifier* notifier : {found->second.read, found->second.write}) {
                if (notifier != nullptr) {
                    notifier->setEnabled(false);
                    notifier->deleteLater();
                }
            }
            // Erased at once, so that a reused socket number gets a new pair while the old one
            // awaits deletion.
            watches_.erase(found);
        }
        return;
    }
    Watch& watch = watches_[socket];
    // The pair is made on the socket's first call; later calls only switch its halves on or off.
    if (watch.read == nullptr) {
        watch.read = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(watch.read, &QSocketNotifier::activated, this,
                [this, socket] { engine_->SocketReady(socket, CURL_CSELECT_IN); });
        watch.write = new QSocketNotifier(socket, QSocketNotifier::Write, this);
        connect(watch.write, &QSocketNotifier::activated, this,
                [this, socket] { engine_->SocketReady(socket, CURL_CSELECT_OUT); });
    }
    watch.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    watch.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void TransferLoop::SetTimer(long delayMs) {
    if (delayMs < 0) {
        timer_.stop();
    } else {
        // The cap of one day, 86,400,000 ms, fits the int QTimer takes, which a larger long might
        // not.
        timer_.start(static_cast<int>(std::min<long>(delayMs, 24L * 3600 * 1000)));
    }
}
