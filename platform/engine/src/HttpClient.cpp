#include "eng/Http.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <set>
#include <thread>

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"
#include "LogText.h"

namespace eng {

namespace {

constexpr const char* kHttpTag = "http";
constexpr double kMaxTimeoutSeconds = 3600;
constexpr std::size_t kMaxLoggedUrl = 512;

bool hasLineBreakOrNul(const std::string& s) {
    return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Query strings and user info carry ids and tokens: the log gets neither.
std::string urlForLog(const std::string& url) {
    std::string out = url.substr(0, url.find_first_of("?#"));
    const std::size_t scheme = out.find("://");
    if (scheme != std::string::npos) {
        const std::size_t hostStart = scheme + 3;
        const std::size_t hostEnd = std::min(out.find('/', hostStart), out.size());
        const std::size_t at = out.rfind('@', hostEnd);
        if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
    }
    return logSafe(out, kMaxLoggedUrl);
}

bool validTimeout(double seconds) {
    return std::isfinite(seconds) && seconds > 0;
}

} // namespace

struct HttpClient::Pool {
    struct Job {
        uint64_t id;
        std::string tag;
        HttpTransfer transfer;
        std::shared_ptr<HttpTransport> transport;
    };

    explicit Pool(uint64_t gen) : generation(gen) {}

    // The first waiting job whose tag has nothing running. Under the mutex.
    std::deque<Job>::iterator runnable() {
        return std::find_if(jobs.begin(), jobs.end(), [this](const Job& j) { return busyTags.count(j.tag) == 0; });
    }

