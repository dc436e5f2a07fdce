#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "eng/Http.h"

namespace testsupport {

// The real transport, except that a request for any host other than
// 127.0.0.1 fails the test and is never sent. Install it after each engine
// reset: installLoopbackGuard().
class LoopbackGuardTransport : public eng::HttpTransport {
public:
    static std::string hostOf(const std::string& url) {
        const std::size_t scheme = url.find("://");
        if (scheme == std::string::npos) return std::string();
        const std::size_t start = scheme + 3;
        const std::size_t end = url.find_first_of(":/?#@", start);
        return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }

    eng::HttpTransferResult perform(const eng::HttpTransfer& transfer) override {
        // An empty address is how the game sends what it refused: it fails untouched.
        if (!transfer.url.empty() &&
            (hostOf(transfer.url) != "127.0.0.1" || transfer.url.find('@') != std::string::npos)) {
            ADD_FAILURE() << "a test reached beyond loopback: " << transfer.url;
            eng::HttpTransferResult refused;
            refused.error = "refused by the loopback guard";
            return refused;
        }
        return _real.perform(transfer);
    }

private:
    eng::HttpCurlTransport _real;
};

inline void installLoopbackGuard() {
    eng::HttpClient::instance()->setTransport(std::make_shared<LoopbackGuardTransport>());
}

} // namespace testsupport
