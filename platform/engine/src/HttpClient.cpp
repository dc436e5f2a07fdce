#include "eng/Http.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <thread>

#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Scheduler.h"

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
    if (out.size() > kMaxLoggedUrl) out.resize(kMaxLoggedUrl);
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return out;
}

bool validTimeout(double seconds) {
    return std::isfinite(seconds) && seconds > 0;
}

} // namespace

struct HttpClient::Worker {
    struct Job {
        uint64_t id;
        HttpTransfer transfer;
        std::shared_ptr<HttpTransport> transport;
    };

    explicit Worker(uint64_t gen) : generation(gen) {}

    const uint64_t generation;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> jobs;
    bool busy = false;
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
    stopWorker();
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
    _inFlight.push_back({id, RefPtr<HttpRequest>(request)});

    HttpTransfer transfer;
    transfer.type = request->getRequestType();
    transfer.url = request->getUrl();
    transfer.body = request->getRequestData();
    transfer.connectTimeout = _connectTimeout;
    transfer.readTimeout = _readTimeout;
    for (const std::string& header : request->getHeaders()) {
        if (hasLineBreakOrNul(header)) {
            logAt(LogLevel::Warning, kHttpTag, "%s %s: dropped a header with a line break",
                  httpMethodName(transfer.type), urlForLog(transfer.url).c_str());
            continue;
        }
        transfer.headers.push_back(header);
    }

    std::shared_ptr<HttpTransport> transport = getTransport();
    // Behind queued transfers even an inline transport waits its turn, or
    // its reply would overtake theirs.
    if (transport->performsInline() && workerIdle()) {
        postReply(_generation, id, transport->perform(transfer));
        return;
    }

    if (!_worker) {
        _worker.reset(new Worker(_generation));
        _worker->thread = std::thread(&HttpClient::runWorker, _worker.get());
    }
    transfer.cancelled = &_worker->cancelled;
    {
        std::lock_guard<std::mutex> lock(_worker->mutex);
        _worker->jobs.push_back({id, std::move(transfer), std::move(transport)});
    }
    _worker->wake.notify_one();
}

bool HttpClient::workerIdle() const {
    if (!_worker) return true;
    std::lock_guard<std::mutex> lock(_worker->mutex);
    return _worker->jobs.empty() && !_worker->busy;
}

void HttpClient::runWorker(Worker* worker) {
    for (;;) {
        Worker::Job job;
        {
            std::unique_lock<std::mutex> lock(worker->mutex);
            worker->wake.wait(lock, [worker] { return worker->stop || !worker->jobs.empty(); });
            if (worker->stop) return;
            job = std::move(worker->jobs.front());
            worker->jobs.pop_front();
            worker->busy = true;
        }
        HttpTransferResult result = job.transport->perform(job.transfer);
        // The transport may answer a cancelled transfer; nobody is listening.
        if (!worker->cancelled.load()) postReply(worker->generation, job.id, std::move(result));
        {
            std::lock_guard<std::mutex> lock(worker->mutex);
            worker->busy = false;
        }
        worker->idle.notify_all();
    }
}

void HttpClient::postReply(uint64_t generation, uint64_t id, HttpTransferResult result) {
    // A shared result: the job is copied around, the body can be 16 MB.
    auto shared = std::make_shared<HttpTransferResult>(std::move(result));
    Director::instance()->getScheduler()->performInMainThread(
        [generation, id, shared] { HttpClient::instance()->deliver(generation, id, *shared); });
}

void HttpClient::deliver(uint64_t generation, uint64_t id, HttpTransferResult& result) {
    if (generation != _generation) return;
    auto it = std::find_if(_inFlight.begin(), _inFlight.end(), [id](const Pending& p) { return p.id == id; });
    if (it == _inFlight.end()) return;
    RefPtr<HttpRequest> request = std::move(it->request);
    _inFlight.erase(it);

    auto* response = new HttpResponse(request.get());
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
    if (!_worker) return true;
    if (!std::isfinite(timeoutSeconds) || timeoutSeconds < 0) timeoutSeconds = 0;
    const auto timeout = std::chrono::duration<double>(std::min(timeoutSeconds, kMaxTimeoutSeconds));
    std::unique_lock<std::mutex> lock(_worker->mutex);
    Worker* worker = _worker.get();
    return worker->idle.wait_for(lock, timeout, [worker] { return worker->jobs.empty() && !worker->busy; });
}

void HttpClient::stopWorker() {
    if (!_worker) return;
    {
        std::lock_guard<std::mutex> lock(_worker->mutex);
        _worker->stop = true;
    }
    _worker->cancelled.store(true);
    _worker->wake.notify_all();
    if (_worker->thread.joinable()) _worker->thread.join();
    _worker.reset();
}

void HttpClient::resetForTests() {
    HttpClient* client = instance();
    client->stopWorker();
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
