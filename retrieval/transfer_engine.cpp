/*
 * Runs many GET transfers on one thread through libcurl's multi socket interface, together with
 * timed wakes. Begin sets a transfer up; after that libcurl is driven either by an event loop,
 * through SocketReady and TimerFired, or by a caller that keeps calling Wait. Both ways lead to
 * Act, which lets libcurl work and then hands finished transfers to their callbacks. One timer
 * covers libcurl's own timeout, the stall limit and the wakes: whatever changes one of these must
 * be followed by ArmTimer.
 */
#include "retrieval/transfer_engine.h"

#include "parsing/failure.h"
#include "retrieval/curl_easy_setup.h"
#include "retrieval/curl_library.h"
#include "retrieval/failure_numbers.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace MIYXMLHTTP {

// libcurl keeps raw pointers to this object for its callbacks, its private data and its error
// buffer. It therefore stays at one place on the heap, and only the unique_ptr moves between the
// map and the lists of ended transfers.
struct TransferEngine::Transfer {
    Id id = 0;
    CURL* easy = nullptr;
    std::optional<WebAddress> address; // libcurl reads the parsed address for as long as the transfer runs
    Done done;
    TransferResult result;
    std::size_t maxBodyBytes = 0;
    curl_slist* headers = nullptr; // a conditional request's, freed with the handle
    Clock::time_point lastData = Clock::now();
    char error[CURL_ERROR_SIZE] = {};

    // Returning anything but the number of bytes offered makes libcurl abort the transfer;
    // tooLarge tells that abort from other write errors.
    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        std::string& body = self->result.body;
        if (body.empty()) {
            // A body of announced length is refused before it arrives, or else taken in one allocation
            // instead of a copy at every doubling.
            curl_off_t announced = -1;
            if (Curl().easy_getinfo(self->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
                announced > 0) {
                if (static_cast<std::size_t>(announced) > self->maxBodyBytes) {
                    self->result.tooLarge = true;
                    return 0; // aborts the transfer
                }
                body.reserve(static_cast<std::size_t>(announced));
            }
        }
        // Needed as well as the check above, since a response may announce no length. With a limit
        // of 100 and 90 bytes held, a piece of 20 is refused whole and the body stays at 90.
        if (body.size() + bytes > self->maxBodyBytes) {
            self->result.tooLarge = true;
            return 0;
        }
        body.append(data, bytes);
        self->lastData = Clock::now();
        return bytes;
    }

    // Header lines are data received too: a slow server that has begun to answer has not stalled.
    static size_t Header(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        self->lastData = Clock::now();
        const std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            // A redirect's headers belong to the response before.
            self->result.retryAfter.clear();
            self->result.validators = {};
        } else if (const auto value = HeaderValue(line, "retry-after:")) {
            self->result.retryAfter = *value;
        } else if (const auto value = HeaderValue(line, "etag:")) {
            self->result.validators.etag = *value;
        } else if (const auto value = HeaderValue(line, "last-modified:")) {
            self->result.validators.lastModified = *value;
        }
        return size * count;
    }

    // The value of a header line with this name (lower case, with its colon), trimmed.
    static std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name) {
        // Only the line's letters are folded, so name must be lower case already. The size test
        // also keeps the comparison from running past the end of a short line. The line "ETag:
        // abc" with its line end, asked for "etag:", gives "abc". The result is a view into
        // libcurl's buffer, and Header copies it before returning.
        if (line.size() <= name.size() || !std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            return std::nullopt;
        }
        std::string_view value = line.substr(name.size());
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        while (!value.empty() && blank(value.front())) {
            value.remove_prefix(1);
        }
        while (!value.empty() && blank(value.back())) {
            value.remove_suffix(1);
        }
        return value;
    }

    // The easy handle must not be in the multi handle any more. It goes before the header list,
    // which it still refers to.
    void Release(const CurlLibrary& curl) {
        curl.easy_cleanup(easy);
        easy = nullptr;
        curl.slist_free_all(headers);
        headers = nullptr;
    }
};

// With a loop the engine tells it which sockets to watch and when to wake; without one loop_ stays
// null and only Wait moves things on.
TransferEngine::TransferEngine(TransferEventLoop& loop, FetchOptions options) : TransferEngine(std::move(options)) {
    loop_ = &loop;
}

