#pragma once

#include <cmath>
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "eng/Value.h"

namespace eng {

class HttpClient;
class HttpResponse;

using HttpResponseCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

// One request. Owned by whoever made it; the client retains it from send()
// until its callback has run.
class HttpRequest : public Ref {
public:
    enum class Type { Get, Post, Put, Delete };

    // Count 1, owned by the caller, who releases it (typically right after send).
    HttpRequest() = default;
    // Autoreleased, like everything made by create().
    static HttpRequest* create();

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }
    void setRequestType(Type type) { _type = type; }
    Type getRequestType() const { return _type; }

    // Binary-safe; a null pointer clears the body.
    void setRequestData(const char* data, std::size_t size);
    void setRequestData(const std::string& data) { setRequestData(data.data(), data.size()); }
    const Data& getRequestData() const { return _data; }
    std::size_t getRequestDataSize() const { return _data.size(); }

    // Requests that share a tag run one at a time and get their replies in
    // send order (HttpClient).
    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    // "Name: value" lines. A line holding CR, LF or NUL is dropped when sent.
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

    // A redirect to another host is followed without this request's headers
    // and body, unless the request refuses such redirects: then it fails.
    void setRefuseRedirectToOtherHost(bool refuse) { _refuseRedirectToOtherHost = refuse; }
    bool getRefuseRedirectToOtherHost() const { return _refuseRedirectToOtherHost; }

    void setResponseCallback(HttpResponseCallback callback) { _callback = std::move(callback); }
    const HttpResponseCallback& getResponseCallback() const { return _callback; }

    // Seconds for this request alone, instead of the client's; 0 (the
    // default), a negative or a non-finite value leaves the client's.
    void setTimeouts(double connectSeconds, double readSeconds) {
        _connectTimeout = std::isfinite(connectSeconds) && connectSeconds > 0 ? connectSeconds : 0;
        _readTimeout = std::isfinite(readSeconds) && readSeconds > 0 ? readSeconds : 0;
    }
    double getTimeoutForConnect() const { return _connectTimeout; }
    double getTimeoutForRead() const { return _readTimeout; }

protected:
    ~HttpRequest() override = default;

private:
    std::string _url;
    Type _type = Type::Get;
    Data _data;
    std::string _tag;
    std::vector<std::string> _headers;
    bool _refuseRedirectToOtherHost = false;
    double _connectTimeout = 0;
    double _readTimeout = 0;
    HttpResponseCallback _callback;
};

const char* httpMethodName(HttpRequest::Type type);

// What a callback gets. It keeps its request alive for as long as it lives.
class HttpResponse : public Ref {
public:
    explicit HttpResponse(HttpRequest* request);

    HttpRequest* getHttpRequest() const { return _request.get(); }
    // A complete response with a status of 200 to 299.
    bool isSucceed() const { return _code >= 200 && _code <= 299; }
    // The status, or -1 when no response came (refused, time-out, name or
    // TLS failure, body too large, bad URL).
    long getResponseCode() const { return _code; }
    const Data& getResponseData() const { return _data; }
    std::string getResponseDataString() const { return std::string(_data.begin(), _data.end()); }
    // Empty on success; otherwise the transport's error, or "HTTP <code>".
    const std::string& getErrorBuffer() const { return _error; }
    // "Name: value" lines of the final response (after redirects), status line excluded.
    const std::vector<std::string>& getResponseHeaders() const { return _headers; }
    // The first header of that name, compared without case; empty when absent.
    std::string getResponseHeader(const std::string& name) const;

protected:
    ~HttpResponse() override = default;

private:
    friend class HttpClient;
    RefPtr<HttpRequest> _request;
    long _code = -1;
    Data _data;
    std::string _error;
    std::vector<std::string> _headers;
};

// A transfer as the transport sees it: plain data, no references, so that it
// can be handed to the worker thread.
struct HttpTransfer {
    HttpRequest::Type type = HttpRequest::Type::Get;
    std::string url;
    std::vector<std::string> headers;
    Data body;
    bool refuseRedirectToOtherHost = false;
    double connectTimeout = 30;
    double readTimeout = 60;
    // Set when the client shuts down; a transport checks it and gives up early.
    const std::atomic<bool>* cancelled = nullptr;
};

struct HttpTransferResult {
    // The status, or -1 without a response (then error says why).
    long code = -1;
    Data body;
    std::vector<std::string> headers;
    std::string error;
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Runs on a worker thread, several at once (or inside send() when
    // performsInline()). Touches no engine object.
    virtual HttpTransferResult perform(const HttpTransfer& transfer) = 0;
    // Inline transports answer at once; the client calls them inside send()
    // so that their replies are queued for the very next frame.
    virtual bool performsInline() const { return false; }
};

// libcurl: http and https only, peers verified, bodies capped at
// kMaxBodyBytes (no more than that is ever held). At most kMaxRedirects
// redirects (301, 302, 303, 307, 308) are followed, to http or https and
// never from https down to http; 303, and 301 or 302 after a POST, go on as a
// GET without the body. The caller's headers and body go only to the host the
// request named: to another one the redirect goes without them, or fails when
// the request refuses redirects to another host. The read time-out bounds the
// whole exchange, redirects included.
class HttpCurlTransport : public HttpTransport {
public:
    static constexpr long kMaxRedirects = 5;
    static constexpr std::size_t kMaxBodyBytes = 16u * 1024u * 1024u;
    static constexpr std::size_t kMaxHeaderLines = 256;

