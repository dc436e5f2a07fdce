#pragma once

#include <string>

// Addresses the network services build and check. Outside text only ever
// enters an address percent-encoded, and an address from a reply is used
// only after it is checked here.
namespace NetAddress {

// Every byte but the unreserved ones (letters, digits, "-._~") as %XX.
std::string percentEncode(const std::string& text);

// Scheme, host and port of an address; empty when it is not http or https
// or has no host, or names a user ("a@b").
struct Origin {
    std::string scheme; // "http" or "https"
    std::string host;   // lower case; an IPv6 host keeps its brackets
    int port = 0;       // the scheme's default when none is given

    bool empty() const { return host.empty(); }
    bool operator==(const Origin& other) const {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};
Origin originOf(const std::string& address);

bool isLoopbackHost(const std::string& host);

// https anywhere, http only to a loopback host. A refusal is logged with what.
bool allowed(const std::string& address, const char* what);

} // namespace NetAddress
