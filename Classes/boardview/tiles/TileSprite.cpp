/*
 * Builds the picture of one board element and works through its queue of animation requests. init
 * stores the Property, lets the subclass name its files in initialize, then picks a skeleton,
 * corner pieces or a plain frame. A request enters through addAnimation, waits out its delay,
 * joins the queue and is played at the front by playAnimation; popAnimation ends it, runs its
 * callbacks and starts the next. Pause, lock and the request serial decide whether a step may go
 * on. Leaving the scene completes whatever is still held, so no caller waits for a callback that
 * never comes.
 */
#include "boardview/tiles/TileSprite.h"
#include "boardview/tiles/TileMovers.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

#include "board/model/GamePlayConfig.h"
#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Create.h"
#include "eng/Log.h"
#include "eng/Sprite.h"
#include "eng/SpriteFrame.h"
#include "eng/SpriteFrameCache.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/animation/SpineAnimationData.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"

namespace {

// Shared by the growing and the shrinking action, so that starting one stops the other and leaves
// unrelated actions running.
constexpr int kTouchActionTag = 10;
constexpr int kTouchedLayer = 36;

std::string frameName(int32_t type) {
    char name[48];
    std::snprintf(name, sizeof(name), "bubbles/%d.png", type);
    return name;
}

// The variant is a colour or a level: type 5 with variant 2 gives "bubbles/5/2.png".
std::string frameName(int32_t type, int32_t variant) {
    char name[64];
    std::snprintf(name, sizeof(name), "bubbles/%d/%d.png", type, variant);
    return name;
}

} // namespace

const char* const TileSprite::DEFAULT_SLOT_NAME = "yuansu";
// initSpine enters false for a kind whose stand skeleton could not be made; a kind without an
// entry is still tried.
std::map<TileConst, bool> TileSprite::usingSpine;

namespace {

using PolygonKey = std::array<int, 4>;

std::map<PolygonKey, eng::PolygonInfo>& polygonCache() {
    static std::map<PolygonKey, eng::PolygonInfo> cache;
    return cache;
}

} // namespace

// Clears state shared by all views, including the portal's animation counter. References handed
// out by getBubblesPolygonInfo end here.
void TileSprite::resetForTests() {
    usingSpine.clear();
    TileConveyorPortal::ANIMATION_INDEX = 0;
    polygonCache().clear();
}

size_t TileSprite::polygonCacheSize() { return polygonCache().size(); }

// The rectangle is rounded to whole pixels for the key, so frames with the same rounded rectangle
// share one outline. The reference stays valid as the map grows, because map entries do not move.
// A null frame gives a shared empty outline.
const eng::PolygonInfo& TileSprite::getBubblesPolygonInfo(const eng::SpriteFrame* frame) {
    static const eng::PolygonInfo kNone;
    if (!frame) return kNone;
    const eng::Rect& r = frame->getRectInPixels();
    const PolygonKey key = {int(std::lround(r.origin.x)), int(std::lround(r.origin.y)), int(std::lround(r.size.width)),
                            int(std::lround(r.size.height))};
    auto it = polygonCache().find(key);
    if (it == polygonCache().end()) {
        it = polygonCache().emplace(key, eng::AutoPolygon::generate("bubbles.png", r, 2.0f, 0.05f)).first;
    }
    return it->second;
}

// Skips init(Property), so the view has no tile player and its type stays None; code that uses
// _player has to allow for null.
TileSprite* TileSprite::create() {
    return eng::finishCreate(new TileSprite(), [](TileSprite* t) { return t->eng::Node::init(); });
}

TileSprite::~TileSprite() = default;

// The order matters: the player and initialize read _property, and initAnimation needs the file
// and animation names that initialize fills in.
bool TileSprite::init(const Property& property) {
    if (!eng::Node::init()) return false;
    _property = property;
    setCascadeOpacityEnabled(true);
    setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    setContentSize(eng::Size(kCellSize, kCellSize));
    _player = TilePlayer::create(property.type, property.color, property.params);
    if (_player) _player->attach(this);
    initialize();
    initAnimation();
    return true;
}

bool TileSprite::initTile(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>& params) {
    Property p;
    p.type = kind;
    p.color = color;
    p.params = params;
    return init(p);
}

