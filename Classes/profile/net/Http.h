#pragma once

#include <cstddef>
#include <string>

#include "eng/Http.h"

// The game's HTTP requests. Every request carries its own time-outs, and an
// address that NetAddress refuses is never contacted: the request goes out
// without one, so its reply still comes, as a failure.
class Http {
public:
    using Reply = eng::HttpResponseCallback;

    static constexpr double kConnectTimeout = 5;
    static constexpr double kReadTimeout = 30;
    // Tags waiting for their reply; beyond this a new tag is not kept (logged).
    static constexpr std::size_t kMaxPendingTags = 1024;

    static void request(eng::HttpRequest::Type type, const std::string& url, const std::string& body,
                        const char* what, Reply reply, double connectTimeout = kConnectTimeout,
                        double readTimeout = kReadTimeout);

    // A POST of body. The reply reaches reply only when the tag is empty or
    // still pending (it stops pending then); a removed tag drops it.
    static void send(const std::string& url, const std::string& body, const std::string& tag, Reply reply);
    static void removeTag(const std::string& tag);
    // Whether the tag is pending; it stops pending when it was.
    static bool hasTag(const std::string& tag);

    static void resetForTests();
};
