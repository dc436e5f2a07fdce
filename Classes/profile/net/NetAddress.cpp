/*
 * Encodes text for use in addresses and decides which addresses may be contacted. originOf splits
 * an address into scheme, host and port, and allowed judges that result, so both work from the
 * same parsing. An empty Origin is the one sign of failure, whatever the cause.
 */
#include "profile/net/NetAddress.h"

#include <cctype>

#include "eng/Log.h"

namespace NetAddress {

std::string percentEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The byte must be unsigned: a negative char would break isalnum and the table index. A space,
    // 0x20, gives 2 and 0 and becomes "%20"; a two-byte UTF-8 letter becomes two such groups.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

Origin originOf(const std::string& address) {
    Origin origin;
    const std::size_t colon = address.find("://");
    if (colon == std::string::npos) return Origin{};
    std::string scheme = address.substr(0, colon);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https") return Origin{};
    const std::size_t start = colon + 3;
    // The authority ends at the first '/', '?' or '#', so a ':' or '@' later in the path or query
    // does not count.
    const std::size_t end = address.find_first_of("/?#", start);
    std::string authority = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.empty() || authority.find('@') != std::string::npos) return Origin{};
    for (char& c : authority) c = char(std::tolower(static_cast<unsigned char>(c)));

    std::string host = authority;
    std::string port;
    // An IPv6 host has colons of its own, so brackets are handled before the search for a port.
    // "[::1]:8080" gives host "[::1]" and port 8080; anything but ':' after the bracket is
    // refused.
    if (authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos) return Origin{};
        host = authority.substr(0, close + 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return Origin{};
            port = authority.substr(close + 2);
        }
    } else if (const std::size_t p = authority.find(':'); p != std::string::npos) {
        host = authority.substr(0, p);
        port = authority.substr(p + 1);
    }
    if (host.empty()) return Origin{};
    origin.scheme = scheme;
    origin.host = host;
    origin.port = scheme == "https" ? 443 : 80;
    // A bare ':' with no digits keeps the scheme's default port.
    if (!port.empty()) {
        // Five digits make at most 99999, so value cannot overflow before the range check.
        if (port.size() > 5) return Origin{};
        int value = 0;
        for (char c : port) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return Origin{};
            value = value * 10 + (c - '0');
        }
        if (value <= 0 || value > 65535) return Origin{};
        origin.port = value;
    }
    return origin;
}

// Expects the lower-case host of originOf. Apart from the two fixed names it wants "127." and then
// only digits and exactly three dots, so a name such as "127.a.b.c" fails at its first letter.
bool isLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "[::1]") return true;
    if (host.compare(0, 4, "127.") != 0) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.') ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return dots == 3;
}

bool allowed(const std::string& address, const char* what) {
    const Origin origin = originOf(address);
    if (origin.empty()) {
        eng::logAt(eng::LogLevel::Warning, "qk", "%s: refused an address that is not http or https", what);
        return false;
    }
    if (origin.scheme == "http" && !isLoopbackHost(origin.host)) {
        // Logs the host alone, which keeps the path and query out of the log.
        eng::logAt(eng::LogLevel::Warning, "qk", "%s: refused plain http to %s", what, origin.host.c_str());
        return false;
    }
    return true;
}

} // namespace NetAddress
