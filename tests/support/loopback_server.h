#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP server on 127.0.0.1 and a free port, for the test that owns it. Routes are added before
// Start(); every request's headers are kept for the test to inspect.
class LoopbackServer {
public:
    httplib::Server server;

    LoopbackServer() {
        server.set_logger([this](const httplib::Request& request, const httplib::Response&) {
            std::lock_guard lock(mutex_);
            requests_.push_back(request.headers);
            paths_.push_back(request.path);
        });
    }

    ~LoopbackServer() { Stop(); }

    void Start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) {
            std::this_thread::yield();
        }
    }

    void Stop() {
        if (thread_.joinable()) {
            server.stop();
            thread_.join();
        }
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::u16string Address(const std::string& path) const {
        const std::string url = Url(path);
        return std::u16string(url.begin(), url.end());
    }

    std::vector<httplib::Headers> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<std::string> Paths() {
        std::lock_guard lock(mutex_);
        return paths_;
    }

    // Serves fixed bytes with an optional Content-Type header.
    void Serve(const std::string& path, std::string body, std::string contentType = {}, int status = 200) {
        server.Get(path, [body = std::move(body), contentType = std::move(contentType),
                          status](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.body = body;
            if (!contentType.empty()) {
                response.set_header("Content-Type", contentType);
            }
        });
    }

private:
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<httplib::Headers> requests_;
    std::vector<std::string> paths_;
};
