/*
 * Plays the queued animation requests of the match pieces and of the views for swapped specials,
 * mix flashes and the streak box. Each playAnimation takes the front request from beginRequest,
 * starts what its state asks for, and must leave by a path that later moves the queue on: a
 * track's end, a timer, playWithPlayer or another call of playAnimation. Most visuals are
 * optional: a missing skeleton, animation or effect falls back to something plainer, so the board
 * does not wait on art. Colour reaches the screen through a skin or through animation names built
 * from _property.color. The streak box also holds its show request open while reward actions it
 * queued run on the board.
 */
#include "boardview/tiles/TilePieces.h"

#include <cmath>

#include "board/hooks/BoardViewHooks.h"
#include "board/logic/GameBoardActionDataSet.h"
#include "board/logic/GameBoardLogic.h"
#include "eng/ActionEase.h"
#include "eng/ActionInstant.h"
#include "eng/ActionInterval.h"
#include "eng/Random.h"
#include "eng/Sprite.h"
#include "veskCore/component/animation/Spine.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/particle/ParticleGroup.h"

namespace {

// Marks the grow action of a show, so that cutShow can stop that one action and leave others on
// the node running.
constexpr int kShowActionTag = 2;
constexpr float kPi = 3.14159265358979f;

// Null when there is no logic, no board view, no tile in the cell, or a tile that is not a
// TileSprite; callers must test the result.
TileSprite* mainView(GameBoardLogic* logic, const IntCoord& c) {
    BoardViewHooks* view = logic ? logic->boardView : nullptr;
    return view ? dynamic_cast<TileSprite*>(view->tileAt(c, TileZOrderItem)) : nullptr;
}

} // namespace

// ---- coloured piece ----

void TileAnimal::initialize() {
    _spine.files[State::Stand] = "gem";
    _spine.names[State::Falling] = "droping";
    _spine.names[State::Rebound] = "drop";
    _spine.skin = format("skin_%d", _property.color);
}

void TileAnimal::updateSkin() { applyColorSkin(); }

void TileAnimal::standAnimation() { loopStand("stand"); }

// Tries the colour's own effect skeleton first. If that cannot be added, a second copy of the
// piece's skeleton plays "special" over it, wearing the same skin so that the colours match.
void TileAnimal::shineAnimation(int n) {
    (void)n;
    if (addSpineEffect(false, format("effect_gem_%d", _property.color), "gem_stand", nullptr, nullptr, this, 1)) return;
    if (qk::Spine* s = addSpineEffect(false, _spine.files[State::Stand], "special", nullptr, nullptr, this, 1)) {
        if (!_spine.skin.empty()) s->setSkin(_spine.skin);
    }
}

// Without a "dead" animation the destroy animation starts at once; with one it waits for the track
// to complete. Either way playDestroyAnimation is what finishes the request.
void TileAnimal::playDead() {
    if (hasAnimation("dead")) {
        skel::TrackEntry* entry = _spine.node->setAnimation(0, "dead", false);
        _spine.node->setTrackCompleteListener(entry, [this](skel::TrackEntry*) {
            // Holds the view until the listener returns, since the destroy animation may drop the
            // last other reference to it.
            eng::RefPtr<TileSprite> keep(this);
            playDestroyAnimation();
        });
        return;
    }
    playDestroyAnimation();
}

