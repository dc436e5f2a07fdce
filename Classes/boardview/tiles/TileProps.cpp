/*
 * Plays the use animations of boosters, the reshuffle and undo notices, and the tips shown on the
 * board. Each initialize picks a skeleton file with matching animation, event and effect names,
 * and the play methods then work from those names. Callbacks can fire in the middle of an
 * animation, on a named skeleton event, while the end of the track moves the queue on. Event
 * listeners outlive a request, so they compare the serial they were made with before acting. A
 * missing skeleton or animation still lets the queue go on.
 */
#include "boardview/tiles/TileProps.h"

#include "board/logic/GameBoardLogic.h"
#include "board/model/GameItemData.h"
#include "boardview/GameBoardView.h"
#include "eng/Director.h"
#include "eng/Random.h"
#include "skel/AnimationState.h"
#include "veskCore/component/Tools.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"

using qk::Tools;

namespace {

// The short wait before the queue goes on when a request has no track to wait for.
constexpr float kNextSoon = 0.02f;
constexpr int kTipParticleZOrder = 17;
constexpr TileConst kRafflesia = TileConst(211);

bool hasSkeletonData(const std::string& file) {
    return qk::EditorDataManager::getInstance()->getSpineAnimationDataBy(file) != nullptr;
}

} // namespace

// ---- booster use animations ----

void TilePropsItem::useTeachOr(const std::string& fallback) {
    // An empty fallback forces "item_teach" without looking for its data. With "skill" as
    // fallback, "item_teach" is used only if its data exists.
    _spine.files[State::Stand] = fallback.empty() || hasSkeletonData("item_teach") ? "item_teach" : fallback;
}

bool TilePropsItem::initSpine() {
    if (!TileSprite::initSpine()) return false;
    // Starts the use animation as soon as the skeleton exists, because playAnimation does not
    // start one but hooks into what runs on track 0. For this, initialize must have set _itemName
    // before.
    if (hasAnimation(_itemName)) _spine.node->setAnimation(0, _itemName, false);
    return true;
}

// Attaches sound, particle, shake and listeners to the entry already running on track 0. Any other
// state, or an empty track, just moves on after the short wait.
void TilePropsItem::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    qk::Spine* spine = _spine.node;
    skel::TrackEntry* entry = spine && a->state == State::Show ? spine->getState()->getCurrent(0) : nullptr;
    if (!entry) return continueAfter(kNextSoon);
    // An impact event counts only if it is named and the skeleton knows it; without one, the end
    // of the track is the only signal.
    const bool impact = !_itemNameAlt.empty() && hasEvent(_itemNameAlt);
    if (_shakeEnabled) {
        // If the running animation contains the impact event, the start shake is dropped and the
        // event's listener shakes instead. Otherwise the shake starts here, and clearing
        // _shakeEnabled keeps a later request from repeating it.
        if (impact && spine->findEvent(entry, _itemNameAlt)) _shake[1] = 0.f;
        if (_shake[1] > 0.01f) {
            shake();
            _shakeEnabled = false;
        }
    }
    // A use animation with its own sound events plays its sounds itself.
    if (spine->findSoundEvent(entry))
        _soundNames.erase(State::Show);
    else
        playSound(State::Show, false);
    addParticleEffect(State::Show, getParent());
    eng::WeakRef<TileSprite> self(this);
    Callback next = continuation();
    spine->setTrackCompleteListener(entry, [this, self, next](skel::TrackEntry*) {
        // The track may complete after the view is gone, so the weak reference is tested before
        // the raw pointer is used.
        if (!self.get()) return;
        shake();
        next();
    });
    if (!impact) return;
    // The listener stays on the node, and the serial stops a late event from firing the callbacks
    // of a newer request.
    const uint64_t serial = _requestSerial;
    const std::string event = _itemNameAlt;
    spine->setEventNameListener([this, serial, event](skel::TrackEntry*, const std::string& name) {
        if (name != event || _requestSerial != serial) return;
        fireCallbacks();
        shake();
        _shakeEnabled = false;
    });
}

void TilePropsItemHammer::initialize() {
    useTeachOr("skill");
    // The animation name has to follow the file chosen above, since each name belongs to one
    // skeleton.
    const bool teach = _spine.files[State::Stand] == "item_teach";
    _itemName = teach ? "item_01_use" : "skill_01";
    _itemNameAlt = "finished_01";
    _soundNames[State::Show] = "sounds/item_1_use.mp3";
    _particleNames[State::Show] = "magicitem_use";
    setShakeParameters(0.5f, 1.0f, 0.f);
}

