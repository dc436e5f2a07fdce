#pragma once

namespace vesk {

// A read-only configuration record built from the numbered tables.
class RDDelegate {
public:
    // Reads the record's tables; false when they are missing (the record then
    // answers with its empty defaults).
    virtual bool init() = 0;
    virtual ~RDDelegate() = default;

    RDDelegate() = default;
    // Records hand out pointers into themselves.
    RDDelegate(const RDDelegate&) = delete;
    RDDelegate& operator=(const RDDelegate&) = delete;
};

} // namespace vesk