// The Show, Transform and Destroy cases have their own endings; the others let playWithPlayer time
// the request and use the fixed kRunDownSeconds when it declines.
void TileAnimal::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    switch (front->state) {
    case State::Show: {
        // Without a "special" animation the show becomes a small pop: a piece at scale 1 drops to
        // 0.8 and grows back to 1 in 0.2 seconds. The scale is read first so that a piece of
        // another size returns to its own.
        if (playAndContinue(0, "special")) return;
        const float scale = getScale();
        setScale(scale * 0.8f);
        eng::Action* grow = eng::Sequence::create(eng::ScaleTo::create(0.2f, scale), eng::CallFunc::create([this] {
                                                      eng::RefPtr<TileSprite> keep(this);
                                                      playAnimation();
                                                  }));
        grow->setTag(kShowActionTag);
        runAction(grow);
        return;
    }
    case State::Broken:
        // The extra effects go on the parent, not on this piece, so they do not depend on the
        // piece staying in the tree. That is why a parent is required here.
        if (front->getType() == Bird && getParent()) {
            addAniPlayerEffect("wuxiao_2_dead", getParent(), 19);
            addAnyParticleEffect({format("ye_dead_%d", _property.color), "elements_dead_effect_2"}, getParent(), 19);
            // A result of -1 means the sound did not start, and the ordinary hit sound takes its
            // place.
            if (playSound("sounds/rainbow_select_dead.mp3", false) == -1) {
                playSound(format("sounds/battle_normal_hit%d.mp3", 1), false);
            }
        }
        if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
        return;
    case State::Color:
        takeColor(front->getColor());
        continueAfter(kRunDownSeconds);
        return;
    case State::Transform:
        playSound("sounds/battle_four_hit.mp3", false);
        // If the effect can be added, the piece itself stays and only the timer runs. Otherwise
        // the piece plays its death, which ends in the destroy animation.
        if (getParent() && addSpineEffect(false, "bonus_item_show", "show", nullptr, nullptr, getParent(), 36)) {
            continueAfter(kRunDownSeconds);
            return;
        }
        playDead();
        return;
    case State::Destroy: playDead(); return;
    default:
        if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
        return;
    }
}

// The queue must not be empty. Only a front Show whose getTimes() is not above zero can be cut; in
// any other case the result is false and the request has not been moved from, so the caller still
// owns its contents.
bool TileAnimal::cutShow(Animation& request) {
    Animation& front = _animations.front();
    if (front.state != State::Show || front.getTimes() > 0) return false;
    eng::RefPtr<TileSprite> keep(this);
    if (_spine.node) {
        _spine.node->clearTrack(0);
    } else {
        stopActionByTag(kShowActionTag);
        setScale(1.f);
    }
    // The show is moved out before the pop, because front refers into the queue and is dead
    // afterwards. Its callbacks run last, when the queue already holds the new request, so code
    // they call sees the final state.
    Animation show = std::move(front);
    _animations.pop_front();
    _animations.push_back(std::move(request));
    show.runCallback();
    // A paused or locked view keeps the new request queued and does not start it here.
    if (!_paused && _lockCount == 0) playAnimation();
    return true;
}

// True tells the caller that the request was taken over and is already in the queue; false leaves
// it to the caller.
bool TileAnimal::mergeAnimation(Animation& request) { return cutShow(request); }

// The level is the type less 64, so type 66 loops "stand_add_2_move".
void TileAddStep::standAnimation() { loopStand(format("stand_add_%d_move", getLevel())); }

// ---- wrap ----

void TileWrap::initialize() {
    // The base runs first because it sets the gem file and the falling and rebound names; the
    // stand file is then replaced below while those names stay.
    TileAnimal::initialize();
    // One test picks both the skeleton and the broken particle, so the two come from the same set
    // of art.
    const bool element = qk::EditorDataManager::getInstance()->getSpineAnimationDataBy("bomb_element") != nullptr;
    _spine.files[State::Stand] = element ? "bomb_element" : "remove_boom";
    if (_property.bonus) _spine.files[State::Bonus] = "bushu_hsx";
    _particleNames[State::Broken] = element ? "bomb_element" : "town_poom";
    _soundNames[State::Broken] = "sounds/battle_bomb_small.mp3";
}

// The base starts "bomb" on track 0, then the listener is added for skinned skeletons only, as the
// test below lets no other through.
void TileWrap::drawBroken(const Animation& front) {
    TileSpecialPiece::drawBroken(front);
    if (!_skinMode || !hasAnimation("bomb")) return;
    _spine.node->setEventNameListener([this](skel::TrackEntry*, const std::string& name) {
        // The listener stays on the node after this request, so an event that arrives with an
        // empty queue or another request in front is ignored.
        if (name != "boom" || _animations.empty() || _animations.front().state != State::Broken) return;
        eng::RefPtr<TileSprite> keep(this);
        _animations.front()(1, true);
    });
}