// Copies the place, the draw order, the skeleton time and the tile views in the default slot.
// Queued requests, pause and locks stay with the original. The given Property may differ from this
// view's own; null comes back when the factory makes no view for it.
TileSprite* TileSprite::clone(const Property& property) const {
    TileSprite* copy = create(property);
    if (!copy) return nullptr;
    copy->setPosition(getPosition());
    copy->setLocalZOrder(getLocalZOrder());
    copy->setTime(getTime());
    if (_spine.node) {
        for (eng::Node* child : getSlotChildren(DEFAULT_SLOT_NAME)) {
            auto* tile = dynamic_cast<TileSprite*>(child);
            if (!tile) continue;
            if (TileSprite* c = tile->clone()) copy->addSlotChild(DEFAULT_SLOT_NAME, c);
        }
    }
    return copy;
}

TileSprite* TileSprite::clone(bool bonus) const {
    Property p = _property;
    p.bonus = bonus;
    return clone(p);
}

// ---- the look ----

void TileSprite::initAnimation() {
    // Tries the skeleton first, then the seamless sheet, then a plain frame. The particle and the
    // label are added whichever was found, and the stand animation starts only when there is
    // something to show.
    if (_property.type == None) return;
    eng::Node* picture = nullptr;
    if (initSpine()) {
        updateSkin();
        addChild(_spine.node);
        picture = _spine.node;
    } else if (loadSeamlessSheet()) {
        // Drawn from corner pieces; alone until its neighbours are known.
        seamlessWithLogic(IntCoord::NPOS, nullptr);
    } else if (initSprite()) {
        addChild(_sprite);
        // The picture is scaled to the cell's width: a frame 140 wide gets 70 / 140 = 0.5. A width
        // of 1 or less keeps scale 1, which also avoids dividing by zero. Without fitting, the
        // view takes the frame's size instead.
        if (_fitToCell) {
            const float width = _sprite->getContentSize().width;
            _sprite->setScale(width > 1.f ? kCellSize / width : 1.f);
        } else {
            setContentSize(_sprite->getContentSize());
        }
        picture = _sprite;
    }
    // Centred only now, because the branch above may have changed the content size.
    if (picture) picture->setPosition(getContentSize().width / 2.f, getContentSize().height / 2.f);
    initParticle();
    initLabel();
    if (_sprite || _spine.node || _particleNode) standAnimation();
    layout();
}

// A bonus view tries its bonus skeleton first. If that fails, the bonus flag is dropped and the
// view goes on as an ordinary one with the stand skeleton.
bool TileSprite::initSpine() {
    if (_spine.files.empty()) return false;
    qk::Spine* node = nullptr;
    if (_property.bonus) {
        node = createSpine(State::Bonus);
        if (!node) _property.bonus = false;
    }
    if (!node) {
        const auto known = usingSpine.find(_property.type);
        if (known == usingSpine.end() || known->second) {
            node = createSpine(State::Stand);
            // Remembered per kind, so later views of it go straight to the picture instead of
            // trying the file again. A failed bonus skeleton is not recorded here.
            if (!node) usingSpine[_property.type] = false;
        }
    }
    if (!node) return false;
    if (!_spine.skin.empty()) node->setSkin(_spine.skin);
    if (_spine.aliasTexture) node->setAliasTexParameters();
    _spine.node = node;
    return true;
}

qk::Spine* TileSprite::createSpine(int32_t state) const {
    const auto file = _spine.files.find(state);
    if (file == _spine.files.end() || file->second.empty()) return nullptr;
    return qk::Spine::create(file->second);
}

// Asks the loaded data, not this view's node, so it can be true for a view drawn without a
// skeleton. A state with a file but no animation name counts as present.
bool TileSprite::hasSpine(int32_t state) const {
    const auto file = _spine.files.find(state);
    if (file == _spine.files.end()) return false;
    const std::shared_ptr<qk::SpineAnimationData> data =
        qk::EditorDataManager::getInstance()->getSpineAnimationDataBy(file->second);
    if (!data) return false;
    const auto name = _spine.names.find(state);
    return name == _spine.names.end() || data->hasAnimation(name->second);
}

// Rebuilds the look only when the bonus file differs from the stand file; with the same file the
// skeleton stays. The flag is cleared first, so initAnimation then goes for the stand skeleton.
void TileSprite::popBonusAnimation() {
    _property.bonus = false;
    const auto bonus = _spine.files.find(State::Bonus);
    const auto stand = _spine.files.find(State::Stand);
    const bool differs = bonus != _spine.files.end() && (stand == _spine.files.end() || bonus->second != stand->second);
    if (!differs) return;
    if (_spine.node) {
        _spine.node->removeFromParent();
        _spine.node = nullptr;
    }
    initAnimation();
}

