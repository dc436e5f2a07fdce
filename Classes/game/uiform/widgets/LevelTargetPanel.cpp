/*
 * Draws the level's targets as icons and counts them down as new counts come in, with a flying
 * skeleton for volant targets. setTargets builds hidden icons, places them and fills them;
 * showTargets reveals them; setTargetNumber passes a new count to the matching icons. An icon
 * takes over the new count at once, but its label can lag behind until a flight lands. Flights
 * hold references to their icon, so one the panel has already dropped still lands properly.
 */
#include "game/uiform/widgets/LevelTargetPanel.h"

#include "boardview/GameBoardView.h"
#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Create.h"
#include "eng/Log.h"
#include "eng/Random.h"
#include "eng/Sprite.h"
#include "game/uiform/widgets/WidgetKit.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/particle/ParticleGroup.h"
#include "veskCore/component/ui/UIBase.h"

namespace {
constexpr const char* kPanelForm = "battleui";
constexpr const char* kIconForm = "item_list";
constexpr const char* kSkeleton = "goal";
constexpr const char* kFinishSkin = "finish";
// Seconds before the end of the flight at which the "dead" animation starts.
constexpr float kDeadBeforeEnd = 0.2f;
// Seconds between the arrival particle and the second one that closes a finished target.
constexpr float kArrivalWait = 0.8f;
constexpr float kSeaAnimalCell = 70.f;
} // namespace

// Works through the virtual setContentIcon, so the panel must exist before this is called. A
// missing sprite leaves the icon empty but the count is still written.
void TargetBase::init(const GameTarget& target) {
    _target = target;
    _remaining = target.count;
    eng::Sprite* icon = eng::Sprite::createWithSpriteFrameName(qk::Tools::format("targets/%s.png", target.name.c_str()));
    if (icon) icon->setName(target.name);
    setContentIcon(icon, target.count);
}

OrderTarget* OrderTarget::create(bool normal) {
    return eng::finishCreate(new OrderTarget(), [normal](OrderTarget* t) { return t->initWith(normal); });
}

// The control carries two pairs of labels, one for normal levels and one for the others. The names
// of the pair in use are kept for later lookups and the other pair is hidden here for good.
bool OrderTarget::initWith(bool normal) {
    if (!eng::Node::init()) return false;
    _normal = normal;
    _countName = normal ? "tb2" : "tb4";
    _doneName = normal ? "tb3" : "tb5";
    _panel = widgets::createControl(kIconForm, "tb1");
    if (!_panel) return false;
    addChild(_panel);
    widgets::setVisible(widgets::child(_panel, normal ? "tb4" : "tb2"), false);
    widgets::setVisible(widgets::child(_panel, normal ? "tb5" : "tb3"), false);
    return true;
}

qk::UIBase* OrderTarget::getCountLabel() const { return widgets::child(_panel, _countName); }

void OrderTarget::showCount(int n) {
    _shown = n;
    widgets::setText(getCountLabel(), n);
}

// Removes the previous icon first, so filling the same target again does not stack sprites. _icon
// stays null when there is no icon or no holder.
void OrderTarget::setContentIcon(eng::Node* icon, int count) {
    if (_icon) _icon->removeFromParent();
    _icon = nullptr;
    qk::UIBase* holder = widgets::child(_panel, "tb1");
    if (icon && holder) {
        holder->addChild(icon);
        _icon = icon;
    }
    showCount(count);
    // The done label gets the full count once and is not lowered with the count label.
    widgets::setText(widgets::child(_panel, _doneName), count);
}

eng::Size OrderTarget::getContentSize() const {
    qk::UIBase* holder = widgets::child(_panel, "tb1");
    return holder ? holder->getContentSize() : eng::Size();
}

// Hides everything until showIcon, so the targets can be laid out before they are revealed.
void OrderTarget::initTargetPanel() {
    widgets::setVisible(widgets::child(_panel, "tb1"), false);
    widgets::setVisible(getCountLabel(), false);
    widgets::setVisible(widgets::child(_panel, _doneName), false);
}

void OrderTarget::initGoalPanel() {
    widgets::setVisible(getCountLabel(), false);
    widgets::setVisible(widgets::child(_panel, _doneName), true);
}

