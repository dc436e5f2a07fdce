/*
 * Sits between the platform's window and the scene: it fits the frame size to a design resolution
 * and turns raw touches and keys into events. Platform points are converted to scene space with
 * the current scale, matched by platform id to the Touch objects held in _touches, and sent as one
 * event per batch through the Director's dispatcher. The touch map outlives single calls: a began
 * adds an entry, moves update it, and an end or cancel removes it once its dispatch is over. Scale
 * and design size are derived values, recomputed when the frame size or policy changes.
 */
#include "eng/RenderView.h"

#include <algorithm>
#include <new>
#include <vector>

#include "eng/Director.h"
#include "eng/EventDispatcher.h"
#include "eng/Log.h"
#include "eng/Platform.h"
#include "eng/Touch.h"

namespace eng {

namespace {

// One value shared by every view. As a function-local static it is built on first use, so
// attributes can be set before a view exists.
SurfaceAttributes& surfaceAttributes() {
    static SurfaceAttributes attributes;
    return attributes;
}

bool validSize(const Size& size) { return size.width > 0 && size.height > 0; }

// Without a dispatcher the event is dropped, but the callers' touch bookkeeping still goes on.
void dispatch(Event& event) {
    if (EventDispatcher* dispatcher = Director::instance()->getEventDispatcher()) dispatcher->dispatchEvent(&event);
}

} // namespace

// The view comes back autoreleased, so a caller that wants to keep it must retain it. Null means
// the allocation failed.
RenderView* RenderView::create(const std::string& name) {
    RenderView* view = new (std::nothrow) RenderView();
    if (!view) return nullptr;
    view->_name = name;
    view->setFrameSizeForTests(Platform::getFrameSize());
    view->autorelease();
    return view;
}

RenderView::~RenderView() {
    for (auto& entry : _touches) entry.second->release();
    _touches.clear();
}

void RenderView::setFrameSizeForTests(const Size& size) {
    if (!validSize(size)) {
        logAt(LogLevel::Warning, kLogTag, "RenderView: frame size %gx%g ignored", size.width, size.height);
        return;
    }
    _frameSize = size;
    // Fitting starts again from the size that was asked for, not from _designSize, which the
    // policy has already altered for the old frame.
    if (validSize(_requestedDesignSize)) {
        setDesignResolution(_requestedDesignSize.width, _requestedDesignSize.height, _policy);
    } else {
        _designSize = _frameSize;
        _scaleX = _scaleY = 1;
    }
}

void RenderView::setDesignResolution(float width, float height, FitPolicy policy) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
    if (!(width > 0) || !(height > 0)) {
        logAt(LogLevel::Warning, kLogTag, "RenderView: design resolution %gx%g ignored", width, height);
        return;
    }
    _requestedDesignSize = Size(width, height);
    _policy = policy;
    float scale = 1;
    switch (policy) {
    // The fixed side keeps its requested length and the other follows the frame's shape: a
    // 1920x1080 frame with width 960 gives scale 2 and a 960x540 design size, whatever height was
    // asked for.
    case FitPolicy::FixedWidth:
        scale = _frameSize.width / width;
        _designSize = Size(width, _frameSize.height / scale);
        break;
    case FitPolicy::FixedHeight:
        scale = _frameSize.height / height;
        _designSize = Size(_frameSize.width / scale, height);
        break;
    // Scale stays 1 and the requested size has no effect on the result, though it is remembered
    // for the next frame size change.
    case FitPolicy::None:
        _designSize = _frameSize;
        break;
    }
    _scaleX = _scaleY = scale;
}

void RenderView::setSurfaceAttributes(const SurfaceAttributes& attributes) { surfaceAttributes() = attributes; }

SurfaceAttributes RenderView::getSurfaceAttributes() { return surfaceAttributes(); }

void RenderView::resetForTests() { surfaceAttributes() = SurfaceAttributes(); }

// View y runs down and scene y runs up, so y is flipped in frame pixels before scaling. With frame
// height 1080 and scale 2, view (100, 80) becomes scene (50, 500).
Vec2 RenderView::viewToScene(const Vec2& viewPoint) const {
    return Vec2(viewPoint.x / _scaleX, (_frameSize.height - viewPoint.y) / _scaleY);
}

// Exact inverse of viewToScene, so here the scaling comes before the flip: (50, 500) goes back to
// (100, 80).
Vec2 RenderView::sceneToView(const Vec2& scenePoint) const {
    return Vec2(scenePoint.x * _scaleX, _frameSize.height - scenePoint.y * _scaleY);
}

// Touch ids are small slots reused as fingers lift: with 0 and 2 down the next touch gets 1.
// Returns -1 when all slots are taken.
int RenderView::lowestFreeTouchId() const {
    bool used[Touch::kMaxTouches] = {};
    for (const auto& entry : _touches) {
        const int id = entry.second->getId();
        if (id >= 0 && id < Touch::kMaxTouches) used[id] = true;
    }
    for (int id = 0; id < Touch::kMaxTouches; ++id) {
        if (!used[id]) return id;
    }
    return -1;
}

void RenderView::handleTouchesBegin(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouches(TouchPhase::Began, count, ids, xs, ys);
}