    const uint64_t generation;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    // Waiting, in send order.
    std::deque<Job> jobs;
    // Tags with a transfer running.
    std::multiset<std::string> busyTags;
    bool stop = false;
    std::atomic<bool> cancelled{false};
};

HttpClient* HttpClient::instance() {
    // Destroyed at exit, which joins the worker; the director is never
    // destroyed, so a reply posted meanwhile still has a queue to land in.
    static HttpClient client;
    return &client;
}

HttpClient::HttpClient() {
    Director::instance();
}

HttpClient::~HttpClient() {
    stopPool();
}

void HttpClient::setTimeoutForConnect(double seconds) {
    if (!validTimeout(seconds)) {
        logAt(LogLevel::Warning, kHttpTag, "ignored connect time-out %g", seconds);
        return;
    }
    _connectTimeout = std::min(seconds, kMaxTimeoutSeconds);
}

void HttpClient::setTimeoutForRead(double seconds) {
    if (!validTimeout(seconds)) {
        logAt(LogLevel::Warning, kHttpTag, "ignored read time-out %g", seconds);
        return;
    }
    _readTimeout = std::min(seconds, kMaxTimeoutSeconds);
}

void HttpClient::setTransport(std::shared_ptr<HttpTransport> transport) {
    _transport = std::move(transport);
}

std::shared_ptr<HttpTransport> HttpClient::getTransport() {
    if (_transport) return _transport;
    // Made on first use: programs that never send never initialise libcurl.
    if (!_defaultTransport) _defaultTransport = std::make_shared<HttpCurlTransport>();
    return _defaultTransport;
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    const uint64_t id = _nextId++;
    _inFlight.push_back({id, request->getTag(), RefPtr<HttpRequest>(request), nullptr});

    HttpTransfer transfer;
    transfer.type = request->getRequestType();
    transfer.url = request->getUrl();
    transfer.body = request->getRequestData();
    transfer.refuseRedirectToOtherHost = request->getRefuseRedirectToOtherHost();
    transfer.connectTimeout = request->getTimeoutForConnect() > 0 ? std::min(request->getTimeoutForConnect(), kMaxTimeoutSeconds)
                                                                   : _connectTimeout;
    transfer.readTimeout =
        request->getTimeoutForRead() > 0 ? std::min(request->getTimeoutForRead(), kMaxTimeoutSeconds) : _readTimeout;
    for (const std::string& header : request->getHeaders()) {
        if (hasLineBreakOrNul(header)) {
            logAt(LogLevel::Warning, kHttpTag, "%s %s: dropped a header with a line break",
                  httpMethodName(transfer.type), urlForLog(transfer.url).c_str());
            continue;
        }
        transfer.headers.push_back(header);
    }

    const std::string& tag = request->getTag();
    std::shared_ptr<HttpTransport> transport = getTransport();
    // Behind a transfer of its tag even an inline transport waits its turn.
    if (transport->performsInline() && tagIdle(tag)) {
        postReply(_generation, id, transport->perform(transfer));
        return;
    }

    if (!_pool) _pool.reset(new Pool(_generation));
    transfer.cancelled = &_pool->cancelled;
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(_pool->mutex);
        if (_pool->jobs.size() < kMaxQueuedRequests) {
            _pool->jobs.push_back({id, tag, std::move(transfer), std::move(transport)});
            queued = true;
            // Another worker while every one is taken, up to the limit.
            if (_pool->threads.size() < kWorkerCount &&
                _pool->threads.size() < _pool->busyTags.size() + _pool->jobs.size()) {
                _pool->threads.emplace_back(&HttpClient::runWorker, _pool.get());
            }
        }
    }
    if (!queued) {
        logAt(LogLevel::Warning, kHttpTag, "%s %s: not sent, %zu requests already waiting",
              httpMethodName(transfer.type), urlForLog(transfer.url).c_str(), kMaxQueuedRequests);
        HttpTransferResult refused;
        refused.error = "too many requests waiting";
        postReply(_generation, id, std::move(refused));
        return;
    }
    _pool->wake.notify_one();
}

bool HttpClient::tagIdle(const std::string& tag) const {
    if (!_pool) return true;
    std::lock_guard<std::mutex> lock(_pool->mutex);
    return _pool->busyTags.count(tag) == 0 &&
           std::none_of(_pool->jobs.begin(), _pool->jobs.end(), [&](const Pool::Job& j) { return j.tag == tag; });
}

void HttpClient::runWorker(Pool* pool) {
    for (;;) {
        Pool::Job job;
        {
            std::unique_lock<std::mutex> lock(pool->mutex);
            pool->wake.wait(lock, [pool] { return pool->stop || pool->runnable() != pool->jobs.end(); });
            if (pool->stop) return;
            auto next = pool->runnable();
            job = std::move(*next);
            pool->jobs.erase(next);
            pool->busyTags.insert(job.tag);
        }
        HttpTransferResult result = job.transport->perform(job.transfer);
        // Posted before the tag is free, so the next reply of that tag queues behind it.
        // The transport may answer a cancelled transfer; nobody is listening.
        if (!pool->cancelled.load()) postReply(pool->generation, job.id, std::move(result));
        {
            std::lock_guard<std::mutex> lock(pool->mutex);
            pool->busyTags.erase(pool->busyTags.find(job.tag));
        }
        // A waiting job of the same tag may run now.
        pool->wake.notify_all();
        pool->idle.notify_all();
    }
}

void HttpClient::postReply(uint64_t generation, uint64_t id, HttpTransferResult result) {
    // A shared result: the job is copied around, the body can be 16 MB.
    auto shared = std::make_shared<HttpTransferResult>(std::move(result));
    Director::instance()->getScheduler()->performInMainThread(
        [generation, id, shared] { HttpClient::instance()->deliver(generation, id, shared); });
}

void HttpClient::deliver(uint64_t generation, uint64_t id, std::shared_ptr<HttpTransferResult> result) {
    if (generation != _generation) return;
    auto it = std::find_if(_inFlight.begin(), _inFlight.end(), [id](const Pending& p) { return p.id == id; });
    if (it == _inFlight.end()) return;
    it->result = std::move(result);
    // This reply and those held back behind it, each once no earlier request of its tag waits.
    for (;;) {
        auto ready = _inFlight.end();
        for (auto p = _inFlight.begin(); p != _inFlight.end() && ready == _inFlight.end(); ++p) {
            if (p->result && std::none_of(_inFlight.begin(), p, [p](const Pending& q) { return q.tag == p->tag; })) {
                ready = p;
            }
        }
        if (ready == _inFlight.end()) return;
        RefPtr<HttpRequest> request = std::move(ready->request);
        std::shared_ptr<HttpTransferResult> done = std::move(ready->result);
        _inFlight.erase(ready);
        // The callback may send, or reset the client: the list is looked at afresh.
        respond(request.get(), *done);
        if (generation != _generation) return;
    }
}

void HttpClient::respond(HttpRequest* request, HttpTransferResult& result) {
    auto* response = new HttpResponse(request);
    if (result.code <= 0) {
        response->_code = -1;
        response->_error = result.error.empty() ? "no response" : std::move(result.error);
    } else {
        response->_code = result.code;
        response->_data = std::move(result.body);
        response->_headers = std::move(result.headers);
        if (!response->isSucceed()) response->_error = "HTTP " + std::to_string(result.code);
    }

    // Never the body or the headers: they may carry ids and tokens.
    const std::string url = urlForLog(request->getUrl());
    const char* method = httpMethodName(request->getRequestType());
    if (response->isSucceed()) {
        logAt(LogLevel::Debug, kHttpTag, "%s %s -> %ld", method, url.c_str(), response->_code);
    } else {
        logAt(LogLevel::Warning, kHttpTag, "%s %s -> %ld (%s)", method, url.c_str(), response->_code,
              response->_error.c_str());
    }

    // A copy: the callback may replace itself on the request.
    HttpResponseCallback callback = request->getResponseCallback();
    if (callback) callback(this, response);
    response->release();
}

bool HttpClient::waitIdleForTests(double timeoutSeconds) {
    if (!_pool) return true;
    if (!std::isfinite(timeoutSeconds) || timeoutSeconds < 0) timeoutSeconds = 0;
    const auto timeout = std::chrono::duration<double>(std::min(timeoutSeconds, kMaxTimeoutSeconds));
    std::unique_lock<std::mutex> lock(_pool->mutex);
    Pool* pool = _pool.get();
    return pool->idle.wait_for(lock, timeout, [pool] { return pool->jobs.empty() && pool->busyTags.empty(); });
}

void HttpClient::stopPool() {
    if (!_pool) return;
    {
        std::lock_guard<std::mutex> lock(_pool->mutex);
        _pool->stop = true;
    }
    _pool->cancelled.store(true);
    _pool->wake.notify_all();
    for (std::thread& t : _pool->threads) {
        if (t.joinable()) t.join();
    }
    _pool.reset();
}

void HttpClient::resetForTests() {
    HttpClient* client = instance();
    client->stopPool();
    // Queued replies of this generation become no-ops.
    ++client->_generation;
    // Released once the list is empty: a dying callback may send again.
    std::vector<Pending> dropped;
    dropped.swap(client->_inFlight);
    dropped.clear();
    client->_connectTimeout = kDefaultConnectTimeout;
    client->_readTimeout = kDefaultReadTimeout;
    client->_transport.reset();
    client->_nextId = 1;
}

} // namespace eng
