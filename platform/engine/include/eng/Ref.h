#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace eng {

// Intrusive reference counting. The count starts at 1; create() hands the
// object to the release pool, which drops that first reference at frame end.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    void release();
    Ref* autorelease();
    unsigned referenceCount() const { return _referenceCount; }

    static long liveCountForTests();

    // Token that expires when this object is destroyed; WeakRef holds one.
    std::weak_ptr<void> aliveToken() const;

protected:
    Ref();
    virtual ~Ref();

private:
    unsigned _referenceCount = 1;
    mutable std::shared_ptr<void> _alive;
};

class AutoreleasePool {
public:
    static void add(Ref* object);
    // Releases every pooled object once; objects pooled meanwhile are drained too.
    static void drain();
    static std::size_t sizeForTests();
};

// Owning pointer: retains on copy-in, releases on reset or destruction.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    RefPtr(T* p) : _p(p) { if (_p) _p->retain(); }
    RefPtr(const RefPtr& o) : RefPtr(o._p) {}
    RefPtr(RefPtr&& o) noexcept : _p(o._p) { o._p = nullptr; }
    template <class U>
    RefPtr(const RefPtr<U>& o) : RefPtr(o.get()) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(const RefPtr& o) { RefPtr(o).swap(*this); return *this; }
    RefPtr& operator=(RefPtr&& o) noexcept { RefPtr(std::move(o)).swap(*this); return *this; }
    RefPtr& operator=(T* p) { RefPtr(p).swap(*this); return *this; }

    void reset() {
        T* p = _p;
        _p = nullptr;
        if (p) p->release();
    }
    void swap(RefPtr& o) noexcept { std::swap(_p, o._p); }

    T* get() const { return _p; }
    T* operator->() const { return _p; }
    T& operator*() const { return *_p; }
    explicit operator bool() const { return _p != nullptr; }
    bool operator==(const RefPtr& o) const { return _p == o._p; }
    bool operator!=(const RefPtr& o) const { return _p != o._p; }

private:
    T* _p = nullptr;
};

// Non-owning handle: get() is null once the object is destroyed.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* p) : _p(p) { if (p) _token = p->aliveToken(); }

    T* get() const { return _token.expired() ? nullptr : _p; }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }

private:
    T* _p = nullptr;
    std::weak_ptr<void> _token;
};

} // namespace eng