bool TileSprite::initSprite() {
    _sprite = createSprite();
    return _sprite != nullptr;
}

// A colour takes precedence over a level, and the plain frame is the fallback for both. Type 5
// with colour 2 tries "bubbles/5/2.png", then "bubbles/5.png"; its level is not looked at.
eng::Sprite* TileSprite::createSprite(eng::Sprite* existing) const {
    eng::SpriteFrameCache* cache = eng::SpriteFrameCache::instance();
    eng::SpriteFrame* frame = nullptr;
    if (_property.color != AnimalColorNone) {
        frame = cache->getSpriteFrameByName(frameName(_property.type, _property.color));
    } else if (_property.level != -1) {
        frame = cache->getSpriteFrameByName(frameName(_property.type, _property.level));
    }
    if (!frame) frame = cache->getSpriteFrameByName(frameName(_property.type));
    if (!frame) return nullptr;
    if (existing) {
        existing->setSpriteFrame(frame);
        return existing;
    }
    return eng::Sprite::createWithSpriteFrame(frame);
}

bool TileSprite::initParticle() {
    const auto name = _particleNames.find(State::Stand);
    if (name == _particleNames.end()) return false;
    _particleNode = addParticleEffect(name->second, this, -1);
    return _particleNode != nullptr;
}

void TileSprite::setFlipX(bool flip) {
    if (_spine.node) _spine.node->setSkeletonFlipX(flip);
}

void TileSprite::setFlipY(bool flip) {
    if (_spine.node) _spine.node->setSkeletonFlipY(flip);
}

TileSprite* TileSprite::addTo(eng::Node* parent) {
    if (parent) parent->addChild(this);
    return this;
}

TileSprite* TileSprite::addTo(eng::Node* parent, int z) {
    if (parent) parent->addChild(this, z);
    return this;
}

TileSprite* TileSprite::addTo(eng::Node* parent, int z, int tag) {
    if (parent) parent->addChild(this, z, tag);
    return this;
}

TileSprite* TileSprite::addTo(eng::Node* parent, int z, const std::string& name) {
    if (parent) parent->addChild(this, z, name);
    return this;
}

// Calls the virtual overload when the delay is over, so a subclass's version runs. The logic is
// held as a bare pointer and must still exist by then.
void TileSprite::refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord, float delay) {
    scheduleOnce([this, logic, coord] { refreshWithLogic(logic, coord); }, delay);
}

// The place before the move is kept for getPreviousPosition; it goes back one step only.
void TileSprite::setPosition(const eng::Vec2& position) {
    _previousPosition = getPosition();
    eng::Node::setPosition(position);
}

void TileSprite::setPositionX(float x) {
    _previousPosition = getPosition();
    eng::Node::setPositionX(x);
}

void TileSprite::setPositionY(float y) {
    _previousPosition = getPosition();
    eng::Node::setPositionY(y);
}

void TileSprite::showTouchEffect() {
    stopActionByTag(kTouchActionTag);
    eng::Action* grow = eng::ScaleTo::create(0.15f, 1.2f);
    grow->setTag(kTouchActionTag);
    runAction(grow);
    setLocalZOrder(kTouchedLayer);
}

// The draw order falls back at once, even while the view is still shrinking.
void TileSprite::hideTouchEffect(bool immediate) {
    stopActionByTag(kTouchActionTag);
    setLocalZOrder(TileZOrderItem + _zOrderOffset);
    if (immediate) {
        setScale(1.f);
        return;
    }
    eng::Action* shrink = eng::ScaleTo::create(0.15f, 1.f);
    shrink->setTag(kTouchActionTag);
    runAction(shrink);
}

void TileSprite::enterAnimation(float delay, float duration, const Callback& callback) {
    runAction(eng::Sequence::create(eng::DelayTime::create(delay), eng::FadeIn::create(duration),
                                    eng::CallFunc::create([callback] {
                                        if (callback) callback();
                                    })));
}