// The pacing gets this engine's clock and wakes through lambdas that hold this, so the engine must
// stay where it was built. Its settings come from options_, because the parameter has been moved
// from by then.
TransferEngine::TransferEngine(FetchOptions options)
    : options_(std::move(options)),
      pacing_({[] { return Clock::now(); },
               [this](std::chrono::milliseconds delay, Wake wake) { return After(delay, std::move(wake)); },
               [this](Id wake) { CancelWake(wake); }},
              options_.pacing) {}

// Transfers still running are dropped without calling their callbacks. Each handle leaves the
// multi handle before either is freed, and the shared header list goes last because the easy
// handles used it. Removing a handle may still call OnSocket, so the loop must outlive the engine.
TransferEngine::~TransferEngine() {
    if (multi_ == nullptr) {
        return; // never used: libcurl may not even be loaded
    }
    const CurlLibrary& curl = Curl();
    for (auto& [id, transfer] : transfers_) {
        curl.multi_remove_handle(multi_, transfer->easy);
        transfer->Release(curl);
    }
    curl.multi_cleanup(multi_);
    curl.slist_free_all(headers_);
}

TransferEngine::Id TransferEngine::Start(WebAddress address, Done done) {
    auto transfer = std::make_unique<Transfer>();
    // Moved into the transfer before Begin takes the URL handle from it: libcurl uses that handle
    // without copying it.
    transfer->address.emplace(std::move(address));
    return Begin(std::move(transfer), std::move(done), PageValidators{});
}

TransferEngine::Id TransferEngine::Start(const std::string& address, Done done) {
    return Start(address, std::move(done), PageValidators{});
}

TransferEngine::Id TransferEngine::Start(const std::string& address, Done done, const PageValidators& unlessStill) {
    auto transfer = std::make_unique<Transfer>();
    transfer->easy = Curl().easy_init();
    if (transfer->easy != nullptr) {
        // libcurl copies the string, so address need not outlive this call.
        Curl().easy_setopt(transfer->easy, CURLOPT_URL, address.c_str());
    }
    return Begin(std::move(transfer), std::move(done), unlessStill);
}

TransferEngine::Id TransferEngine::Begin(std::unique_ptr<Transfer> transfer, Done done,
                                         const PageValidators& unlessStill) {
    const CurlLibrary& curl = Curl();
    // The multi handle and the shared header list are made by the first transfer, so an engine
    // that is never used costs nothing.
    if (multi_ == nullptr) {
        multi_ = curl.multi_init();
        headers_ = curl.slist_append(nullptr, "If-Modified-Since: 0");
        if (multi_ == nullptr || headers_ == nullptr) {
            throw Failure(FailureNumber::ClientSetup, "网络组件初始化失败");
        }
        curl.multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &TransferEngine::OnSocket);
        curl.multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl.multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &TransferEngine::OnTimer);
        curl.multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    }
    if (transfer->easy == nullptr) {
        transfer->easy = curl.easy_init();
        if (transfer->easy == nullptr) {
            throw Failure(FailureNumber::ClientSetup, "网络组件初始化失败");
        }
        curl.easy_setopt(transfer->easy, CURLOPT_CURLU, transfer->address->Handle()); // parsed once, when checked
    }
    // Transfers and wakes draw their ids from the same counter, so no two of them share a number.
    transfer->id = ++lastId_;
    transfer->done = std::move(done);
    transfer->maxBodyBytes = options_.maxBodyBytes;
    CURL* e = transfer->easy;
    ConfigureGet(e, options_);
    // An unconditional request borrows the engine's list and leaves its own null, so Release frees
    // only what belongs to the transfer.
    if (unlessStill.etag.empty() && unlessStill.lastModified.empty()) {
        curl.easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
    } else {
        if (!unlessStill.etag.empty()) {
            transfer->headers = curl.slist_append(transfer->headers, ("If-None-Match: " + unlessStill.etag).c_str());
        }
        // With an ETag alone the date header still goes out as "0", the same line the shared list
        // carries.
        const std::string since = unlessStill.lastModified.empty() ? "0" : unlessStill.lastModified;
        transfer->headers = curl.slist_append(transfer->headers, ("If-Modified-Since: " + since).c_str());
        curl.easy_setopt(e, CURLOPT_HTTPHEADER, transfer->headers);
    }
    curl.easy_setopt(e, CURLOPT_ERRORBUFFER, transfer->error);
    curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::Write);
    curl.easy_setopt(e, CURLOPT_WRITEDATA, transfer.get());
    curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::Header);
    curl.easy_setopt(e, CURLOPT_HEADERDATA, transfer.get());
    curl.easy_setopt(e, CURLOPT_PRIVATE, transfer.get());
    // Adding does not start the work: libcurl asks for a timer through OnTimer, and the timeout
    // action that follows begins the transfer. Only a handle that was added enters the map.
    if (curl.multi_add_handle(multi_, e) != CURLM_OK) {
        transfer->Release(curl);
        throw Failure(FailureNumber::ClientSetup, "网络组件初始化失败");
    }
    // Copied first, because the next line moves the transfer away.
    const Id id = transfer->id;
    transfers_.emplace(id, std::move(transfer));
    ArmTimer(); // the stall time runs from now
    return id;
}

