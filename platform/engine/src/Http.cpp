/*
 * Creates autoreleased requests, stores their bodies, names their methods, and looks up response
 * headers in raw "Name: value" lines without regard to letter case.
 */
#include "eng/Http.h"

#include <cctype>
#include <new>

namespace eng {

HttpRequest* HttpRequest::create() {
    auto* request = new (std::nothrow) HttpRequest();
    if (request) request->autorelease();
    return request;
}

void HttpRequest::setRequestData(const char* data, std::size_t size) {
    if (!data) {
        _data.clear();
        return;
    }
    _data.assign(data, data + size);
}

const char* httpMethodName(HttpRequest::Type type) {
    switch (type) {
    case HttpRequest::Type::Get: return "GET";
    case HttpRequest::Type::Post: return "POST";
    case HttpRequest::Type::Put: return "PUT";
    case HttpRequest::Type::Delete: return "DELETE";
    }
    return "GET";
}

HttpResponse::HttpResponse(HttpRequest* request) : _request(request) {}

std::string HttpResponse::getResponseHeader(const std::string& name) const {
    for (const std::string& line : _headers) {
        const std::size_t colon = line.find(':');
        // A line without a colon gives npos, which no name length equals, so this one test also
        // keeps both indexes of the loop below in range.
        if (colon != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < colon && same; ++i) {
            same = std::tolower(static_cast<unsigned char>(line[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        }
        if (!same) continue;
        std::size_t start = colon + 1;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        return line.substr(start);
    }
    // An absent header and one with an empty value look the same to the caller.
    return std::string();
}

} // namespace eng
