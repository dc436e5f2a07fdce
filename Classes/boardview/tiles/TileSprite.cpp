#include "boardview/tiles/TileSprite.h"

#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "boardview/tiles/TileBird.h"
#include "boardview/tiles/TileButterfly.h"
#include "boardview/tiles/TileMissile.h"
#include "eng/Create.h"

namespace {

// What an undrawn request lasts; the burst comes halfway.
constexpr float kPlainSeconds = 0.3f;

} // namespace

TileSprite::Animation& TileSprite::Animation::setLogic(GameBoardLogic* logic) {
    _logic = logic;
    return *this;
}

TileSprite::Animation& TileSprite::Animation::setCoord(const std::vector<IntCoord>& coords) {
    _coords = coords;
    return *this;
}

TileSprite::Animation& TileSprite::Animation::setType(int32_t type) {
    _type = type;
    return *this;
}

TileSprite::Animation& TileSprite::Animation::setTimes(int32_t times) {
    _times = times;
    return *this;
}

TileSprite::Animation& TileSprite::Animation::setAction(GameBoardActionDataSet* action) {
    _action = action;
    _hasAction = action != nullptr;
    _actionLife = action ? action->lifetime() : std::weak_ptr<const void>();
    return *this;
}

TileSprite::Animation& TileSprite::Animation::setCleanup(bool cleanup) {
    _cleanup = cleanup;
    return *this;
}

TileSprite::Animation& TileSprite::Animation::setCallback(const std::function<void()>& callback) {
    _callback = callback;
    return *this;
}

GameBoardActionDataSet* TileSprite::Animation::getAction() const {
    return _hasAction && !_actionLife.expired() ? _action : nullptr;
}

void TileSprite::Animation::runCallback() {
    std::function<void()> f = std::move(_callback);
    _callback = nullptr;
    if (f) f();
}

TileSprite* TileSprite::create(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>& ints) {
    switch (kind) {
    case Missile:
    case MissileColumn: return TileMissile::create(kind, color);
    case Bird: return TileBird::create(color);
    case Butterfly: return TileButterfly::create(color);
    default: break;
    }
    return eng::finishCreate(new TileSprite(), [&](TileSprite* t) { return t->initTile(kind, color, ints); });
}

bool TileSprite::initTile(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>&) {
    _kind = kind;
    _color = color;
    return true;
}

void TileSprite::broken(const Animation& request) {
    _request = request;
    _request.state = kStateBroken;
    _request.stage = 0;
    _playing = true;
    _elapsed = 0.f;
    _burst = false;
    onAnimationBegan(_request);
    if (_playing) startLogicUpdate();
}

void TileSprite::recover(const Animation& request) {
    Animation done = request;
    done.runCallback();
}

void TileSprite::update(float dt) {
    if (_stepping) onLogicUpdate(dt);
}

void TileSprite::onLogicUpdate(float dt) {
    // Undrawn: the burst halfway, the end after a fixed time.
    _elapsed += dt;
    GameBoardActionDataSet* action = _request.getAction();
    if (!_burst && _elapsed >= kPlainSeconds / 2.f) {
        _burst = true;
        if (action) action->phase = GameBoardActionDataSet::PHASE_STEP;
    }
    if (_elapsed >= kPlainSeconds) {
        if (action) action->phase = GameBoardActionDataSet::PHASE_OVER;
        endAnimation();
    }
}

void TileSprite::startLogicUpdate() {
    _stepping = true;
    scheduleUpdate();
}

void TileSprite::stopLogicUpdate() {
    _stepping = false;
    unscheduleUpdate();
}

void TileSprite::endAnimation() {
    if (!_playing || !onAnimationEnded(_request)) return;
    _playing = false;
    stopLogicUpdate();
    Animation done = std::move(_request);
    _request = Animation();
    done.runCallback();
    if (done.getCleanup() && getParent()) {
        // Leaving the parent may be the last reference; keep this alive until
        // the frame is over, since a scheduler call may still be on the stack.
        retain();
        autorelease();
        removeFromParent();
    }
}