void OrderTarget::showIcon() {
    widgets::setVisible(widgets::child(_panel, "tb1"), true);
    widgets::setVisible(getCountLabel(), true);
}

// Shows what was missed, such as "3/10" for 3 remaining of 10. This text bypasses _shown, which
// keeps the last plain count.
void OrderTarget::initFailPanel() {
    if (_finished) return;
    widgets::setVisible(widgets::child(_panel, "or2"), true);
    widgets::setText(getCountLabel(), std::to_string(_remaining) + "/" + std::to_string(_target.total));
}

void OrderTarget::showFinishAni() { widgets::setVisible(widgets::child(_panel, "or3"), true); }

// The copy starts afresh from _target: progress, the finished flags and running flights are not
// carried over. Returns null when the control cannot be made.
TargetBase* OrderTarget::clone() const {
    OrderTarget* copy = OrderTarget::create(_normal);
    if (copy) copy->init(_target);
    return copy;
}

// Stores the new count, then picks one of three ways to show it: directly, by a flight, or with a
// sound on the spot. The callback reports the finish display, so it is not called for counts that
// merely go down or up.
void OrderTarget::setTargetNumber(int count, const eng::Vec2& position, int shape, eng::Node* node,
                                  const TargetCallback& callback) {
    if (_finished) return;
    const int old = _remaining;
    _remaining = count;
    // A raised count is shown at once, since nothing was collected that could fly.
    if (count > old) {
        showCount(count);
        return;
    }
    if (count < 1) finish();
    // Without a node there is no place to fly in, so the label alone changes.
    if (!node) {
        showCount(count);
        return;
    }
    if (_target.volant()) {
        fly(position, shape, node, callback);
        return;
    }
    // The label may move down here but not up.
    if (_remaining < _shown) showCount(_remaining);
    widgets::playSound("sounds/battle_target.mp3");
    // _finishShown makes the finish display and its callback happen once.
    if (!_finishShown && _finished) {
        showFinishAni();
        widgets::setVisible(getCountLabel(), false);
        _finishShown = true;
        if (callback) callback(true);
    }
}

void OrderTarget::fly(const eng::Vec2& position, int shape, eng::Node* node, const TargetCallback& callback) {
    // Counted before the checks below, because land takes one off on the failure path too.
    ++_flying;
    const std::string base = qk::Tools::format("goal_%s_%d_", _target.name.c_str(), shape);
    qk::Spine* flyer = qk::Spine::create(kSkeleton);
    // All three animations are checked before the flyer is attached. If one is missing the target
    // lands at once with no flyer, so the count and the finish display still come.
    if (!flyer || !flyer->findAnimation(base + "show") || !flyer->findAnimation(base + "stand") ||
        !flyer->findAnimation(base + "dead")) {
        eng::log("OrderTarget: no flight %s of skeleton %s", base.c_str(), kSkeleton);
        land(nullptr, callback);
        return;
    }
    node->addChild(flyer, 10000);
    flyer->setPosition(position);
    flyer->setScale(GameBoardView::GameBoardView_ScaleX);
    if (_finished) flyer->setSkin(kFinishSkin);
    flyer->setAnimation(0, base + "show", false);
    flyer->addAnimation(0, base + "stand", true);

    const eng::Size size = getContentSize();
    qk::UIBase* holder = widgets::child(_panel, "tb1");
    const eng::Vec2 centre(size.width / 2, size.height / 2);
    // The flyer is a child of node, while the goal lies in the panel. The centre of the icon
    // holder goes through world space to reach the coordinates of node.
    const eng::Vec2 world = holder ? holder->convertToWorldSpace(centre) : convertToWorldSpace(eng::Vec2());
    const eng::Vec2 end = node->convertToNodeSpace(world);
    // Picks one of the two durations, not a value between them, so flyers started together can
    // arrive apart.
    const float seconds = eng::random()->randomInt(0, 1) ? kFlyMaxSeconds : kFlyMinSeconds;
    const float midX = (position.x + end.x) / 2;
    // Both control points lie halfway across, which makes an S-curve that leaves and arrives
    // horizontally. From (100, 50) to (300, 450) they are (200, 50) and (200, 450).
    const eng::BezierConfig curve{eng::Vec2(midX, position.y), eng::Vec2(midX, end.y), end};
    flyer->runAction(eng::EaseSineInOut::create(eng::BezierTo::create(seconds, curve)));

    // These references keep the target and the flyer alive until the landing, even if the panel
    // drops the icon meanwhile.
    eng::RefPtr<OrderTarget> self(this);
    eng::RefPtr<qk::Spine> keep(flyer);
    const std::string dead = base + "dead";
    flyer->runAction(eng::Sequence::create(
        eng::DelayTime::create(seconds - kDeadBeforeEnd), eng::CallFunc::create([self, keep, dead, callback] {
            keep->setAnimation(0, dead, false);
            keep->setCompleteListener([self, keep, callback](skel::TrackEntry*) {
                keep->setCompleteListener(nullptr);
                self->land(keep.get(), callback);
            });
        })));
}

