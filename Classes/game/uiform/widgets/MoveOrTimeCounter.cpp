/*
 * Shows the moves left and the gold of the bonus phase in two small widgets. The counter switches
 * between a normal and a warning label as its count changes, and the unlimited sign, once visible,
 * freezes it. The gold panel simply adds to a clamped sum and rewrites its label.
 */
#include "game/uiform/widgets/MoveOrTimeCounter.h"

#include "eng/ActionInterval.h"
#include "eng/Create.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "profile/StoredList.h"

namespace {
constexpr const char* kForm = "battleui";
// The highest count shown with the warning label.
constexpr int kWarnFrom = 5;
} // namespace

MoveOrTimeCounter* MoveOrTimeCounter::create(int level, int kind, int count) {
    return eng::finishCreate(new MoveOrTimeCounter(),
                             [&](MoveOrTimeCounter* c) { return c->init(level, kind, count); });
}

bool MoveOrTimeCounter::init(int level, int kind, int count) {
    if (!eng::Node::init()) return false;
    _level = level;
    _kind = kind;
    _count = count;
    _initial = count;
    // Other kinds stay an empty node: no controls are loaded, and setCount ignores them.
    if (kind != MoveCounter) return true;
    qk::UIBase* control = widgets::createControl(kForm, "or4");
    if (!control) return false;
    addChild(control);
    control->setPosition(eng::Vec2(0, 0));
    control->setVisible(true);
    _normal = widgets::child(control, "tb2");
    _warning = widgets::child(control, "tb3");
    _effect = widgets::child(control, "or4");
    _unlimit = widgets::child(control, "or13");
    widgets::setVisible(_unlimit, false);
    setCount(count, false);
    return true;
}

void MoveOrTimeCounter::setCount(int n, bool quiet) {
    // The visibility of the sign is itself the unlimited state, so reset is ignored as well while
    // it shows.
    if (_kind != MoveCounter || (_unlimit && _unlimit->isVisible())) return;
    _count = n;
    widgets::setVisible(_normal, n > kWarnFrom);
    widgets::setVisible(_warning, n <= kWarnFrom);
    // Exactly five, so the sound does not repeat on each later move: 6 shows the normal label, 5
    // starts sound and pulse, 4 just changes the number.
    if (n == kWarnFrom && !quiet) {
        widgets::playSound("sounds/battle_last_5step.mp3");
        if (_warning) {
            // Five can be reached again after extra moves or a reset; a second pulse would fight
            // the first over the scale.
            _warning->stopActionByTag(kPulseTag);
            auto* pulse = eng::RepeatForever::create(
                eng::Sequence::create(eng::ScaleTo::create(0.3f, 1.0f), eng::ScaleTo::create(0.5f, 1.3f)));
            pulse->setTag(kPulseTag);
            _warning->runAction(pulse);
        }
    }
    widgets::setText(_normal, n);
    widgets::setText(_warning, n);
}

void MoveOrTimeCounter::reset() { setCount(_initial, false); }

// Tagged so that removeMoveEffect can find the particle again.
void MoveOrTimeCounter::setMoveEffect() {
    if (_effect) widgets::addParticle(_effect, "add_moves", eng::Vec2(0, 0), 1, kEffectTag);
}

void MoveOrTimeCounter::removeMoveEffect() {
    if (_effect) _effect->removeChildByTag(kEffectTag, true);
}

void MoveOrTimeCounter::showUnlimit() {
    widgets::setVisible(_unlimit, true);
    widgets::setVisible(_normal, false);
    widgets::setVisible(_warning, false);
}

LevelGoldPanel* LevelGoldPanel::create() {
    return eng::finishCreate(new LevelGoldPanel(), [](LevelGoldPanel* p) { return p->init(); });
}

bool LevelGoldPanel::init() {
    if (!eng::Node::init()) return false;
    _control = widgets::createControl(kForm, "or103");
    if (!_control) return false;
    addChild(_control);
    _control->setPosition(eng::Vec2(0, 0));
    _label = widgets::child(_control, "tb29");
    widgets::setText(_label, _golds);
    return true;
}

void LevelGoldPanel::addGolds(int n) {
    // Added in 64 bits, since an int sum could overflow before it is clamped.
    _golds = StoredList::clampInt(int64_t(_golds) + n);
    widgets::setText(_label, _golds);
}