// Shrinks and fades for 0.2 s, then restores scale and opacity before playAnimation, so the
// animation is not drawn small and pale. Branch 1 leaves out the tint.
void TileSprite::playDestroyAnimation() {
    eng::FiniteTimeAction* shrink = nullptr;
    if (GamePlayConfig::BRANCH == 1) {
        shrink = eng::Spawn::create(eng::ScaleTo::create(0.2f, 0.3f), eng::FadeTo::create(0.2f, 168));
    } else {
        shrink = eng::Spawn::create(eng::ScaleTo::create(0.2f, 0.3f), eng::FadeTo::create(0.2f, 168),
                                    eng::TintTo::create(0.2f, 0, 170, 229));
    }
    runAction(eng::Sequence::create(shrink, eng::CallFunc::create([this] {
                                        setScale(1.f);
                                        setOpacity(255);
                                        playAnimation();
                                    })));
    char name[48];
    std::snprintf(name, sizeof(name), "ye_dead_%d", _property.color);
    // The burst is put on the parent, so it does not shrink or fade with this view.
    if (getParent()) addAnyParticleEffect({name, "elements_dead_effect_2"}, getParent(), 19);
}

// The pointer leads into _spine.names and is valid only while that entry stays unchanged.
const std::string* TileSprite::spineAnimation(int32_t state) const {
    const auto name = _spine.names.find(state);
    if (!_spine.node || name == _spine.names.end() || !_spine.node->findAnimation(name->second)) return nullptr;
    return &name->second;
}

// Waits its turn only when requests are pending and the skeleton has the animation. Otherwise run
// is called at once, even if another request is playing.
void TileSprite::queueOrRun(int32_t state, const Callback& run) {
    if (spineAnimation(state) && !_animations.empty()) {
        addAnimation(state, Animation().setCallback(run));
        return;
    }
    run();
}

void TileSprite::falling() {
    queueOrRun(State::Falling, [this] { fallingAnimation(); });
}

void TileSprite::fallingAnimation() {
    if (const std::string* name = spineAnimation(State::Falling)) {
        _spine.node->setAnimation(0, *name, true);
        return;
    }
    standAnimation();
}

void TileSprite::rebound() {
    queueOrRun(State::Rebound, [this] { reboundAnimation(); });
}

void TileSprite::reboundAnimation() {
    if (const std::string* name = spineAnimation(State::Rebound)) {
        _spine.node->setAnimation(0, *name, false);
        qk::Spine* node = _spine.node;
        // The node is captured, so the listener is cleared on the skeleton it was set on even if
        // standAnimation changes _spine.node.
        node->setCompleteListener([this, node](skel::TrackEntry*) {
            standAnimation();
            node->setCompleteListener(nullptr);
        });
        return;
    }
    standAnimation();
    // The three moves add up to zero (-4 + 6 - 2), so the view ends where it began, after 0.175 s
    // in all.
    runAction(eng::Sequence::create(
        eng::DelayTime::create(0.02f),
        eng::createEase(eng::EaseKind::SineOut, eng::MoveBy::create(0.05f, eng::Vec2(0.f, -4.f))),
        eng::createEase(eng::EaseKind::SineInOut, eng::MoveBy::create(0.08f, eng::Vec2(0.f, 6.f))),
        eng::createEase(eng::EaseKind::SineIn, eng::MoveBy::create(0.025f, eng::Vec2(0.f, -2.f)))));
}

void TileSprite::shine(int n) {
    if (_animations.empty()) shineAnimation(n);
}

// ---- the skeleton ----

float TileSprite::getTime() const { return _spine.node ? _spine.node->getTime() : 0.f; }

void TileSprite::setTime(float t) {
    if (_spine.node) _spine.node->setTime(t);
}

qk::SkeletonAnimation* TileSprite::getSkeletonAnimation() const {
    return _spine.node ? _spine.node->getSkeletonAnimation() : nullptr;
}

// False without a skeleton or a node; nothing is attached then, and the node remains the caller's
// concern.
bool TileSprite::addSlotChild(const std::string& slot, eng::Node* node) {
    return _spine.node && node && _spine.node->addSlotChild(slot, node);
}

eng::Node* TileSprite::getSlotChild(const std::string& slot) const {
    return _spine.node ? _spine.node->getSlotChild(slot) : nullptr;
}

void TileSprite::removeSlotChild(const std::string& slot, bool cleanup) {
    if (_spine.node) _spine.node->removeSlotChild(slot, cleanup);
}

void TileSprite::removeAllSlotChildren(const std::string& slot, bool cleanup) {
    if (_spine.node) _spine.node->removeSlotAllChildren(slot, cleanup);
}