// Ends one flight. The first landing after the count ran out shows the finish, even if that flyer
// was started by an earlier count; later ones merely add a particle. The local reference keeps the
// target alive while the flyer is removed.
void OrderTarget::land(eng::Node* flyer, const TargetCallback& callback) {
    eng::RefPtr<OrderTarget> self(this);
    if (!_finishShown && _finished) {
        if (auto* skeleton = dynamic_cast<qk::Spine*>(flyer)) skeleton->setSkin(kFinishSkin);
        widgets::setVisible(getCountLabel(), false);
        showFinishAni();
        _finishShown = true;
        addParticleWhenFlyOver(true, [self, callback] {
            if (callback) callback(self->_finished);
        });
    } else {
        addParticleWhenFlyOver(false, nullptr);
    }
    --_flying;
    if (flyer) flyer->removeFromParent();
    // The label jumps to the newest count, not to the one this flyer was started with. With 10
    // shown and flights for 8 and 6 under way, the first landing writes 6 and the second changes
    // nothing. Zero is not written, as the label is hidden by then.
    if (_remaining > 0 && _remaining < _shown) showCount(_remaining);
}

// Plays the arrival sound and particle. Without wait the callback runs before this returns; with
// wait it runs after the delay and the end of a second particle.
void OrderTarget::addParticleWhenFlyOver(bool wait, const std::function<void()>& callback) {
    widgets::playSound("sounds/battle_target.mp3");
    widgets::addParticle(this, "blq_shoujiwu", eng::Vec2(), 1);
    if (!wait) {
        if (callback) callback();
        return;
    }
    eng::RefPtr<OrderTarget> self(this);
    runAction(eng::Sequence::create(eng::DelayTime::create(kArrivalWait), eng::CallFunc::create([self, callback] {
                                        qk::ParticleGroup* group =
                                            widgets::addParticle(self.get(), "town_shouji_2", eng::Vec2(), 1);
                                        // No particle means no finish event, so the callback is
                                        // called directly to keep the caller from waiting forever.
                                        if (!group) {
                                            if (callback) callback();
                                            return;
                                        }
                                        group->setFinishCallback([callback](qk::ParticleGroup*) {
                                            if (callback) callback();
                                        });
                                    })));
}

LevelTargetPanel* LevelTargetPanel::create() {
    return eng::finishCreate(new LevelTargetPanel(), [](LevelTargetPanel* p) { return p->init(); });
}

bool LevelTargetPanel::init() {
    if (!eng::Node::init()) return false;
    _control = widgets::createControl(kPanelForm, "or15");
    if (!_control) return false;
    addChild(_control);
    _control->setPosition(eng::Vec2(0, 0));
    _control->setVisible(true);
    return true;
}

// Works once until reset; further calls are ignored. Each target starts from its total, whatever
// count the book holds. Building has to come before placing, which needs the holder and the icons.
void LevelTargetPanel::setTargets(const GameTargetBook& targets) {
    if (_built) return;
    _built = true;
    for (const GameTarget& t : targets) {
        _targets.push_back(t);
        _targets.back().count = t.total;
    }
    buildLevelTargets();
    updateTargetsPos();
}

