#pragma once

#include "tests/support/latch.h"

#include <httplib.h>

#include <algorithm>
#include <list>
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
        // Kept as the request arrives, before it is answered: a client that has its page has been counted.
        server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard lock(mutex_);
            requests_.push_back(request.headers);
            paths_.push_back(request.path);
            return httplib::Server::HandlerResponse::Unhandled;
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

    // Every answer still held is let go first, so that no handler keeps the server from stopping.
    void Stop() {
        for (Latch& latch : latches_) {
            latch.Release();
        }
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
    // Requests for one path so far.
    long RequestsFor(const std::string& path) {
        std::lock_guard lock(mutex_);
        return std::count(paths_.begin(), paths_.end(), path);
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

    // Serves the body only once the test releases the latch returned (or the server stops).
    Latch& ServeHeld(const std::string& path, std::string body, std::string contentType = "text/html; charset=utf-8") {
        Latch& latch = latches_.emplace_back();
        server.Get(path, [&latch, body = std::move(body),
                          contentType = std::move(contentType)](const httplib::Request&, httplib::Response& response) {
            latch.Wait();
            response.set_content(body, contentType);
        });
        return latch;
    }

    // Announces a body of announced bytes, sends head, then closes the connection.
    void ServeCut(const std::string& path, std::string head, std::size_t announced) {
        ServeHead(path, std::move(head), announced, nullptr);
    }

    // Announces a body of announced bytes, sends head, then sends nothing more while the test runs.
    void ServeStalled(const std::string& path, std::string head, std::size_t announced) {
        ServeHead(path, std::move(head), announced, &latches_.emplace_back());
    }

private:
    void ServeHead(const std::string& path, std::string head, std::size_t announced, Latch* stall) {
        server.Get(path,
                   [head = std::move(head), announced, stall](const httplib::Request&, httplib::Response& response) {
                       response.set_content_provider(announced, "text/html",
                                                     [head, stall](size_t offset, size_t, httplib::DataSink& sink) {
                                                         if (offset > 0) {
                                                             if (stall != nullptr) {
                                                                 stall->Wait();
                                                             }
                                                             return false; // the connection is dropped
                                                         }
                                                         sink.write(head.data(), head.size());
                                                         return true;
                                                     });
                   });
    }

    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<httplib::Headers> requests_;
    std::vector<std::string> paths_;
    std::list<Latch> latches_; // a list: every latch keeps its address while more are added
};