void TilePropsItemCross::initialize() {
    useTeachOr("");
    _itemName = "item_02_use";
    _soundNames[State::Show] = "sounds/battle_cannon.mp3";
    _particleNames[State::Show] = "magicitem_use2";
    setShakeParameters(0.5f, 0.3f, 0.f);
}

void TilePropsItemBird::initialize() {
    useTeachOr("");
    _itemName = "item_03_use";
    _soundNames[State::Show] = "sounds/item_3_use.mp3";
    _particleNames[State::Show] = "magicitem3_use";
    setShakeParameters(0.5f, 0.8f, 0.f);
}

void TilePropsItemWrap::initialize() {
    useTeachOr("");
    // A starting name only: refreshWithLogic swaps in a version for one side of the screen when
    // the skeleton has both.
    _itemName = "item_03_use";
    _soundNames[State::Show] = "sounds/battle_cannon.mp3";
    setShakeParameters(0.5f, 0.3f, 0.f);
}

// Needs the skeleton node, so it does nothing before that exists or when either side's animation
// is missing. It must run before playAnimation, which listens to the entry that is on track 0 at
// that time.
void TilePropsItemWrap::refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) {
    if (!logic || !hasAnimation("item_03_use01") || !hasAnimation("item_03_use02")) return;
    GameBoardView* view = dynamic_cast<GameBoardView*>(boardViewOf(logic));
    if (!view) return;
    const eng::Vec2 centre = eng::Director::instance()->getVisibleOrigin() +
                             eng::Vec2(eng::Director::instance()->getVisibleSize().width / 2.f,
                                       eng::Director::instance()->getVisibleSize().height / 2.f);
    _spine.node->setPosition(convertToNodeSpace(centre));
    // Undoes the board's scale so that the animation keeps its own size: a board scale of 0.8
    // gives 1.25. A scale of zero is not divided by and gives 1.
    _spine.node->setScaleX(GameBoardView::GameBoardView_ScaleX != 0.f ? 1.f / GameBoardView::GameBoardView_ScaleX : 1.f);
    _spine.node->setScaleY(GameBoardView::GameBoardView_ScaleY != 0.f ? 1.f / GameBoardView::GameBoardView_ScaleY : 1.f);
    const float x = view->toWorldPosition(coord).x;
    // A cell left of the screen's centre plays "item_03_use01" and one to the right
    // "item_03_use02"; a cell exactly on the centre picks one at random.
    int side = x < centre.x ? 1 : x > centre.x ? 2 : eng::random()->randomInt(1, 2);
    _itemName = Tools::format("item_03_use0%d", side);
    _spine.node->setAnimation(0, _itemName, false);
}

void TilePropsItemSwap::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Show || !_spine.node) return continueAfter(kNextSoon);
    const std::vector<IntCoord>& cells = a->getCoord();
    // Fewer than two cells give -1 and so an empty name. Otherwise the number counts against the
    // direction: direction 1 plays "item_04_use_03".
    const int direction = cells.size() >= 2 ? cells[0].toward(cells[1]) : -1;
    const std::string name = direction >= 0 ? Tools::format("item_04_use_0%d", 4 - direction) : std::string();
    const uint64_t serial = _requestSerial;
    // Set before the animation starts. The "movestart" event fires the callbacks while the
    // hand-over is still playing, and the end of the track moves the queue on.
    _spine.node->setEventNameListener([this, serial](skel::TrackEntry*, const std::string& event) {
        if (event == "movestart" && _requestSerial == serial) fireCallbacks();
    });
    if (!playAndContinue(0, name)) continueAnimation();
}

void TilePropsItemRandomCrossHammer::initialize() {
    _spine.files[State::Stand] = "skill";
    _itemName = "skill_05";
    // Must be the event that goes with the animation above, here both 05. If the skeleton lacks
    // it, no impact listener is set and only the end of the track counts.
    _itemNameAlt = "finished_05";
    setShakeParameters(0.5f, 0.f, 0.f);
}

void TilePropsItemRandomGenerateMissle::initialize() {
    _spine.files[State::Stand] = "skill";
    _itemName = "skill_03";
    _itemNameAlt = "finished_03";
    setShakeParameters(0.5f, 0.f, 0.f);
}

void TilePropsItemRandomGenerateWrap::initialize() {
    _spine.files[State::Stand] = "skill";
    _itemName = "skill_04";
    _itemNameAlt = "finished_04";
    setShakeParameters(0.5f, 0.f, 0.f);
}

// ---- the reshuffle and undo notices ----

void TilePropsNotice::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Show || !_spine.node) return continueAfter(kNextSoon);
    playSound("sounds/shuffing.mp3", false);
    const uint64_t serial = _requestSerial;
    // The callbacks run at the "shuffle" event, in the middle of the notice, so the board can
    // change while it still plays.
    _spine.node->setEventNameListener([this, serial](skel::TrackEntry*, const std::string& event) {
        if (event == "shuffle" && _requestSerial == serial) fireCallbacks();
    });
    if (!playAndContinue(0, _useName)) continueAnimation();
}

