/*
 * Performs HTTP exchanges over libcurl, blocking the calling thread, and follows redirects itself
 * so that a new address is vetted before anything is sent to it. perform() checks the URL, fixes
 * one deadline and loops over performHop(), which runs a single request on fresh handles and
 * gathers the reply in a Sink through the onBody and onHeader callbacks. Between hops
 * redirectStep() decides whether the next one is refused, carries the caller's headers and body,
 * or goes without them. Failures travel as non-empty error strings. The process-wide state is
 * libcurl's one-time initialisation, which the constructor runs before perform() reads its
 * outcome.
 */
#include "eng/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace eng {

namespace {

constexpr std::size_t kMaxUrlBytes = 64 * 1024;
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// How long one poll may sleep before the cancel flag is looked at again.
constexpr int kPollMs = 20;

using TransferClock = std::chrono::steady_clock;

// Later transports wait for the first initialisation and reuse its outcome; a failed one is not
// tried again.
std::once_flag g_initOnce;
bool g_curlReady = false;

struct Sink {
    Data body;
    bool tooLarge = false;
    std::vector<std::string> headers;
    // Sum of the stored line lengths, without line ends; it must be reset whenever headers is
    // cleared.
    std::size_t headerBytes = 0;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    const std::size_t cap = HttpCurlTransport::kMaxBodyBytes;
    // The body never exceeds the cap, so this subtraction cannot wrap. With 10 bytes of room left,
    // a chunk of 10 is taken and one of 11 refused.
    if (bytes > cap - sink->body.size()) {
        // Anything but `bytes` aborts the transfer.
        sink->tooLarge = true;
        return 0;
    }
    // Grown by hand: the vector's own doubling would hold up to twice the cap.
    const std::size_t needed = sink->body.size() + bytes;
    if (needed > sink->body.capacity()) {
        // A full 40-byte buffer that needs 10 more bytes grows to 80, or to the cap if that is
        // lower.
        sink->body.reserve(std::min(cap, std::max(needed, sink->body.capacity() * 2)));
    }
    sink->body.insert(sink->body.end(), data, data + bytes);
    return bytes;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t bytes = size * count;
    // The bytes from libcurl carry no terminating NUL, so the length has to be passed along.
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A response may come after an interim one (100 Continue); only the last one counts.
    if (line.compare(0, 5, "HTTP/") == 0) {
        sink->headers.clear();
        sink->headerBytes = 0;
        return bytes;
    }
    if (line.empty()) return bytes;
    // Lines beyond either limit are skipped without failing the transfer. A short line may still
    // be kept after a longer one did not fit.
    if (sink->headers.size() < HttpCurlTransport::kMaxHeaderLines &&
        sink->headerBytes + line.size() <= kMaxHeaderBytes) {
        sink->headerBytes += line.size();
        sink->headers.push_back(std::move(line));
    }
    // The full count goes back even for a skipped line, since libcurl takes any other number as an
    // error and aborts.
    return bytes;
}

// Changes ASCII letters only, so that comparing schemes and hosts does not depend on the locale.
std::string lowered(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// The prefix must be given in lower case, as only the string is lowered.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    return s.size() >= n && lowered(s.substr(0, n)) == prefix;
}

// Never returns 0, which libcurl would read as its default time-out or as none at all. 1.5 s gives
// 1500, 0.0004 s rounds to 0 and becomes 1, and a negative or non-finite value also becomes 1.
long toMillis(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 1;
    const double ms = std::round(seconds * 1000.0);
    return ms < 1 ? 1 : static_cast<long>(ms);
}

// What a redirect rule needs of a URL; scheme empty when it does not parse.
struct UrlParts {
    std::string scheme;
    std::string host;
    long port = -1;
};

UrlParts parseUrl(const std::string& url) {
    UrlParts parts;
    CURLU* u = curl_url();
    if (!u) return parts;
    // Unknown schemes are let through here so that redirectStep() can name them when it refuses.
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme) parts.scheme = lowered(scheme);
        if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) parts.host = lowered(host);
        if (curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port) {
            parts.port = std::strtol(port, nullptr, 10);
        }
        // The getters allocate these strings; a pointer still null after a failed getter is
        // harmless to free.
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(u);
    return parts;
}

// Owns the handles of one exchange.
struct Handles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    bool added = false;
    // The order matters: the easy handle leaves the multi handle before either is cleaned up, and
    // the header list goes last because libcurl refers to it without copying. This also runs on
    // each early return of performHop().
    ~Handles() {
        if (added) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }
};

// One request and its response, which may be a redirect.
struct Hop {
    HttpRequest::Type type;
    std::string url;
    // The caller's headers and body go only to the host the request named.
    bool callerData = true;
    // Dropped when a redirect turns the request into a GET.
    bool body = true;
};