// Has to run before the stand, shine, show or broken animations, since _skinMode decides their
// names. Colour 3 uses "skin_3" with plain names such as "stand" if the skin exists; if not, the
// skin is cleared and the name becomes "item3_stand".
void TileSpecialPiece::updateSkin() {
    const std::string skin = format("skin_%d", _property.color);
    _skinMode = _spine.node && _spine.node->findSkin(skin);
    _spine.skin = _skinMode ? skin : std::string();
    if (_skinMode) _spine.node->setSkin(skin);
}

// A bonus piece gets no stand loop here.
void TileSpecialPiece::standAnimation() {
    if (_property.bonus || !_spine.node) return;
    loopStand(_skinMode ? "stand" : format("item%d_stand", _property.color));
}

void TileSpecialPiece::shineAnimation(int n) {
    (void)n;
    if (_skinMode || _property.bonus || !hasAnimation("special")) return;
    _spine.node->setAnimation(0, "special", false);
    // Queued behind "special" on the same track, so the piece returns to its stand loop without a
    // listener.
    _spine.node->addAnimation(0, format("item%d_stand", _property.color), true);
}

// Skinned skeletons use "bomb"; the rest prefer a shared "item_bomb" over the one named by colour.
// The particle is added even without a skeleton, one layer below the piece in the same parent.
void TileSpecialPiece::drawBroken(const Animation& front) {
    (void)front;
    if (_spine.node) {
        const std::string name = _skinMode                  ? "bomb"
                                 : hasAnimation("item_bomb") ? "item_bomb"
                                                             : format("item%d_bomb", _property.color);
        if (hasAnimation(name)) _spine.node->setAnimation(0, name, false);
    }
    addParticleEffect(State::Broken, getParent(), getLocalZOrder() - 1);
}

// Cases that break reach the shared timing at the end; those that return have arranged their own
// continuation. A Show whose animation is missing breaks too, so it still finishes.
void TileSpecialPiece::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    switch (front->state) {
    case State::Show: {
        const std::string name = _skinMode          ? "show"
                                 : _property.bonus ? bonusShowName()
                                                   : format("item%d_show", _property.color);
        if (!hasAnimation(name)) break;
        skel::TrackEntry* entry = _spine.node->setAnimation(0, name, false);
        _spine.node->setTrackCompleteListener(entry, [this](skel::TrackEntry*) {
            eng::RefPtr<TileSprite> keep(this);
            // The bonus is popped before the queue moves on, so the next request does not start
            // with the bonus look in place.
            if (_property.bonus) popBonusAnimation();
            playAnimation();
        });
        return;
    }
    case State::Broken:
        drawBroken(*front);
        playSound(State::Broken, false);
        break;
    case State::Color:
        // The colour is stored first because updateSkin builds the skin name from it.
        _property.color = front->getColor();
        updateSkin();
        break;
    case State::Destroy: playDestroyAnimation(); return;
    default: break;
    }
    if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
}

// ---- chameleon ----

void TileChameleon::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    if (front->state == State::Broken) {
        if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
        return;
    }
    // Zero times marks the request as used up before the call below looks at the queue again. The
    // recursion ends when beginRequest returns null or a Broken request is in front.
    front->setTimes(0);
    playAnimation();
}

// ---- special pairs ----

void TileCollide::initialize() {
    _spine.files[State::Stand] = "boom";
    _shake[0] = 0.5f;
}

// The row test gives "heng" for two cells in one row and "shu" otherwise. A skeleton that has that
// plain name uses it for any pair; failing that, two wraps in a row give "heng_bomb" and a wrap
// with a line piece "heng_special". Two line pieces give an empty name. The kinds are read from
// the views on the board, so both pieces must still be in their cells.
std::string TileCollide::collision(const Animation& front) const {
    const IntCoord a = front.coord(0);
    const IntCoord b = front.coord(1);
    const std::string base = a.row == b.row ? "heng" : "shu";
    if (hasAnimation(base)) return base;
    GameBoardLogic* logic = front.getLogic();
    const TileSprite* va = mainView(logic, a);
    const TileSprite* vb = mainView(logic, b);
    const TileConst ka = va ? va->getKind() : None;
    const TileConst kb = vb ? vb->getKind() : None;
    auto line = [](TileConst k) { return k == Missile || k == MissileColumn; };
    if (ka == Wrap && kb == Wrap) return hasAnimation(base + "_bomb") ? base + "_bomb" : std::string();
    if ((ka == Wrap && line(kb)) || (kb == Wrap && line(ka))) {
        return hasAnimation(base + "_special") ? base + "_special" : std::string();
    }
    return std::string();
}