    enum class RedirectStep { Follow, FollowWithoutCallerData, Refuse };
    // The rule above for one redirect from `from` (the URL just fetched) to
    // `to`, of a request first sent to `origin`. Same host: the same name and
    // port, or http on port 80 moving to https on 443. why gets the reason of a refusal.
    static RedirectStep redirectStep(const std::string& origin, const std::string& from, const std::string& to,
                                     bool refuseOtherHost, std::string* why = nullptr);

    HttpCurlTransport();
    HttpTransferResult perform(const HttpTransfer& transfer) override;
};

// For tests where the network is not the subject: canned replies by method
// and URL, and a log of what was sent. Replies come in the next frame.
class ScriptedHttpTransport : public HttpTransport {
public:
    struct LoggedRequest {
        HttpRequest::Type type;
        std::string url;
        std::vector<std::string> headers;
        std::string body;
    };

    // An exact rule beats a prefix rule, a longer prefix beats a shorter one,
    // and among equals the rule added last wins.
    void reply(HttpRequest::Type type, const std::string& url, long status, const std::string& body,
               const std::vector<std::string>& headers = {});
    void replyPrefix(HttpRequest::Type type, const std::string& prefix, long status, const std::string& body,
                     const std::vector<std::string>& headers = {});
    // No response at all, with this error text.
    void fail(HttpRequest::Type type, const std::string& url, const std::string& error);
    void failPrefix(HttpRequest::Type type, const std::string& prefix, const std::string& error);
    void clearRules();

    std::vector<LoggedRequest> requests() const;
    std::size_t requestCount() const;
    void clearLog();

    HttpTransferResult perform(const HttpTransfer& transfer) override;
    bool performsInline() const override { return true; }

private:
    struct Rule {
        HttpRequest::Type type;
        std::string url;
        bool prefix;
        bool noResponse;
        long status;
        std::string body;
        std::vector<std::string> headers;
        std::string error;
    };
    void addRule(Rule rule);

    mutable std::mutex _mutex;
    std::vector<Rule> _rules;
    std::vector<LoggedRequest> _log;
};

// Runs requests on up to kWorkerCount worker threads and delivers each reply
// on the main thread through the main-thread queue, exactly once, never
// inside send().
//
// Order is per tag. Requests that share a tag (the empty tag too) run one at a
// time in send order, and their replies come in send order. Requests with
// different tags run side by side and their replies come as they finish, so a
// request that hangs holds back only those of its own tag.
//
// At most kMaxQueuedRequests wait for a worker; a request sent beyond that
// fails without being sent ("too many requests waiting"), its reply still in
// order among those of its tag.
class HttpClient {
public:
    static constexpr double kDefaultConnectTimeout = 30;
    static constexpr double kDefaultReadTimeout = 60;
    static constexpr std::size_t kWorkerCount = 4;
    static constexpr std::size_t kMaxQueuedRequests = 256;

    static HttpClient* instance();

    // Main thread. Retains the request and returns at once. A request with no
    // URL still gets its (failed) reply.
    void send(HttpRequest* request);

    // Seconds, for requests sent from now on. The read time-out bounds the
    // whole transfer. Non-positive or non-finite values are ignored.
    void setTimeoutForConnect(double seconds);
    double getTimeoutForConnect() const { return _connectTimeout; }
    void setTimeoutForRead(double seconds);
    double getTimeoutForRead() const { return _readTimeout; }

    // For requests sent from now on; null restores the libcurl transport.
    void setTransport(std::shared_ptr<HttpTransport> transport);
    std::shared_ptr<HttpTransport> getTransport();

    // Main thread. Sent and not yet delivered (waiting, running, or reply queued).
    std::size_t pendingCount() const { return _inFlight.size(); }

    // True once everything sent so far has finished and has its reply
    // queued; false when the timeout ran out first.
    bool waitIdleForTests(double timeoutSeconds);

    // Joins the workers and drops every pending request without its callback;
    // default timeouts and transport. Main thread.
    static void resetForTests();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

private:
    struct Pool;
    struct Pending {
        uint64_t id;
        // As sent: the caller may retag the request later.
        std::string tag;
        RefPtr<HttpRequest> request;
        // Set once finished; delivered when no earlier request of its tag waits.
        std::shared_ptr<HttpTransferResult> result;
    };

    HttpClient();
    ~HttpClient();
    void stopPool();
    bool tagIdle(const std::string& tag) const;
    static void runWorker(Pool* pool);
    static void postReply(uint64_t generation, uint64_t id, HttpTransferResult result);
    void deliver(uint64_t generation, uint64_t id, std::shared_ptr<HttpTransferResult> result);
    void respond(HttpRequest* request, HttpTransferResult& result);

    double _connectTimeout = kDefaultConnectTimeout;
    double _readTimeout = kDefaultReadTimeout;
    std::shared_ptr<HttpTransport> _transport;
    std::shared_ptr<HttpTransport> _defaultTransport;
    std::unique_ptr<Pool> _pool;
    // Main thread only: requests by id, in send order.
    std::vector<Pending> _inFlight;
    uint64_t _nextId = 1;
    uint64_t _generation = 1;
};

} // namespace eng