struct HopResult {
    std::string error;
    long code = 0;
    Sink sink;
    // Absolute, as libcurl resolved the Location; empty without one.
    std::string location;
};

HopResult failedHop(std::string error) {
    HopResult r;
    r.error = std::move(error);
    return r;
}

// Sends one request and polls until it ends, giving either a status with its body and headers or a
// non-empty error. A redirect is reported like any other reply; following it is left to perform().
HopResult performHop(const HttpTransfer& transfer, const Hop& hop, TransferClock::time_point deadline) {
    Handles h;
    h.easy = curl_easy_init();
    h.multi = curl_multi_init();
    if (!h.easy || !h.multi) return failedHop("libcurl handle unavailable");

    HopResult result;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    CURL* e = h.easy;
    curl_easy_setopt(e, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
    // The game owns the process's signals; curl must not arm SIGALRM for name look-ups.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(e, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    // Redirects are followed by perform(), which decides what goes along.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // The certificate chain is checked here, and the host name inside the certificate by the next
    // option, where 2 asks for the full name check.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // With a 30 s read time-out and 12 s spent on earlier hops, 18 s are left, and a connect
    // time-out of 20 s is cut to 18. Past the deadline the value is negative, which toMillis()
    // turns into 1 ms instead of an unlimited wait.
    const double left = std::chrono::duration<double>(deadline - TransferClock::now()).count();
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, toMillis(std::min(transfer.connectTimeout, left)));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, toMillis(left));
    // Refuses an announced oversize body before any of it arrives; onBody catches the rest.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(HttpCurlTransport::kMaxBodyBytes));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &result.sink);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &result.sink);

    // A null body pointer would make curl read the body from stdin.
    static const char kEmpty = 0;
    // After a redirect to another host, or one that changed the method to GET, the body stays
    // behind although the transfer still holds it.
    const bool withBody = hop.body && hop.callerData && !transfer.body.empty();
    const char* body = withBody ? reinterpret_cast<const char*>(transfer.body.data()) : &kEmpty;
    const auto bodySize = static_cast<curl_off_t>(withBody ? transfer.body.size() : 0);
    switch (hop.type) {
    case HttpRequest::Type::Get:
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        break;
    case HttpRequest::Type::Post:
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
        // libcurl keeps this pointer without copying, so the transfer's body must stay alive and
        // unchanged until the hop ends.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body);
        break;
    case HttpRequest::Type::Put:
        // Post fields alone would make this a POST; the custom request replaces just the method
        // word, so the body can be sent from memory without a read callback.
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, body);
        break;
    case HttpRequest::Type::Delete:
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "DELETE");
        // Post fields would add a length and a form content type even to an empty body, so a bare
        // DELETE sets none.
        if (bodySize > 0) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, bodySize);
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, body);
        }
        break;
    }

    if (hop.callerData) {
        for (const std::string& header : transfer.headers) {
            // On failure the append returns null and leaves the old list intact, so h.headers is
            // replaced only once the new head is known; otherwise the old list would leak.
            curl_slist* next = curl_slist_append(h.headers, header.c_str());
            if (!next) return failedHop("out of memory for headers");
            h.headers = next;
        }
    }
    // No "Expect: 100-continue" round trip before larger bodies.
    curl_slist* next = curl_slist_append(h.headers, "Expect:");
    if (!next) return failedHop("out of memory for headers");
    h.headers = next;
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, h.headers);

    if (curl_multi_add_handle(h.multi, e) != CURLM_OK) return failedHop("libcurl could not start the transfer");
    h.added = true;

    // The multi loop, rather than curl_easy_perform, lets a shutdown cut a
    // stalled transfer short within one poll.
    CURLcode code = CURLE_OK;
    bool done = false;
    for (;;) {
        int running = 0;
        CURLMcode mc = curl_multi_perform(h.multi, &running);
        if (mc != CURLM_OK) return failedHop(curl_multi_strerror(mc));
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(h.multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
                code = msg->data.result;
                done = true;
            }
        }
        if (done) break;
        // With nothing running and no completion message, the loop would otherwise poll without
        // end.
        if (running == 0) return failedHop("transfer ended without a result");
        // Looked at after the messages are drained, so a transfer that has just finished keeps its
        // result. The flag pointer is null when the caller offers no way to cancel.
        if (transfer.cancelled && transfer.cancelled->load()) return failedHop("cancelled");
        mc = curl_multi_poll(h.multi, nullptr, 0, kPollMs, nullptr);
        if (mc != CURLM_OK) return failedHop(curl_multi_strerror(mc));
    }

    // Tested before the general error, because an abort by onBody arrives as a plain write error
    // that says nothing about size.
    if (result.sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        return failedHop("response body over " + std::to_string(HttpCurlTransport::kMaxBodyBytes) + " bytes");
    }
    // libcurl does not fill the buffer for every error, hence the generic text as a fallback.
    if (code != CURLE_OK) return failedHop(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));

    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &result.code);
    if (result.code <= 0) return failedHop("no response");
    char* location = nullptr;
    // The string belongs to the easy handle, so it is copied before Handles frees that on return.
    if (curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) result.location = location;
    return result;
}