void TilePropsItemShuffle::initialize() {
    _spine.files[State::Stand] = "combo";
    _useName = "shuffle";
}

void TilePropsNotice::useTeachOrCombo() {
    // File and animation name switch together, as neither name is meant for the other skeleton.
    const bool teach = hasSkeletonData("item_teach");
    _spine.files[State::Stand] = teach ? "item_teach" : "combo";
    _useName = teach ? "item_04_use" : "shuffle";
}

// ---- tips ----

TilePropsTip::~TilePropsTip() {
    // The particle hangs on the tip's parent and would stay there after the tip, so it is removed
    // here if it is still running.
    if (qk::ParticleGroup* particle = _particle.get()) performRemoveParticleEffect(particle);
}

void TilePropsTip::standAnimation() {
    // Before the first Show the tip loops "item_N", and after it "item_N_stand".
    loopStand(Tools::format(_played ? "item_%d_stand" : "item_%d", tipNumber()));
}

void TilePropsTip::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    if (a->state != State::Show) return continueAnimation();
    _played = true;
    GameBoardLogic* logic = a->getLogic();
    // Stays null without logic or coordinates, and the tip then uses the ordinary particle.
    const GameItemData* cell = logic && !a->getCoord().empty() ? logic->getCell(a->getCoord().front()) : nullptr;
    const bool rafflesia = cell && cell->has(kRafflesia);
    // A particle still running from an earlier Show is kept, so a second one is not stacked on it.
    if (getParent() && !_particle.get()) {
        eng::WeakRef<TilePropsTip> self(this);
        qk::ParticleGroup* particle =
            addParticleEffect(rafflesia ? "tips_item3_2x" : "tips_item3", getParent(), kTipParticleZOrder, [self] {
                // The particle may outlast the tip, hence the weak reference. Its end clears the
                // pointer and brings the skeleton back into view.
                TilePropsTip* tip = self.get();
                if (!tip) return;
                tip->_particle = nullptr;
                if (tip->_spine.node) tip->_spine.node->setVisible(true);
            });
        if (particle) {
            // The larger effect is moved by half the tip's size, right and down: a tip of 100 by
            // 80 shifts it by (50, -40).
            if (rafflesia)
                particle->setPosition(getPosition() +
                                      eng::Vec2(getContentSize().width / 2.f, -getContentSize().height / 2.f));
            _particle = particle;
            // Hidden only when the particle was really made, because the particle's end is what
            // shows the skeleton again.
            if (_spine.node) _spine.node->setVisible(false);
        }
    }
    if (!_spine.node) return continueAfter(kNextSoon);
    const std::string show = Tools::format("item_%d_show", tipNumber());
    skel::TrackEntry* entry = hasAnimation(show) ? _spine.node->setAnimation(0, show, false) : nullptr;
    if (!entry) return continueAnimation();
    eng::WeakRef<TilePropsTip> self(this);
    Callback next = continuation();
    _spine.node->setTrackCompleteListener(entry, [self, next](skel::TrackEntry*) {
        // The stand loop starts before the queue moves on; in the other order it would replace the
        // animation of the next request.
        if (TilePropsTip* tip = self.get()) tip->standAnimation();
        next();
    });
}

void TilePropsTipPowerful::initialize() {
    _spine.files[State::Stand] = "allpowerfulball";
    _spine.skin = Tools::format("item%d", int(_property.color));
}

void TilePropsTipPowerful::standAnimation() {
    // After a Fly request the stand loop is left out, as it would replace the flying animation on
    // the track.
    if (getLastState() != State::Fly) loopStand("002_stand");
}

void TilePropsTipPowerful::playAnimation() {
    Animation* a = beginRequest();
    if (!a) return;
    switch (a->state) {
    case State::Show: return continueAfter(kNextSoon);
    case State::Broken:
        if (!playAndContinue(0, "003_use")) continueAnimation();
        return;
    case State::Active:
        if (!playAndContinue(0, "001_tips")) continueAnimation();
        return;
    case State::Fly:
        // Added to the ball itself, so the trail moves with it.
        addParticleEffect("allpower_tuowei", this);
        // This animation loops and so has no end to wait for; the queue goes on after the short
        // wait while it keeps playing.
        if (hasAnimation("004_fly")) _spine.node->setAnimation(0, "004_fly", true);
        return continueAfter(kNextSoon);
    default:
        // Nothing to play: the queue goes on at once.
        return continueAnimation();
    }
}