// The callback of a cancelled transfer is not called. An id that is unknown or already finished is
// ignored.
void TransferEngine::Cancel(Id transfer) {
    const auto found = transfers_.find(transfer);
    if (found == transfers_.end()) {
        return;
    }
    const CurlLibrary& curl = Curl();
    curl.multi_remove_handle(multi_, found->second->easy);
    found->second->Release(curl);
    transfers_.erase(found);
    ArmTimer();
}

// A wake is kept twice: by time, to find the next one due, and by id together with its time, so
// that CancelWake can find the first entry. Both must be added and removed together.
TransferEngine::Id TransferEngine::After(std::chrono::milliseconds delay, Wake wake) {
    const Id id = ++lastId_;
    const Clock::time_point when = Clock::now() + delay;
    wakeTimes_.emplace(when, id);
    wakes_.emplace(id, std::make_pair(when, std::move(wake)));
    ArmTimer();
    return id;
}

void TransferEngine::CancelWake(Id wake) {
    const auto found = wakes_.find(wake);
    if (found == wakes_.end()) {
        return;
    }
    // Several wakes may share one moment, so the id picks the right one among them.
    const auto [first, last] = wakeTimes_.equal_range(found->second.first);
    for (auto at = first; at != last; ++at) {
        if (at->second == wake) {
            wakeTimes_.erase(at);
            break;
        }
    }
    wakes_.erase(found);
    ArmTimer();
}

// Sleeps until the nearer of the bound and the next deadline, then does what is due. It may return
// before the bound, so callers call it in a loop.
void TransferEngine::Wait(std::chrono::milliseconds bound) {
    ForgiveUnheardTime();
    Clock::time_point until = Clock::now() + bound;
    if (const std::optional<Clock::time_point> deadline = NextDeadline()) {
        until = std::min(until, *deadline);
    }
    // Rounded up: 0.4 ms left becomes 1 ms, where rounding down would give 0 and wake before the
    // deadline.
    PollSockets(std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count());
    Serve();
    servedBy_ = Clock::now(); // the caller looks again after its own turn, and that is listening too
}

void TransferEngine::PollSockets(long long timeoutMs) {
    if (multi_ == nullptr) {
        return;
    }
    // libcurl's own poll, given the sockets it asked to have watched, says which of them are ready; it
    // also wakes early for a timeout of its own.
    std::vector<curl_waitfd> ready;
    ready.reserve(sockets_.size());
    // Works from a copy of the watched sockets, because the actions below change sockets_ through
    // OnSocket and through callbacks that start or cancel transfers.
    for (const auto& [socket, what] : sockets_) {
        const short events = static_cast<short>((what & CURL_POLL_IN ? CURL_WAIT_POLLIN : 0) |
                                                (what & CURL_POLL_OUT ? CURL_WAIT_POLLOUT : 0));
        ready.push_back({socket, events, 0});
    }
    int count = 0;
    // A deadline already past gives a negative time, which becomes 0; one sleep lasts a second at
    // most.
    Curl().multi_poll(multi_, ready.data(), static_cast<unsigned>(ready.size()),
                      static_cast<int>(std::clamp<long long>(timeoutMs, 0, 1000)), &count);
    bool any = false;
    for (const curl_waitfd& fd : ready) {
        const int events = (fd.revents & CURL_WAIT_POLLIN ? CURL_CSELECT_IN : 0) |
                           (fd.revents & CURL_WAIT_POLLOUT ? CURL_CSELECT_OUT : 0);
        if (events != 0 && sockets_.contains(fd.fd)) { // an earlier action may have closed it
            any = true;
            Act(fd.fd, events);
        }
    }
    if (count > 0 && !any) {
        // Ready without a readable or writable mark: an error or a hang-up, which libcurl reads itself.
        for (const curl_waitfd& fd : ready) {
            if (sockets_.contains(fd.fd)) {
                Act(fd.fd, CURL_CSELECT_ERR);
            }
        }
    }
}