// Other 3xx codes, such as 304, go back to the caller as final replies.
bool isFollowedRedirect(long code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

HttpTransferResult failure(std::string error) {
    HttpTransferResult result;
    result.error = std::move(error);
    return result;
}

} // namespace

HttpCurlTransport::HttpCurlTransport() {
    std::call_once(g_initOnce, [] { g_curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
}

// Judges one redirect: origin is the URL the caller asked for, from the hop just made. Hosts are
// compared with origin, so in a chain from a to b and back to a, the hop to b goes without the
// caller's data and the one back to a may carry it again. why may be null and is written only on a
// refusal.
HttpCurlTransport::RedirectStep HttpCurlTransport::redirectStep(const std::string& origin, const std::string& from,
                                                                const std::string& to, bool refuseOtherHost,
                                                                std::string* why) {
    auto refuse = [why](std::string text) {
        if (why) *why = std::move(text);
        return RedirectStep::Refuse;
    };
    const UrlParts next = parseUrl(to);
    if (next.scheme.empty()) return refuse("redirect to a location that is not a URL refused");
    if (next.scheme != "http" && next.scheme != "https") {
        return refuse("redirect to unsupported scheme \"" + next.scheme + "\" refused");
    }
    if (next.host.empty()) return refuse("redirect to a location without a host refused");
    // Compared with the previous hop, not the origin: a chain from http to https and back to http
    // is refused although it began on http.
    if (parseUrl(from).scheme == "https" && next.scheme == "http") return refuse("redirect from https to http refused");

    const UrlParts first = parseUrl(origin);
    // http on its default port moving up to https on its own counts as the same host.
    const bool upgrade = first.scheme == "http" && first.port == 80 && next.scheme == "https" && next.port == 443;
    // Ports count as part of the host. http on port 8080 moving to https on 443 is another host,
    // while 80 to 443 is the upgrade allowed above.
    if (first.host == next.host && (first.port == next.port || upgrade)) return RedirectStep::Follow;
    if (refuseOtherHost) return refuse("redirect to another host refused");
    return RedirectStep::FollowWithoutCallerData;
}

HttpTransferResult HttpCurlTransport::perform(const HttpTransfer& transfer) {
    if (!g_curlReady) return failure("libcurl did not initialise");
    const std::string& url = transfer.url;
    if (url.empty()) return failure("no URL");
    // A NUL inside the string would end it early for libcurl, which would then fetch a different
    // address from the one checked here.
    if (url.size() > kMaxUrlBytes || url.find('\0') != std::string::npos) return failure("malformed URL");
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://")) {
        return failure("unsupported URL scheme");
    }

    // The read time-out bounds the whole exchange, redirects included.
    const auto deadline = TransferClock::now() + std::chrono::milliseconds(toMillis(transfer.readTimeout));
    Hop hop{transfer.type, url};
    for (long redirects = 0;; ++redirects) {
        HopResult r = performHop(transfer, hop, deadline);
        if (!r.error.empty()) return failure(std::move(r.error));
        // A redirect status without a Location cannot be followed and is delivered as an ordinary
        // reply.
        if (!isFollowedRedirect(r.code) || r.location.empty()) {
            HttpTransferResult result;
            result.code = r.code;
            result.body = std::move(r.sink.body);
            result.headers = std::move(r.sink.headers);
            return result;
        }
        // redirects counts those already followed. With a limit of 3, three are followed and a
        // fourth redirect reply fails.
        if (redirects == kMaxRedirects) return failure("more than " + std::to_string(kMaxRedirects) + " redirects");
        if (r.location.size() > kMaxUrlBytes) return failure("redirect to an overlong location refused");

        std::string why;
        const RedirectStep step = redirectStep(url, hop.url, r.location, transfer.refuseRedirectToOtherHost, &why);
        if (step == RedirectStep::Refuse) return failure(why);
        // As browsers do: 303 asks for a GET; 301 and 302 turn a POST into one.
        const bool toGet = r.code == 303 ? hop.type != HttpRequest::Type::Get
                                         : (r.code == 301 || r.code == 302) && hop.type == HttpRequest::Type::Post;
        // The change lasts for the rest of the chain: a POST answered by 302 and then 307 stays a
        // GET without a body. A PUT keeps its method and body on 301, 302, 307 and 308, and
        // becomes a GET only on 303.
        if (toGet) {
            hop.type = HttpRequest::Type::Get;
            hop.body = false;
        }
        hop.url = std::move(r.location);
        hop.callerData = step == RedirectStep::Follow;
    }
}

} // namespace eng
