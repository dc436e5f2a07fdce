#include "board/tiles/TilePlayer.h"

#include <utility>

#include "board/logic/GameBoardActionDataSet.h"
#include "board/tiles/ButterflyPlayer.h"
#include "board/tiles/ColorBombPlayer.h"
#include "board/tiles/MissilePlayer.h"

namespace {

// What an undrawn request lasts; the burst comes halfway.
constexpr float kPlainSeconds = 0.3f;

} // namespace

BoardTileRequest& BoardTileRequest::setLogic(GameBoardLogic* logic) {
    _logic = logic;
    return *this;
}

BoardTileRequest& BoardTileRequest::setCoord(const std::vector<IntCoord>& coords) {
    _coords = coords;
    return *this;
}

BoardTileRequest& BoardTileRequest::setType(int32_t type) {
    _type = type;
    return *this;
}

BoardTileRequest& BoardTileRequest::setTimes(int32_t times) {
    _times = times;
    return *this;
}

BoardTileRequest& BoardTileRequest::setAction(GameBoardActionDataSet* action) {
    _action = action;
    _hasAction = action != nullptr;
    _actionLife = action ? action->lifetime() : std::weak_ptr<const void>();
    return *this;
}

BoardTileRequest& BoardTileRequest::setCleanup(bool cleanup) {
    _cleanup = cleanup;
    return *this;
}

BoardTileRequest& BoardTileRequest::setCallback(const std::function<void()>& callback) {
    _callback = callback;
    return *this;
}

GameBoardActionDataSet* BoardTileRequest::getAction() const {
    return _hasAction && !_actionLife.expired() ? _action : nullptr;
}

void BoardTileRequest::runCallback() {
    std::function<void()> f = std::move(_callback);
    _callback = nullptr;
    if (f) f();
}

std::unique_ptr<TilePlayer> TilePlayer::create(TileConst kind, AnimalTypeConfig color,
                                               const std::vector<int32_t>& ints) {
    std::unique_ptr<TilePlayer> player;
    switch (kind) {
    case Missile:
    case MissileColumn: player.reset(new MissilePlayer()); break;
    case Bird: player.reset(new ColorBombPlayer()); break;
    case Butterfly: player.reset(new ButterflyPlayer()); break;
    default: player.reset(new TilePlayer()); break;
    }
    if (!player->initTile(kind, color, ints)) player.reset();
    return player;
}

bool TilePlayer::initTile(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>&) {
    _kind = kind;
    _color = color;
    return true;
}

void TilePlayer::broken(const Animation& request) {
    _request = request;
    _request.state = kStateBroken;
    _request.stage = 0;
    _playing = true;
    _elapsed = 0.f;
    _burst = false;
    onAnimationBegan(_request);
    if (_playing) startLogicUpdate();
}

void TilePlayer::recover(const Animation& request) {
    Animation done = request;
    done.runCallback();
}

void TilePlayer::onLogicUpdate(float dt) {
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

void TilePlayer::startLogicUpdate() {
    _stepping = true;
    if (_host) _host->setTicking(true);
}

void TilePlayer::stopLogicUpdate() {
    _stepping = false;
    if (_host) _host->setTicking(false);
}

void TilePlayer::endAnimation() {
    if (!_playing || !onAnimationEnded(_request)) return;
    _playing = false;
    stopLogicUpdate();
    Animation done = std::move(_request);
    _request = Animation();
    done.runCallback();
    if (done.getCleanup() && _host) _host->removeTile();
}