void TransferEngine::SocketReady(curl_socket_t socket, int events) {
    ForgiveUnheardTime();
    Act(socket, events);
    ArmTimer();
}

void TransferEngine::TimerFired() {
    ForgiveUnheardTime();
    Serve();
}

void TransferEngine::Serve() {
    // The order matters: libcurl handles its timeout before stalls are judged, and the timer is
    // armed last, when the callbacks and wakes have added their own deadlines.
    if (curlTimerSet_ && Clock::now() >= curlDeadline_) {
        // Cleared before the action, during which libcurl may set a new timeout; clearing it
        // afterwards would lose that one.
        curlTimerSet_ = false;
        Act(CURL_SOCKET_TIMEOUT, 0);
    }
    FailStalled();
    RunDueWakes();
    ArmTimer();
}

// Only time spent listening for the sites counts towards a stall: while a nested handler held the
// thread (a message box left open, a long step of the caller), nobody was listening.
void TransferEngine::ForgiveUnheardTime() {
    // servedBy_ is the moment from which nobody was listening: the end of the last Wait, or the
    // earliest deadline given to the loop. If that was second 10 and the engine runs again at
    // second 25, every transfer's lastData moves 15 seconds later.
    if (!servedBy_) {
        return;
    }
    const Clock::duration unheard = Clock::now() - *servedBy_;
    // Reset at once, so that the same gap is not credited twice.
    servedBy_.reset();
    if (unheard <= Clock::duration::zero()) {
        return;
    }
    for (auto& [id, transfer] : transfers_) {
        transfer->lastData += unheard;
    }
}

void TransferEngine::Act(curl_socket_t socket, int events) {
    if (multi_ == nullptr) {
        return;
    }
    int running = 0;
    // While set, ArmTimer and FailStalled do nothing, since OnTimer can run inside this call and
    // libcurl must not be entered again. Every path that leads here arms the timer afterwards.
    acting_ = true;
    Curl().multi_socket_action(multi_, socket, events, &running);
    acting_ = false;
    // Runs after libcurl has returned, so the callbacks are free to use the engine.
    FinishDone();
}

void TransferEngine::FinishDone() {
    const CurlLibrary& curl = Curl();
    // Taken out first, so that a finished transfer's callback may start or cancel others.
    std::vector<std::unique_ptr<Transfer>> finished;
    int queued = 0;
    // A message is valid only until its handle is removed, so the code is copied here and the
    // removal is left to HandOut.
    while (CURLMsg* message = curl.multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        Transfer* transfer = nullptr;
        curl.easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        const auto found = transfers_.find(transfer->id);
        if (found == transfers_.end()) {
            continue;
        }
        transfer->result.code = message->data.result;
        finished.push_back(std::move(found->second));
        transfers_.erase(found);
    }
    HandOut(std::move(finished));
}

void TransferEngine::HandOut(std::vector<std::unique_ptr<Transfer>> ended) {
    const CurlLibrary& curl = Curl();
    // Two passes: every result is completed and every handle released before the first callback
    // runs. The type and address strings belong to the easy handle, so they are copied before
    // Release.
    for (const std::unique_ptr<Transfer>& transfer : ended) {
        TransferResult& result = transfer->result;
        curl.easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &result.status);
        char* type = nullptr;
        if (curl.easy_getinfo(transfer->easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
            result.contentType = type;
        }
        char* effective = nullptr;
        if (curl.easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective != nullptr) {
            result.effectiveAddress = effective;
        }
        result.error = transfer->error;
        // The line is made from the result, so the fields above must be filled first.
        if (result.tooLarge || result.code != CURLE_OK) {
            result.failure = TransferFailureLine(result, options_);
        }
        curl.multi_remove_handle(multi_, transfer->easy);
        transfer->Release(curl);
    }
    for (const std::unique_ptr<Transfer>& transfer : ended) {
        transfer->done(transfer->result);
    }
}