void TileCollide::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    if (front->state == State::Bomb) {
        if (qk::ParticleGroup* g = addParticleEffect("hd_battle_qipao", this, 1)) {
            // Moves the particle half a cell to the right of where it was placed.
            g->setPosition(g->getPosition() + eng::Vec2(kCellSize / 2.f, 0.f));
        }
        addParticleEffect("hd_pengzhuang", this, 1);
        continueAfter(kRunDownSeconds);
        return;
    }
    if (front->state != State::Broken) {
        if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
        return;
    }
    // Chosen before the loop below takes the pieces off the board, because collision looks them up
    // there.
    const std::string name = collision(*front);
    GameBoardLogic* logic = front->getLogic();
    BoardViewHooks* view = logic ? logic->boardView : nullptr;
    for (int i = 0; i < 2; ++i) {
        const IntCoord c = front->coord(size_t(i));
        TileSprite* piece = view && c != IntCoord::NPOS ? dynamic_cast<TileSprite*>(view->takeTile(c, TileZOrderItem)) : nullptr;
        if (!piece) continue;
        // Holds the piece while it changes parents or is removed.
        eng::RefPtr<TileSprite> keep(piece);
        // The first cell's piece goes into slot "yuansu1" and the second's into "yuansu2", so the
        // skeleton's animation carries them. With no animation, or no such slot, the piece is
        // simply removed.
        if (name.empty() || !addSlotChild(format("yuansu%d", i + 1), piece)) {
            piece->removeTile();
            continue;
        }
        piece->addParticleEffect("pengzhuang_gaoguang", piece, 1);
        if (eng::Node* glow = piece->getChildByName("element_move")) glow->setVisible(false);
    }
    // A name that is not empty has passed hasAnimation in collision, so the skeleton node is there
    // to use.
    if (!name.empty()) {
        skel::TrackEntry* entry = _spine.node->setAnimation(0, name, false);
        _spine.node->setTrackCompleteListener(entry, [this](skel::TrackEntry*) {
            for (int i = 1; i <= 2; ++i) {
                for (eng::Node* n : getSlotChildren(format("yuansu%d", i))) n->setVisible(false);
            }
            shake();
        });
    }
    // The request is timed on its own and does not wait for the collision track, whose listener
    // only hides the pieces and shakes.
    if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
}

void TileCollideWrapWrap::initialize() {
    // Falls back to the effect skeleton of the piece's colour when there is no "double_bomb" data.
    _spine.files[State::Stand] = qk::EditorDataManager::getInstance()->getSpineAnimationDataBy("double_bomb") ? "double_bomb" : format("effect_gem_%d", _property.color);
    _particleNames[State::Active] = "element_bomb_2";
    _soundNames[State::Active] = "sounds/battle_bomb_big.mp3";
}

void TileCollideWrapWrap::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    if (front->state != State::Active) {
        if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
        return;
    }
    playSound(State::Active, false);
    addParticleEffect(State::Active, this, 1);
    // The two names belong to the two possible skeletons. With no skeleton node the end of the
    // shader effect moves the queue on; with a node that lacks the animation, the timer does.
    if (playAndContinue(0, hasAnimation("bomb") ? "bomb" : "gem_type03_release")) return;
    if (!_spine.node) {
        addShaderEffect(front->getLogic(), None, [this] { playAnimation(); });
        return;
    }
    continueAfter(kRunDownSeconds);
}

// ---- mix flash ----