std::vector<eng::Node*> TileSprite::getSlotChildren(const std::string& slot) const {
    return _spine.node ? _spine.node->getSlotChildren(slot) : std::vector<eng::Node*>();
}

// ---- the request queue ----

std::string TileSprite::nextKey(const char* prefix) {
    // The address and a rising counter keep keys apart even when several views schedule on the
    // same node.
    char key[80];
    std::snprintf(key, sizeof(key), "%s_%p_%llu", prefix, static_cast<void*>(this),
                  static_cast<unsigned long long>(++_keys));
    return key;
}

void TileSprite::scheduleOnce(const Callback& callback, float delay, eng::Node* node) {
    eng::Node* target = node ? node : this;
    target->scheduleOnce(
        [callback](float) {
            if (callback) callback();
        },
        delay, nextKey("once"));
}

// Entry point of the queue. A request is completed at once, parked until its delay is over, merged
// into the queue, or appended and perhaps started.
void TileSprite::addAnimation(int32_t state, Animation request) {
    // A view leaving the scene plays nothing more, so only the callbacks run.
    if (_leaving) {
        request.state = state;
        request.runCallback();
        return;
    }
    if (request.getDelay() > 0.f) {
        const float delay = request.getDelay();
        // Cleared so that the second pass through addAnimation does not wait again. The request is
        // parked in _delayed, not in the scheduled function, so completeAllAnimations can still
        // find it.
        request.setDelay(0.f);
        const std::string key = nextKey("delay");
        _delayed.emplace(key, std::make_pair(state, std::move(request)));
        eng::Node::scheduleOnce(
            [this, key](float) {
                const auto it = _delayed.find(key);
                if (it == _delayed.end()) return;
                std::pair<int32_t, Animation> entry = std::move(it->second);
                // Erased before the request is added again, because popAnimation removes a
                // finished view only when _delayed is empty.
                _delayed.erase(it);
                eng::RefPtr<TileSprite> keep(this);
                addAnimation(entry.first, std::move(entry.second));
            },
            delay, key);
        return;
    }
    request.state = state;
    // A merged request is dropped here, so an override that returns true has to take over its
    // callbacks.
    if (!_animations.empty() && mergeAnimation(request)) return;
    _animations.push_back(std::move(request));
    // Only the first request starts itself; later ones are started by popAnimation when the one
    // before them ends.
    if (!_paused && _lockCount == 0 && _animations.size() == 1) playAnimation();
}

// Ends the front request, or leaves it in place with false while it has rounds to go. Example with
// A and B queued: A is taken off, its callbacks run, then B plays.
bool TileSprite::popAnimation() {
    if (_animations.empty()) {
        eng::log("%s: animations empty", _className.c_str());
        return true;
    }
    Animation& front = _animations.front();
    if (front.getTimes() != 0) {
        onAnimationBegan(front);
        return false;
    }
    // A subclass can refuse the end by returning false; the request then stays at the front.
    if (!onAnimationEnded(front)) return true;
    eng::RefPtr<TileSprite> keep(this);
    // Taken off before its callbacks run, so that they see a queue without it. The reference above
    // keeps the view alive if a callback removes it.
    Animation done = takeFront();
    _lastState = done.state;
    if (!_animations.empty()) {
        _lastState = 0;
        done.runCallback();
        // Tested after the callbacks, since they may lock, pause or empty the queue. While locked,
        // the next request waits for unlockAnimation.
        if (_lockCount > 0) {
            _lastState = State::Locked;
        } else if (!_animations.empty() && !_paused) {
            playAnimation();
        }
        return true;
    }
    // Keeps the ended request's completion listener from firing during the stand animation.
    if (_spine.node) _spine.node->setCompleteListener(nullptr);
    // _lastState still holds the ended state here, so a standAnimation override can see what it
    // follows; it is reset before the callbacks run.
    if (done.getReset()) standAnimation();
    _lastState = 0;
    done.runCallback();
    if (done.getCleanup()) {
        // A callback may have queued more for this view; it stays for them.
        if (_animations.empty() && _delayed.empty()) removeTile();
    } else if (_lockCount > 0) {
        _lastState = State::Locked;
    }
    return true;
}

// The queue must not be empty.
TileSprite::Animation TileSprite::takeFront() {
    // A continuation made for the front request does nothing from now on.
    ++_requestSerial;
    Animation front = std::move(_animations.front());
    _animations.pop_front();
    return front;
}