// libcurl's own low-speed check averages over whole seconds; "nothing for this long" is exact. Only a
// transfer still running can stall: one that has completed is done, however long ago its last byte came.
void TransferEngine::FailStalled() {
    if (acting_ || multi_ == nullptr) {
        return;
    }
    const auto stall = std::chrono::milliseconds(options_.stallMs);
    // Strictly more than the limit: with stallMs at 5000, silence of exactly 5000 ms is not yet a
    // stall, but 5001 ms is.
    const auto anyStalled = [&] {
        return std::any_of(transfers_.begin(), transfers_.end(),
                           [&](const auto& t) { return Clock::now() - t.second->lastData > stall; });
    };
    if (!anyStalled()) {
        return;
    }
    // Bytes that came while the timer was late are no stall: they are read before anything is judged.
    PollSockets(0);
    // The time is taken again and each transfer judged anew, as the poll may have brought data,
    // finished transfers or run callbacks that changed the map.
    const Clock::time_point now = Clock::now();
    std::vector<std::unique_ptr<Transfer>> stalled;
    for (auto at = transfers_.begin(); at != transfers_.end();) {
        if (now - at->second->lastData > stall) {
            stalled.push_back(std::move(at->second));
            at = transfers_.erase(at);
        } else {
            ++at;
        }
    }
    // libcurl reported nothing for these, so they get the code of its own timeout; stalled tells
    // the two apart.
    for (const std::unique_ptr<Transfer>& transfer : stalled) {
        transfer->result.code = CURLE_OPERATION_TIMEDOUT;
        transfer->result.stalled = true;
    }
    HandOut(std::move(stalled));
}

void TransferEngine::RunDueWakes() {
    // The clock is read again each round, so a wake that falls due while others run is still
    // served here.
    while (!wakeTimes_.empty() && wakeTimes_.begin()->first <= Clock::now()) {
        const Id id = wakeTimes_.begin()->second;
        wakeTimes_.erase(wakeTimes_.begin());
        const auto found = wakes_.find(id);
        if (found == wakes_.end()) {
            continue;
        }
        // Moved out and erased from both maps before it is called, because a wake may add or
        // cancel wakes itself.
        Wake wake = std::move(found->second.second);
        wakes_.erase(found);
        wake();
    }
}

// The earliest of libcurl's timeout, the first wake and each transfer's stall moment; nothing when
// none of them is pending.
std::optional<TransferEngine::Clock::time_point> TransferEngine::NextDeadline() const {
    std::optional<Clock::time_point> next;
    const auto consider = [&next](Clock::time_point when) {
        if (!next || when < *next) {
            next = when;
        }
    };
    if (curlTimerSet_) {
        consider(curlDeadline_);
    }
    if (!wakeTimes_.empty()) {
        consider(wakeTimes_.begin()->first);
    }
    const auto stall = std::chrono::milliseconds(options_.stallMs);
    for (const auto& [id, transfer] : transfers_) {
        // A moment past the limit, so that the check finds it passed.
        consider(transfer->lastData + stall + std::chrono::milliseconds(1));
    }
    return next;
}

void TransferEngine::ArmTimer() {
    if (acting_) {
        return; // armed once libcurl has returned
    }
    const std::optional<Clock::time_point> next = NextDeadline();
    if (loop_ == nullptr) {
        return; // only a caller's Wait serves the engine
    }
    // Keeps the earliest deadline not yet served. If 10 is still open and 12 is armed later,
    // lateness is still measured from 10.
    if (next && (!servedBy_ || *next < *servedBy_)) {
        servedBy_ = next;
    }
    if (!next) {
        loop_->SetTimer(-1);
        return;
    }
    // Rounded up so that the timer does not fire just before the deadline and find nothing due. An
    // overdue deadline gives 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now()).count();
    loop_->SetTimer(std::max<long>(0, static_cast<long>(wait)));
}

// libcurl calls this from within its own functions, so it only records the wish. The map serves
// PollSockets, and the loop is told the same.
int TransferEngine::OnSocket(CURL*, curl_socket_t socket, int what, void* engine, void*) {
    auto* self = static_cast<TransferEngine*>(engine);
    if (what == CURL_POLL_REMOVE) {
        self->sockets_.erase(socket);
    } else {
        self->sockets_[socket] = what;
    }
    if (self->loop_ != nullptr) {
        self->loop_->WatchSocket(socket, what);
    }
    return 0;
}

// A negative time from libcurl withdraws its timeout and 0 asks for one at once. The moment is
// only noted here, and Serve acts on it later.
int TransferEngine::OnTimer(CURLM*, long timeoutMs, void* engine) {
    auto* self = static_cast<TransferEngine*>(engine);
    if (timeoutMs < 0) {
        self->curlTimerSet_ = false;
    } else {
        self->curlTimerSet_ = true;
        self->curlDeadline_ = Clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    // Returns at once when called during Act; called while a handle is being added, it sets the
    // loop's timer right away.
    self->ArmTimer();
    return 0;
}

} // namespace MIYXMLHTTP
