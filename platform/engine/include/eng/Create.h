#pragma once

namespace eng {

// The tail of every static create: runs init on a freshly allocated object,
// releases it when init fails, otherwise hands it to the release pool.
template <class T, class Init>
T* finishCreate(T* object, Init init) {
    if (!object) return nullptr;
    if (!init(object)) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

} // namespace eng
