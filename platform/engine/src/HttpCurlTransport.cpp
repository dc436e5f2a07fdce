#include "eng/Http.h"

#include <curl/curl.h>

#include <cmath>
#include <mutex>

namespace eng {

namespace {

constexpr std::size_t kMaxUrlBytes = 64 * 1024;
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// How long one poll may sleep before the cancel flag is looked at again.
constexpr int kPollMs = 20;

std::once_flag g_initOnce;
bool g_curlReady = false;

struct Sink {
    Data body;
    bool tooLarge = false;
    std::vector<std::string> headers;
    std::size_t headerBytes = 0;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    if (bytes > HttpCurlTransport::kMaxBodyBytes - sink->body.size()) {
        // Anything but `bytes` aborts the transfer.
        sink->tooLarge = true;
        return 0;
    }
    sink->body.insert(sink->body.end(), data, data + bytes);
    return bytes;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Every response of a redirect chain starts with its status line; only the last one counts.
    if (line.compare(0, 5, "HTTP/") == 0) {
        sink->headers.clear();
        sink->headerBytes = 0;
        return bytes;
    }
    if (line.empty()) return bytes;
    if (sink->headers.size() < HttpCurlTransport::kMaxHeaderLines &&
        sink->headerBytes + line.size() <= kMaxHeaderBytes) {
        sink->headerBytes += line.size();
        sink->headers.push_back(std::move(line));
    }
    return bytes;
}

bool startsWithNoCase(const std::string& s, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= s.size()) return false;
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

long toMillis(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 1;
    const double ms = std::round(seconds * 1000.0);
    return ms < 1 ? 1 : static_cast<long>(ms);
}

// Owns the handles of one transfer.
struct Handles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    bool added = false;
    ~Handles() {
        if (added) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }
};

HttpTransferResult failure(std::string error) {
    HttpTransferResult result;
    result.error = std::move(error);
    return result;
}

} // namespace

HttpCurlTransport::HttpCurlTransport() {
    std::call_once(g_initOnce, [] { g_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
}

HttpTransferResult HttpCurlTransport::perform(const HttpTransfer& transfer) {
    if (!g_curlReady) return failure("libcurl did not initialise");
    const std::string& url = transfer.url;
    if (url.empty()) return failure("no URL");
    if (url.size() > kMaxUrlBytes || url.find('\0') != std::string::npos) return failure("malformed URL");
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://")) {
        return failure("unsupported URL scheme");
    }

    Handles h;
    h.easy = curl_easy_init();
    h.multi = curl_multi_init();
    if (!h.easy || !h.multi) return failure("libcurl handle unavailable");

    Sink sink;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    CURL* e = h.easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    // The game owns the process's signals; curl must not arm SIGALRM for name look-ups.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(e, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, toMillis(transfer.connectTimeout));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, toMillis(transfer.readTimeout));
    // Refuses an announced oversize body before any of it arrives; onBody catches the rest.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxBodyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &sink);

    // A null body pointer would make curl read the body from stdin.
    static const char kEmpty = 0;
    const char* body = transfer.body.empty() ? &kEmpty : reinterpret_cast<const char*>(transfer.body.data());
    const auto bodySize = static_cast<curl_off_t>(transfer.body.size());
    switch (transfer.type) {
    case HttpRequest::Type::Get:
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        break;
    case HttpRequest::Type::Post:
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body);
        break;
    case HttpRequest::Type::Put:
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body);
        break;
    case HttpRequest::Type::Delete:
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE");
        if (bodySize > 0) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, body);
        }
        break;
    }

    for (const std::string& header : transfer.headers) {
        curl_slist* next = curl_slist_append(h.headers, header.c_str());
        if (!next) return failure("out of memory for headers");
        h.headers = next;
    }
    // No "Expect: 100-continue" round trip before larger bodies.
    curl_slist* next = curl_slist_append(h.headers, "Expect:");
    if (!next) return failure("out of memory for headers");
    h.headers = next;
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, h.headers);

    if (curl_multi_add_handle(h.multi, e) != CURLM_OK) return failure("libcurl could not start the transfer");
    h.added = true;

    // The multi loop, rather than curl_easy_perform, lets a shutdown cut a
    // stalled transfer short within one poll.
    CURLcode code = CURLE_OK;
    bool done = false;
    for (;;) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(h.multi, &running);
        if (mc != CURLM_OK) return failure(curl_multi_strerror(mc));
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(h.multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
                code = msg->data.result;
                done = true;
            }
        }
        if (done) break;
        if (running == 0) return failure("transfer ended without a result");
        if (transfer.cancelled && transfer.cancelled->load()) return failure("cancelled");
        mc = curl_multi_poll(h.multi, nullptr, 0, kPollMs, nullptr);
        if (mc != CURLM_OK) return failure(curl_multi_strerror(mc));
    }

    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        return failure("response body over " + std::to_string(kMaxBodyBytes) + " bytes");
    }
    if (code != CURLE_OK) return failure(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));

    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (status <= 0) return failure("no response");

    HttpTransferResult result;
    result.code = status;
    result.body = std::move(sink.body);
    result.headers = std::move(sink.headers);
    return result;
}

} // namespace eng