// The base has nothing of its own to show: a broken request goes to the tile player, and any other
// ends after the short run-down pause. Subclasses override this to play their skeleton.
void TileSprite::playAnimation() {
    Animation* front = beginRequest();
    if (!front || playWithPlayer(*front)) return;
    continueAfter(kRunDownSeconds);
}

bool TileSprite::playWithPlayer(Animation& front) {
    if (front.state != State::Broken || !_player) return false;
    Animation request = front;
    // The player gets a copy without callbacks or cleanup, because the original stays at the front
    // and popAnimation runs those once. When the player is done, playAnimation is called again to
    // move the queue on; if paused, resumeAnimation does that later.
    request.clearCallbacks().setCleanup(false).setCallback([this] {
        eng::RefPtr<TileSprite> keep(this);
        if (!_paused) playAnimation();
    });
    _player->broken(request);
    return true;
}

void TileSprite::pauseAnimation() {
    if (_paused) return;
    _paused = true;
    onAnimationPause();
}

void TileSprite::resumeAnimation() {
    if (!_paused) return;
    _paused = false;
    onAnimationResume();
    // The flag is tested again because onAnimationResume may have paused the view once more.
    if (!_paused && !_animations.empty()) playAnimation();
}

// Locks are counted: after two locks only the second unlock plays. Surplus unlocks are ignored.
void TileSprite::unlockAnimation() {
    if (_lockCount <= 0) return;
    if (--_lockCount == 0 && !_paused) playAnimation();
}

void TileSprite::delayPlayAnimation(const Callback& callback, float delay) {
    scheduleOnce(
        [this, callback] {
            eng::RefPtr<TileSprite> keep(this);
            if (callback) callback();
            playAnimation();
        },
        delay);
}

// The captured reference keeps the view alive until the posted call has run.
void TileSprite::performPlayAnimation() {
    eng::RefPtr<TileSprite> keep(this);
    qk::Tools::pushFunctionToVelaThread([keep] { keep->playAnimation(); });
}

// Runs the callbacks of every held request without playing anything, returning to the stand look
// or removing the view. Queued requests come first, then the delayed ones in the order of their
// keys, not of the time they had left.
void TileSprite::completeAllAnimations() {
    eng::RefPtr<TileSprite> keep(this);
    // The player is stopped and the serial raised before any callback, so that neither the
    // explosion nor an older continuation moves the queue on afterwards.
    if (_player) _player->abandon();
    ++_requestSerial;
    std::deque<Animation> held;
    // Both containers are emptied into locals first, so a callback that adds a request does not
    // change what is being walked through.
    held.swap(_animations);
    std::map<std::string, std::pair<int32_t, Animation>> delayed;
    delayed.swap(_delayed);
    for (auto& [key, entry] : delayed) {
        unschedule(key);
        entry.second.state = entry.first;
        held.push_back(std::move(entry.second));
    }
    for (Animation& request : held) {
        _lastState = request.state;
        request.runCallback();
    }
    _lastState = 0;
}

void TileSprite::onLogicUpdate(float dt) {
    eng::RefPtr<TileSprite> keep(this);
    if (isLogicUpdating()) _player->onLogicUpdate(dt);
}

void TileSprite::onLogicUpdate(Animation& front, float dt) {
    (void)front;
    (void)dt;
}

void TileSprite::update(float dt) {
    eng::RefPtr<TileSprite> keep(this);
    if (isLogicUpdating()) _player->onLogicUpdate(dt);
    // The queue is tested after the player's step, which may have ended the last request. Only the
    // front request gets the frame.
    if (!_animations.empty()) onLogicUpdate(_animations.front(), dt);
}

void TileSprite::setTicking(bool on) {
    if (on) {
        scheduleUpdate();
    } else {
        unscheduleUpdate();
    }
}

void TileSprite::cleanup() {
    // Set before completing, so requests that callbacks add now are completed at once and not
    // queued on a view that is going away.
    _leaving = true;
    completeAllAnimations();
    eng::Node::cleanup();
}

void TileSprite::onEnter() {
    eng::Node::onEnter();
    // A view put back into a scene takes requests normally again.
    _leaving = false;
}

void TileSprite::removeTile() {
    if (!getParent()) return;
    // Leaving the parent may be the last reference; keep this alive until the
    // frame is over, since a scheduler call may still be on the stack.
    retain();
    autorelease();
    removeFromParent();
}
