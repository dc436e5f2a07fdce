#pragma once

#include <new>
#include <utility>

#include "eng/Create.h"

namespace qk {

// Gives T a static create: constructs T with the arguments, runs the node's
// init, hands it to the release pool; null when allocation or init fails.
template <class T, class Base>
class CreateSimpleT : public Base {
public:
    using Base::Base;

    template <class... Args>
    static T* create(Args&&... args) {
        return eng::finishCreate(new (std::nothrow) T(std::forward<Args>(args)...),
                                 [](T* object) { return object->init(); });
    }
};

// The same; used by classes that build themselves from the layout in their constructor.
template <class T, class Base>
class CreateT : public CreateSimpleT<T, Base> {
public:
    using CreateSimpleT<T, Base>::CreateSimpleT;
};

} // namespace qk