void RenderView::handleTouchesMove(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouches(TouchPhase::Moved, count, ids, xs, ys);
}

void RenderView::handleTouchesEnd(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouches(TouchPhase::Ended, count, ids, xs, ys);
}

void RenderView::handleTouchesCancel(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouches(TouchPhase::Cancelled, count, ids, xs, ys);
}

void RenderView::injectTouch(TouchPhase phase, intptr_t id, const Vec2& scenePoint) {
    // The scene point is kept as given, not taken back through the view.
    const Vec2 view = sceneToView(scenePoint);
    handleTouchPoints(phase, 1, &id, &view, &scenePoint);
}

void RenderView::handleTouches(TouchPhase phase, int count, const intptr_t ids[], const float xs[], const float ys[]) {
    // Checked before the reserve calls, where a negative count would turn into a huge unsigned
    // size.
    if (count <= 0) return;
    if (!ids || !xs || !ys) {
        logAt(LogLevel::Warning, kLogTag, "RenderView: touches without ids or points ignored");
        return;
    }
    std::vector<Vec2> views, scenes;
    views.reserve(count);
    scenes.reserve(count);
    for (int i = 0; i < count; ++i) {
        views.emplace_back(xs[i], ys[i]);
        scenes.push_back(viewToScene(views.back()));
    }
    handleTouchPoints(phase, count, ids, views.data(), scenes.data());
}

// Points that do not fit the current state are skipped one by one; the rest of the batch still
// goes out in a single event.
void RenderView::handleTouchPoints(TouchPhase phase, int count, const intptr_t ids[], const Vec2 views[],
                                   const Vec2 scenes[]) {
    // Held until the dispatch is over, even if nested input ends them meanwhile.
    std::vector<RefPtr<Touch>> touches;
    for (int i = 0; i < count; ++i) {
        const intptr_t platformId = ids[i];
        const Vec2& view = views[i];
        const Vec2& scene = scenes[i];
        auto found = _touches.find(platformId);
        if (phase == TouchPhase::Began) {
            if (found != _touches.end()) {
                logAt(LogLevel::Warning, kLogTag, "RenderView: touch %ld is already down; began ignored",
                      static_cast<long>(platformId));
                continue;
            }
            const int id = lowestFreeTouchId();
            if (id < 0) {
                logAt(LogLevel::Warning, kLogTag, "RenderView: more than %d touches down; touch %ld ignored",
                      Touch::kMaxTouches, static_cast<long>(platformId));
                continue;
            }
            Touch* touch = Touch::create(id, view, scene);
            if (!touch) continue;
            // This reference belongs to _touches and is given back when the entry is erased or the
            // view destroyed. The RefPtr below holds a separate one for the dispatch.
            touch->retain();
            _touches.emplace(platformId, touch);
            touches.emplace_back(touch);
        } else {
            if (found == _touches.end()) {
                logAt(LogLevel::Warning, kLogTag, "RenderView: touch %ld is not down; ignored",
                      static_cast<long>(platformId));
                continue;
            }
            Touch* touch = found->second;
            // A platform id repeated within one batch counts once, and its first position wins.
            if (std::any_of(touches.begin(), touches.end(), [touch](const RefPtr<Touch>& t) { return t.get() == touch; })) {
                continue;
            }
            touch->moveTo(view, scene);
            touches.emplace_back(touch);
        }
    }
    if (touches.empty()) return;
    std::vector<Touch*> raw;
    raw.reserve(touches.size());
    for (const auto& t : touches) raw.push_back(t.get());
    EventTouch event(phase, raw);
    dispatch(event);
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        // The id stays taken through the dispatch, so nested input cannot reuse it.
        for (const auto& t : touches) {
            // Matched by object, not by platform id: a nested end may have removed the entry
            // already, and a nested began may have put a new Touch under the same id, which must
            // survive.
            for (auto it = _touches.begin(); it != _touches.end(); ++it) {
                if (it->second == t.get()) {
                    it->second->release();
                    _touches.erase(it);
                    break;
                }
            }
        }
    }
}

// Positions are copied out first because handleTouchPoints erases from _touches. Each touch is
// cancelled where it was last seen.
void RenderView::cancelAllTouches() {
    if (_touches.empty()) return;
    std::vector<std::pair<int, intptr_t>> down;
    for (const auto& entry : _touches) down.emplace_back(entry.second->getId(), entry.first);
    // Pairs compare by touch id first, so the event lists touches in ascending id whatever order
    // the map has.
    std::sort(down.begin(), down.end());
    std::vector<intptr_t> ids;
    std::vector<Vec2> views, scenes;
    for (const auto& d : down) {
        const Touch* touch = _touches[d.second];
        ids.push_back(d.second);
        views.push_back(touch->getLocationInView());
        scenes.push_back(touch->getLocation());
    }
    handleTouchPoints(TouchPhase::Cancelled, static_cast<int>(ids.size()), ids.data(), views.data(), scenes.data());
}

void RenderView::handleKey(KeyCode code, bool pressed) {
    EventKeyboard event(code, pressed);
    dispatch(event);
}

} // namespace eng