void TileMixAnimal::playStreak(const eng::Vec2& offset, float degrees, const Callback& done) {
    qk::ParticleGroup* streak = addParticleEffect("town_yuansu_2", this, 1);
    if (!streak) {
        // Still reports an end when no particle could be made, because the caller counts one for
        // each streak.
        if (done) scheduleOnce(done, 0.1f);
        return;
    }
    const eng::Vec2 centre = streak->getPosition();
    // The offset is in cells: (2, 0) starts two cells to the right and slides back to the centre.
    streak->setPosition(centre + offset * kCellSize);
    streak->setRotation(degrees);
    streak->setOpacity(0);
    streak->setScaleY(0.125f);
    // The steps last 2, 4, 3, 2 and 1 forty-eighths of a second, so done is called after 0.25
    // seconds. The move below takes 0.1875, or nine forty-eighths, and reaches the centre just as
    // the third step ends, before the streak thins and fades.
    eng::FiniteTimeAction* look = eng::Sequence::create(
        eng::DelayTime::create(1.f / 24.f),
        eng::Spawn::create(eng::ScaleTo::create(1.f / 12.f, 1.f), eng::FadeTo::create(1.f / 12.f, 255)),
        eng::ScaleTo::create(1.f / 16.f, 1.f, 0.75f),
        eng::Spawn::create(eng::ScaleTo::create(1.f / 24.f, 1.f, 0.25f), eng::FadeTo::create(1.f / 24.f, 160)),
        eng::DelayTime::create(1.f / 48.f), eng::CallFunc::create([done] {
            if (done) done();
        }));
    streak->runAction(eng::Spawn::create(look, eng::MoveTo::create(0.1875f, centre)));
}

void TileMixAnimal::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    if (front->state != State::Active) {
        if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
        return;
    }
    // This type has one particle and no streaks; the particle's end callback moves the queue on.
    if (_property.type == 10017) {
        addParticleEffect("town_yuansu_1", this, 0, [this] { continueAfter(kRunDownSeconds); }, true);
        return;
    }
    addParticleEffect("town_yuansu_0", this, 0);
    GameBoardActionDataSet* action = front->getAction();
    struct Ray {
        eng::Vec2 offset;
        float degrees;
    };
    // Cells away from the origin come first, one ray each. The origin is handled in a second pass,
    // because its angle may depend on the first outer cell wherever the origin stands in the list.
    std::vector<Ray> rays;
    if (action) {
        const IntCoord origin = action->coord1;
        float firstAngle = 90.f;
        bool haveFirst = false;
        for (const IntCoord& c : action->coords1) {
            // Rows grow downwards and y grows upwards, hence the minus sign. A cell one row above
            // the origin gives (0, 1) and an angle of 180; one to the right gives (1, 0) and 90.
            const eng::Vec2 d(float(c.column - origin.column), -float(c.row - origin.row));
            if (d == eng::Vec2::ZERO) continue;
            const float a = 90.f + std::atan2(d.y, d.x) * 180.f / kPi;
            if (!haveFirst) firstAngle = a, haveFirst = true;
            rays.push_back({d, a});
        }
        for (const IntCoord& c : action->coords1) {
            if (c != origin) continue;
            // The centre streak is at 90 by default and at 0 for 7. For 9 there are two, at 90 and
            // 0, and for 10 it takes the angle of the first outer cell, or 90 if there is none.
            const int special = action->noPiece;
            const float a = special == 10 ? firstAngle : 90.f;
            rays.push_back({eng::Vec2::ZERO, special == 7 ? a - 90.f : a});
            if (special == 9) rays.push_back({eng::Vec2::ZERO, a - 90.f});
        }
    }
    // Only the end of a streak moves the queue on below, so a request without rays needs the
    // timer.
    if (rays.empty()) {
        continueAfter(kRunDownSeconds);
        return;
    }
    // Shared by the callbacks, which run after this function has returned. With three rays, the
    // third to end continues the queue.
    auto left = std::make_shared<size_t>(rays.size());
    for (const Ray& r : rays) {
        playStreak(r.offset, r.degrees, [this, left] {
            if (--*left == 0) continueAfter(kRunDownSeconds);
        });
    }
}

// ---- win-streak reward ----

void TileStreak::initialize() { _spine.files[State::Stand] = "5streak"; }

void TileStreak::playAnimation() {
    Animation* front = beginRequest();
    if (!front) return;
    // The number is the type less 10042, so type 10043 plays "open1".
    if (front->state == State::Show && playAndContinue(0, format("open%d", int(_property.type) - 10042))) return;
    if (!playWithPlayer(*front)) continueAfter(kRunDownSeconds);
}

