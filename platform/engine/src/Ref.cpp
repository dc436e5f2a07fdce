/*
 * Counts references on engine objects and deletes an object when its count reaches zero.
 * Autoreleased objects wait in one shared pool, whose drain makes one release call per entry.
 */
#include "eng/Ref.h"

#include <atomic>
#include <cassert>
#include <vector>

namespace eng {

namespace {
std::atomic<long> g_live{0};
std::vector<Ref*>& pool() {
    static std::vector<Ref*> objects;
    return objects;
}
} // namespace

Ref::Ref() { ++g_live; }

Ref::~Ref() {
    _alive.reset();
    --g_live;
}

void Ref::retain() {
    assert(_referenceCount > 0 && "retain of a destroyed object");
    ++_referenceCount;
}

void Ref::release() {
    assert(_referenceCount > 0 && "double release");
    if (_referenceCount == 0) return;
    if (--_referenceCount == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::add(this);
    return this;
}

long Ref::liveCountForTests() { return g_live.load(); }

std::weak_ptr<void> Ref::aliveToken() const {
    // The destructor drops this owner, so weak pointers handed out earlier expire.
    if (!_alive) _alive = std::make_shared<char>(0);
    return _alive;
}

void AutoreleasePool::add(Ref* object) {
    if (object) pool().push_back(object);
}

void AutoreleasePool::drain() {
    // Destructors may autorelease more objects; keep going until empty.
    while (!pool().empty()) {
        std::vector<Ref*> batch;
        // Swapping first keeps the loop's iterators valid when a destructor adds to the pool.
        batch.swap(pool());
        for (Ref* r : batch) r->release();
    }
}

std::size_t AutoreleasePool::sizeForTests() { return pool().size(); }

} // namespace eng