void LevelTargetPanel::buildLevelTargets() {
    _holder = widgets::child(_control, "or15");
    if (!_holder) return;
    const bool normal = widgets::currentLevelDiff() == 0;
    for (std::size_t i = 0; i < _targets.size(); ++i) {
        OrderTarget* icon = OrderTarget::create(normal);
        if (!icon) continue;
        icon->initTargetPanel();
        _icons.emplace_back(icon);
        // _icons loses finished targets over time, while _made keeps them for anyFlying and reset.
        _made.emplace_back(icon);
        _holder->addChild(icon);
    }
    _holder->setVisible(true);
}

// Places the icons around the middle of the holder and fills them. With a width of 500, three
// icons stand at -125, 0 and 125. Two would be spread to about -83 and 83, so they have their own
// rule that puts them closer, at -50 and 50.
void LevelTargetPanel::updateTargetsPos() {
    if (!_holder) return;
    const float w = _holder->getContentSize().width;
    const std::size_t n = _icons.size();
    for (std::size_t i = 0; i < n && i < _targets.size(); ++i) {
        const float x = n == 2 ? -w / 2 + w * float(i + 2) / 5 : -w / 2 + float(i + 1) * w / float(n + 1);
        _icons[i]->setPosition(eng::Vec2(x, 0));
        _icons[i]->init(_targets[i]);
    }
}

// Updates the icons whose kind and colour both match, then drops the finished ones from _icons.
// Their flights go on, and _made still holds them.
void LevelTargetPanel::setTargetNumber(const std::pair<int, int>& kind, int count, const eng::Vec2& position,
                                       eng::Node* node, int shape, const TargetCallback& callback) {
    eng::Vec2 at = position;
    if (kind.first == Tarot) at = at + getSeaAnimalOffsetPos(shape);
    // Iterates over a copy, because a callback can run inside the loop and change _icons, for
    // instance through reset.
    const std::vector<eng::RefPtr<TargetBase>> icons = _icons;
    for (const auto& icon : icons) {
        const GameTarget& t = icon->getTarget();
        if (int(t.kind) != kind.first || int(t.color) != kind.second) continue;
        icon->setTargetNumber(count, at, shape, node, [callback](bool) {
            if (callback) callback(true);
        });
    }
    std::vector<eng::RefPtr<TargetBase>> left;
    for (const auto& icon : _icons) {
        if (!icon->isFinished()) left.push_back(icon);
    }
    _icons = std::move(left);
}

// Shift from the given position for the listed shapes, in board units scaled to the screen. At
// scale 1, shape 6 gives (35, -70) and shape 9 gives (70, -70); shapes not listed give no shift.
eng::Vec2 LevelTargetPanel::getSeaAnimalOffsetPos(int shape) {
    const float c = kSeaAnimalCell * GameBoardView::GameBoardView_ScaleX;
    switch (shape) {
    case 2: return eng::Vec2(0, -c / 2);
    case 4: return eng::Vec2(c / 2, 0);
    case 6: return eng::Vec2(c / 2, -c);
    case 8: return eng::Vec2(c, -c / 2);
    case 9: return eng::Vec2(c, -c);
    default: return eng::Vec2(0, 0);
    }
}

void LevelTargetPanel::showTargets() {
    for (const auto& icon : _icons) icon->showIcon();
}

// Looks through _made, since the last flight of a target usually belongs to one already dropped
// from _icons.
bool LevelTargetPanel::anyFlying() const {
    for (const auto& icon : _made) {
        if (icon->getFlying() > 0) return true;
    }
    return false;
}

// Polls until no icon has a flight left, then calls back once. Registering again replaces the wait
// that was pending.
void LevelTargetPanel::registerTargetFlyOverCallBack(const std::function<void()>& callback) {
    unschedule(kFlyOverKey);
    schedule(
        [this, callback](float) {
            if (anyFlying()) return;
            const std::function<void()> done = callback; // unscheduling frees this closure
            // Unscheduled before the call, so that the callback can register a new wait under the
            // same key.
            unschedule(kFlyOverKey);
            if (done) done();
        },
        kFlyOverKey);
}

// Makes setTargets usable again. Flights still under way keep their own references, but they no
// longer hold back a fly-over wait.
void LevelTargetPanel::reset() {
    _holder = nullptr;
    _targets.clear();
    for (const auto& icon : _made) icon->removeFromParent();
    _built = false;
    _icons.clear();
    _made.clear();
}
