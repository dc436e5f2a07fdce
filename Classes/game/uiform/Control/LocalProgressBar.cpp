/*
 * Draws a progress value as a main bar that jumps to the new value and, if the layout asks for it,
 * a trailing bar that follows frame by frame. initWith reads the layout and builds both either as
 * loading bars or as progress timers, so the other pair of pointers stays null and the later
 * methods test each one. setPercent moves the main bar and starts a countdown, and update uses
 * that countdown to bring the trailing bar to the same value.
 */
#include "game/uiform/Control/LocalProgressBar.h"

#include <algorithm>

#include "eng/Sprite.h"
#include "veskCore/component/ui/UIManager.h"
#include "veskCore/component/ui/controls/UIControlTools.h"

namespace vesk {

namespace {

constexpr int kMaxCatchUpFrames = 36000;

} // namespace

LoadingBarExtend* LoadingBarExtend::create(const std::string& picture, eng::ui::TextureResType type, float percent) {
    return eng::finishCreate(new (std::nothrow) LoadingBarExtend(), [&](LoadingBarExtend* bar) {
        if (!bar->init()) return false;
        bar->loadTexture(picture, type);
        bar->setPercent(percent);
        return true;
    });
}

void LoadingBarExtend::setDirection(int direction) {
    // A direction outside 0 to 3 falls back to 0, so the tests below can rely on the range.
    _direction = direction >= 0 && direction <= 3 ? direction : 0;
    const bool fromStart = _direction == 0 || _direction == 2;
    eng::ui::LoadingBar::setDirection(fromStart ? Direction::Left : Direction::Right);
    // Turned clockwise, the bar's left end is at the top.
    setRotation(_direction >= 2 ? 90.0f : 0.0f);
    // A change between horizontal and vertical swaps the content's sides, so the stored size has
    // to be applied again.
    setBarSize(_barSize);
}

void LoadingBarExtend::setBarSize(const eng::Size& size) {
    _barSize = size;
    // The size is stored even when it can't be used yet; a width or height of zero or less leaves
    // the bar's content size as it was.
    if (size.width <= 0 || size.height <= 0) return;
    setScale9Enabled(true);
    // The quarter turn swaps the axes: a control 20 wide and 200 high needs content of 200 by 20,
    // which covers 20 by 200 once turned.
    setContentSize(_direction >= 2 ? eng::Size(size.height, size.width) : size);
}

bool LocalProgressBar::initWith(const std::string& form, const std::string& element,
                                const qk::UISourceControlData& data) {
    if (!qk::UIBase::initWith(form, element, data)) return false;
    const qk::UILayoutData& layout = qk::UIManager::getInstance()->getLayoutData();
    const int ani = layout.getBlockDataByType(form, element, qk::FormDataAniId);
    if (ani >= 0) {
        int mode = layout.getBlockDataByType(form, element, qk::FormDataAniPlayMode);
        if (mode < 0) mode = 0;
        _decoration = qk::AniPlayer::create(layout.getAniFileNameByUIAniID(ani),
                                            layout.getBlockDataByType(form, element, qk::FormDataAniAction), 0, true,
                                            qk::AniPlayStateLoop, mode);
        // The main bar is at z 0 and the trailing bar at -1, so -2 puts the animation behind both
        // and 1 puts it in front.
        if (_decoration) addChild(_decoration.get(), layout.getInt(data, 13) == 1 ? -2 : 1);
    }
    // Must be read before makeBar or makeTimer runs, as both use it to choose between a sheet
    // frame and a picture file.
    _frameNames = layout.getInt(data, 17) == 1;
    const eng::Vec2 at(layout.getFloat(data, 7), layout.getFloat(data, 8));
    const std::string picture = layout.getString(data, 3);
    // Progress timers are built from a sprite, so without a picture name the control uses loading
    // bars even if the layout asks for timers.
    const bool timers = layout.getInt(data, 14) == 1 && !picture.empty();
    if (timers) {
        _barTimer = makeTimer(picture, layout.getUInt(data, 5), at, 0);
    } else {
        _bar = makeBar(picture, layout.getUInt(data, 5), at, 0);
    }
    if (layout.getInt(data, 9) == 1) {
        if (timers) {
            _trackTimer = makeTimer(layout.getString(data, 10), layout.getUInt(data, 11), at, -1);
        } else {
            _track = makeBar(layout.getString(data, 10), layout.getUInt(data, 11), at, -1);
        }
        // The catch-up time in frames. A negative value becomes 0, which makes the trailing bar
        // jump together with the main one.
        _length = std::clamp(layout.getInt(data, 12), 0, kMaxCatchUpFrames);
        scheduleUpdate();
    }
    setDirection(layout.getInt(data, 6));
    // _target starts at -1, outside the clamped range, so this first call gets past the equality
    // test even for 0. Being immediate, it puts both bars at the same value with no catch-up.
    setPercent(static_cast<float>(layout.getInt(data, 4)), true);
    return true;
}

LoadingBarExtend* LocalProgressBar::makeBar(const std::string& picture, uint32_t colour, const eng::Vec2& at, int z) {
    LoadingBarExtend* bar = LoadingBarExtend::create(
        picture, _frameNames ? eng::ui::TextureResType::SheetFrame : eng::ui::TextureResType::Local, 0);
    if (!bar) return nullptr;
    // Zero means no tint. Applied as a colour it would have an alpha of 0 and make the bar
    // invisible.
    if (colour != 0) {
        const eng::Color4B c = qk::colorFromARGB(colour);
        bar->setColor(eng::Color3B(c.r, c.g, c.b));
        bar->setOpacity(c.a);
    }
    bar->setBarSize(getContentSize());
    bar->setPosition(at);
    addChild(bar, z);
    return bar;
}

eng::ProgressTimer* LocalProgressBar::makeTimer(const std::string& picture, uint32_t colour, const eng::Vec2& at,
                                                int z) {
    eng::Sprite* sprite = _frameNames ? eng::Sprite::createWithSpriteFrameName(picture) : eng::Sprite::create(picture);
    eng::ProgressTimer* timer = eng::ProgressTimer::create(sprite);
    if (!timer) return nullptr;
    timer->setType(eng::ProgressTimer::Type::Bar);
    // The fill is anchored at the left edge and changes along x only; setDirection reverses it for
    // a nonzero direction.
    timer->setMidpoint(eng::Vec2(0, 0.5f));
    timer->setBarChangeRate(eng::Vec2(1, 0));
    if (colour != 0) {
        const eng::Color4B c = qk::colorFromARGB(colour);
        timer->setColor(eng::Color3B(c.r, c.g, c.b));
        timer->setOpacity(c.a);
    }
    timer->setPosition(at);
    addChild(timer, z);
    return timer;
}

void LocalProgressBar::setDirection(int direction) {
    if (_bar) _bar->setDirection(direction);
    if (_track) _track->setDirection(direction);
    for (eng::ProgressTimer* timer : {_barTimer.get(), _trackTimer.get()}) {
        if (timer) timer->setReverseDirection(direction != 0);
    }
}

float LocalProgressBar::getTrackPercent() const {
    if (_track) return _track->getPercent();
    return _trackTimer ? _trackTimer->getPercentage() : _target;
}

void LocalProgressBar::setTrackPercent(float percent) {
    if (_track) _track->setPercent(percent);
    if (_trackTimer) _trackTimer->setPercentage(percent);
}

void LocalProgressBar::setPercent(float percent, bool immediate) {
    percent = std::clamp(percent, 0.0f, 100.0f);
    // A repeated value must not restart the countdown, or a caller that sets the same percent
    // every frame would keep the trailing bar from arriving.
    if (percent == _target) return;
    _target = percent;
    if (_bar) _bar->setPercent(percent);
    if (_barTimer) _barTimer->setPercentage(percent);
    if (!hasTrack()) return;
    _remaining = _length;
    if (immediate || _length == 0) {
        _remaining = 0;
        setTrackPercent(percent);
    }
    // Taken from where the trailing bar is now, so a change in the middle of a catch-up goes on
    // from there without a jump.
    _trackStart = getTrackPercent();
}

void LocalProgressBar::update(float dt) {
    // Runs before the catch-up step, so a setPercent made inside the callback already takes its
    // first step in this frame.
    if (_callback) _callback(dt);
    if (_remaining <= 0 || !hasTrack()) return;
    --_remaining;
    // Linear from _trackStart to _target. From 100 to 40 over 30 frames, the first step has 29
    // left and gives 40 + 60 * 29 / 30 = 98; the last has 0 left and lands exactly on 40. The
    // divisor can't be 0 here, because _remaining is above 0 only when _length was.
    setTrackPercent(_target + (_trackStart - _target) * static_cast<float>(_remaining) / static_cast<float>(_length));
}

} // namespace vesk
