/*
 * Holds the request that a tile plays and the base player that runs it. The request is filled
 * through chained setters and pairs its action pointer with a lifetime, so an erased action reads
 * as null. TilePlayer::create picks a player by kind; broken then copies a request in and asks the
 * host for ticks, onLogicUpdate advances it, and endAnimation closes it once onAnimationEnded
 * agrees. State is reset before the callbacks run, so they find the player idle.
 */
#include "board/tiles/TilePlayer.h"

#include <algorithm>
#include <utility>

#include "board/hooks/BoardViewHooks.h"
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

BoardTileRequest& BoardTileRequest::setLogic(const BoardViewHooks* view) {
    _logic = view ? view->getGameBoardLogic() : nullptr;
    return *this;
}

// Replaces the first coordinate and leaves a second one, if set, as it was.
BoardTileRequest& BoardTileRequest::setCoord(const IntCoord& coord) {
    if (_coords.empty()) _coords.resize(1);
    _coords[0] = coord;
    return *this;
}

BoardTileRequest& BoardTileRequest::setCoord(const std::vector<IntCoord>& coords) {
    if (coords.empty()) return *this;
    // The list grows to two entries at most and never shrinks: three coordinates keep the first
    // two, and a single one leaves an existing second in place.
    _coords.resize(std::max<size_t>(_coords.size(), std::min<size_t>(coords.size(), 2)));
    for (size_t i = 0; i < coords.size() && i < 2; ++i) _coords[i] = coords[i];
    return *this;
}

BoardTileRequest& BoardTileRequest::setCoord(std::initializer_list<int32_t> xy) {
    const std::vector<int32_t> v(xy);
    std::vector<IntCoord> coords;
    // Numbers are read in pairs and a leftover is dropped, so {1, 2, 3} gives one coordinate.
    for (size_t i = 0; i + 1 < v.size() && coords.size() < 2; i += 2) coords.push_back(IntCoord({v[i], v[i + 1]}));
    return setCoord(coords);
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
    // Taken while the action is known to live; getAction relies on it later, when the bare pointer
    // may no longer be valid.
    _actionLife = action ? action->lifetime() : std::weak_ptr<const void>();
    return *this;
}

BoardTileRequest& BoardTileRequest::setCleanup(bool cleanup) {
    _cleanup = cleanup;
    return *this;
}

BoardTileRequest& BoardTileRequest::setReset(bool reset) {
    _reset = reset;
    return *this;
}

BoardTileRequest& BoardTileRequest::setDelay(float seconds) {
    _delay = seconds;
    return *this;
}

BoardTileRequest& BoardTileRequest::setColor(AnimalTypeConfig color) {
    _color = color;
    return *this;
}

// Replaces the first callback only, so those appended by merge stay. An empty callback is ignored
// and does not clear anything.
BoardTileRequest& BoardTileRequest::setCallback(const Callback& callback) {
    if (!callback) return *this;
    if (_callbacks.empty()) {
        _callbacks.push_back(callback);
    } else {
        _callbacks[0] = callback;
    }
    return *this;
}

BoardTileRequest& BoardTileRequest::setCallback(const std::function<void()>& callback) {
    if (!callback) return *this;
    return setCallback(Callback([callback](int32_t, int32_t) { callback(); }));
}

GameBoardActionDataSet* BoardTileRequest::getAction() const {
    return _hasAction && !_actionLife.expired() ? _action : nullptr;
}

void BoardTileRequest::operator()(int32_t value, bool clear) {
    // A callback may drop or replace this request's owner; run from a copy.
    const std::vector<Callback> callbacks = clear ? std::move(_callbacks) : _callbacks;
    // Done before the loop, so a callback that runs this request again finds none left.
    if (clear) _callbacks.clear();
    // Read up front for the same reason as the copy: the request may be gone after the first
    // callback.
    const int32_t s = state;
    for (const Callback& f : callbacks) f(s, value);
}

// Times add up, callbacks are appended and either side can ask for clean-up; coordinates, action,
// logic and colour stay those of this request.
BoardTileRequest& BoardTileRequest::merge(const BoardTileRequest& other) {
    _times += other._times;
    _callbacks.insert(_callbacks.end(), other._callbacks.begin(), other._callbacks.end());
    _cleanup = _cleanup || other._cleanup;
    return *this;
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
    // A kind or setup that initTile refuses destroys the player, and the caller gets null.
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
    // onAnimationBegan may have ended the request already, and then no ticks are wanted.
    if (_playing) startLogicUpdate();
}

void TilePlayer::recover(const Animation& request) {
    // Works on a copy and leaves _request alone, so a request in play goes on undisturbed.
    Animation done = request;
    done.runCallback();
}

void TilePlayer::abandon() {
    if (!_playing) return;
    _playing = false;
    stopLogicUpdate();
    _request = Animation();
}

void TilePlayer::onLogicUpdate(float dt) {
    _elapsed += dt;
    GameBoardActionDataSet* action = _request.getAction();
    // The burst falls at 0.15 s and the end at 0.3 s. One long frame can reach both; the step is
    // then written first and "over" is what remains.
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
    // Moved out and reset before the callback, which may start a new request on this player;
    // resetting afterwards would wipe that one.
    Animation done = std::move(_request);
    _request = Animation();
    done.runCallback();
    // Asked of the moved-out request, as _request is blank or a new one by now.
    if (done.getCleanup() && _host) _host->removeTile();
}
