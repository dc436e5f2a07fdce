#pragma once

#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// A real HTTP server on a loopback address (127.0.0.1 unless told another,
// such as 127.0.0.2 for a second host) and an ephemeral port, for tests that
// go through the real client. Listens from construction to destruction; serves
// the routes a test sets and records every request it gets.
class LoopbackServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string contentType = "text/plain";
        // Held back this long before answering (cut short when the server stops).
        std::chrono::milliseconds delay{0};
        // No Content-Length: the body goes out in chunks.
        bool chunked = false;
    };

    struct Request {
        std::string method;
        std::string path;
        std::string query;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // The first header of that name, compared without case; empty when absent.
        std::string header(const std::string& name) const {
            for (const auto& h : headers) {
                if (sameNoCase(h.first, name)) return h.second;
            }
            return std::string();
        }
        bool hasHeader(const std::string& name) const {
            return std::any_of(headers.begin(), headers.end(),
                               [&](const auto& h) { return sameNoCase(h.first, name); });
        }
    };

    using Handler = std::function<Reply(const Request&)>;

    explicit LoopbackServer(std::string host = "127.0.0.1") : _host(std::move(host)) {
        // One request per connection: no worker lingers in a keep-alive wait at shutdown.
        _server.set_keep_alive_max_count(1);
        auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
        _server.Get(".*", handler);
        _server.Post(".*", handler);
        _server.Put(".*", handler);
        _server.Delete(".*", handler);
        _server.Patch(".*", handler);
        _server.Options(".*", handler);

        _port = _server.bind_to_any_port(_host);
        if (_port <= 0) return;
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // stop() before the loop runs would be lost, and the join would hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!_server.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~LoopbackServer() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
        }
        _changed.notify_all();
        _server.stop();
        if (_thread.joinable()) _thread.join();
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool ok() const { return _port > 0 && _server.is_running(); }
    int port() const { return _port; }
    // target is the path, with its query if any: url("/a?b=1").
    std::string url(const std::string& target = "/") const {
        return "http://" + _host + ":" + std::to_string(_port) + target;
    }

    // Unrouted requests get 404 "no route".
    void route(const std::string& method, const std::string& path, Reply reply) {
        route(method, path, [reply](const Request&) { return reply; });
    }
    void route(const std::string& method, const std::string& path, Handler handler) {
        std::lock_guard<std::mutex> lock(_mutex);
        _routes[method + " " + path] = std::move(handler);
    }

    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }
    std::size_t requestCount() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests.size();
    }
    // Bounded: false when fewer than n requests came in time.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, timeout, [&] { return _requests.size() >= n; });
    }
    void clearRequests() {
        std::lock_guard<std::mutex> lock(_mutex);
        _requests.clear();
    }

    // A port on 127.0.0.1 that nothing listens on: connecting is refused.
    static int closedPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        int port = -1;
        socklen_t len = sizeof addr;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
            port = ntohs(addr.sin_port);
        }
        // Bound but never listening, then closed: the kernel refuses connections to it.
        ::close(fd);
        return port;
    }

private:
    static bool sameNoCase(const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    }

    void serve(const httplib::Request& req, httplib::Response& res) {
        Request recorded;
        recorded.method = req.method;
        recorded.path = req.path;
        const std::size_t q = req.target.find('?');
        if (q != std::string::npos) recorded.query = req.target.substr(q + 1);
        for (const auto& h : req.headers) recorded.headers.emplace_back(h.first, h.second);
        recorded.body = req.body;

        Handler handler;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _requests.push_back(recorded);
            auto it = _routes.find(req.method + " " + req.path);
            if (it != _routes.end()) handler = it->second;
        }
        _changed.notify_all();

        Reply reply;
        if (handler) {
            reply = handler(recorded);
        } else {
            reply.status = 404;
            reply.body = "no route";
        }

        if (reply.delay.count() > 0) {
            std::unique_lock<std::mutex> lock(_mutex);
            _changed.wait_for(lock, reply.delay, [this] { return _stopping; });
        }

        res.status = reply.status;
        for (const auto& h : reply.headers) res.set_header(h.first, h.second);
        if (reply.chunked) {
            auto body = std::make_shared<std::string>(std::move(reply.body));
            res.set_chunked_content_provider(reply.contentType, [body](std::size_t offset, httplib::DataSink& sink) {
                constexpr std::size_t kPiece = 64 * 1024;
                if (offset >= body->size()) {
                    sink.done();
                    return true;
                }
                const std::size_t n = std::min(kPiece, body->size() - offset);
                return sink.write(body->data() + offset, n);
            });
        } else {
            res.set_content(reply.body, reply.contentType);
        }
    }

    httplib::Server _server;
    std::string _host;
    int _port = -1;
    std::thread _thread;
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    std::map<std::string, Handler> _routes;
    std::vector<Request> _requests;
    bool _stopping = false;
};

} // namespace testsupport