namespace {

// Stage of a show whose rewards are still playing, and of one whose have.
constexpr int32_t kRewardsPlaying = 10;
constexpr int32_t kRewardsDone = 11;
// Reward keys count up from here: 10200 makes a line piece, 10201 a wrap and 10202 a bird. The key
// 10203 closes that range and gives moves.
constexpr int32_t kLineReward = 10200;
constexpr int32_t kMovesReward = 10203;
// More units than a board has cells is a bad count.
constexpr int32_t kMaxUnits = 64;

} // namespace

// True lets the request end and false holds it. The first end of a show queues the rewards and
// holds it, further calls hold it while they play, and the done stage lets it go. A show that
// queues nothing ends on the first call.
bool TileStreak::onAnimationEnded(Animation& front) {
    if (front.state != State::Show || front.stage == kRewardsDone) return true;
    if (front.stage == kRewardsPlaying) return false;
    GameBoardActionDataSet* action = front.getAction();
    _outstanding = action ? queueRewards(front.getLogic(), action) : 0;
    if (_outstanding == 0) {
        front.stage = kRewardsDone;
        return true;
    }
    front.stage = kRewardsPlaying;
    // The box is hidden while its rewards play, but the view must live on to count them.
    setVisible(false);
    return false;
}

int TileStreak::queueRewards(GameBoardLogic* logic, GameBoardActionDataSet* action) {
    if (!logic) return 0;
    using Action = GameBoardActionDataSet;
    std::vector<std::unique_ptr<Action>> rewards;
    // A copy, so that taking cells from the back leaves the action's own list as it was.
    std::vector<GameItemData*> cells = action->cells;
    for (const auto& [reward, count] : action->intMap) {
        if (reward == kMovesReward && count > 0) {
            // Moves need no cell: the whole count travels in one action, which counts as a single
            // reward.
            auto moves = Action::create(BoardActionAddMoves, float(Action::UNLIMITED_BUDGET));
            moves->param = count;
            rewards.push_back(std::move(moves));
            continue;
        }
        if (reward < kLineReward || reward >= kMovesReward) continue;
        // Each unit uses up one cell, so a count of 3 with two cells left makes at most two
        // changes. A null cell or a failed create loses its unit and is not counted. A count of
        // zero or less makes none.
        for (int32_t unit = 0; unit < std::min(count, kMaxUnits) && !cells.empty(); ++unit) {
            GameItemData* cell = cells.back();
            cells.pop_back();
            if (!cell) continue;
            auto change = Action::create(BoardActionItemTransform, float(Action::UNLIMITED_BUDGET), cell->coord);
            if (!change) continue;
            // A line reward picks between the two line kinds at even odds.
            change->kind = reward == kLineReward ? (eng::random()->lrand48() % 2 == 0 ? Missile : MissileColumn)
                                                 : reward == kLineReward + 1 ? Wrap
                                                                             : Bird;
            rewards.push_back(std::move(change));
        }
    }
    // Taken after the skips above, so it matches the callbacks to expect. Three rewards carry {0,
    // 3}, {1, 3} and {2, 3}.
    const int32_t total = int32_t(rewards.size());
    eng::RefPtr<TileStreak> keep(this);
    for (int32_t i = 0; i < total; ++i) {
        std::unique_ptr<Action>& reward = rewards[size_t(i)];
        reward->ints = {i, total};
        // Each callback holds a reference, which keeps the hidden box alive until its rewards have
        // reported.
        reward->callback = [keep] { keep->onComplete(); };
        logic->actionArray.push(ActionListGeneral, std::move(reward));
    }
    return total;
}

void TileStreak::onComplete() {
    // Goes on only for the last outstanding reward; a call when none is outstanding is ignored.
    if (_outstanding <= 0 || --_outstanding > 0) return;
    if (_animations.empty() || _animations.front().stage != kRewardsPlaying) return;
    eng::RefPtr<TileSprite> keep(this);
    // Set before playAnimation, because onAnimationEnded holds a show in the playing stage and
    // lets only a done one end.
    _animations.front().stage = kRewardsDone;
    playAnimation();
}
