#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/hooks/BoardTile.h"
#include "board/model/BoardConstants.h"
#include "board/tiles/TilePlayer.h"
#include "eng/Node.h"
#include "eng/Ref.h"

namespace eng {
struct PolygonInfo;
class Sprite;
class SpriteFrame;
class ActionInterval;
class ClippingNode;
} // namespace eng

namespace qk {
struct AnimationID;
class Spine;
class SkeletonAnimation;
class ParticleGroup;
class AniPlayer;
} // namespace qk

class GameItemData;
class BoardViewHooks;

// The view of one board element in one cell layer: its picture (a skeleton
// or a plain frame), its stand particle, and a queue of animation requests
// that it plays one after the other. Subclasses play the front request; the
// base keeps the books (delays, merging, repeats, callbacks, pause, lock).
// Explosions (broken) are played through the tile player, which holds the
// rule steps the board relies on.
class TileSprite : public eng::Node, public BoardTile {
public:
    using Animation = BoardTileRequest;
    using Callback = std::function<void()>;

    struct State {
        enum : int32_t {
            None = 0,
            Stand = 1,
            Show = 2,
            Bomb = 4,
            Recover = 5,
            Broken = 6,
            Sleep = 7,
            Active = 8,
            Move = 9,
            Color = 10,
            Transform = 11,
            Fly = 12,
            Bonus = 13,
            Destroy = 14,
            Locked = 15,
            Falling = 16,
            Rebound = 17,
        };
    };

    // Request states the board's tests name.
    static constexpr int32_t kStateShow = State::Show;
    static constexpr int32_t kStateBomb = State::Bomb;
    static constexpr int32_t kStateBroken = State::Broken;
    static constexpr int32_t kStateActive = State::Active;

    static constexpr float kCellSize = 70.f;
    // The skeleton slot that carries child views.
    static const char* const DEFAULT_SLOT_NAME;

    struct Property {
        TileConst type = None;
        AnimalTypeConfig color = AnimalColorNone;
        int32_t level = -1;
        bool bonus = false;
        std::vector<int32_t> params;
    };

    // A view without skeleton drawn from four corner pieces by its neighbours.
    struct Seamless {
        // Top-left, top-right, bottom-left, bottom-right.
        std::array<eng::WeakRef<eng::Sprite>, 4> corners;
        // Frame folder and sheet name of the pieces.
        std::string folder;
        std::string folder2;
    };
    // A ring of twelve half-cell pieces around the cell, gone where a
    // neighbour continues the shape.
    struct Stroke {
        std::array<eng::WeakRef<eng::Sprite>, 12> pieces;
        std::string folder;
        // Skeleton tracks 1 to 12 instead of sprites.
        bool useSkeleton = false;
    };
    static const std::array<eng::Vec2, 4> SEAMLESS_ANCHORPOINTS;
    static const std::array<eng::Vec2, 12> STROKE_ANCHORPOINTS;

    struct Spine {
        qk::Spine* node = nullptr; // a child
        std::map<int32_t, std::string> files;
        std::map<int32_t, std::string> names;
        std::string skin;
        bool aliasTexture = false;
    };

    // Kinds whose skeleton failed, never tried again; shared by all views.
    static std::map<TileConst, bool> usingSpine;
    static void resetForTests();

    // The outline of the frame's rectangle in "bubbles.png", made once per rectangle.
    static const eng::PolygonInfo& getBubblesPolygonInfo(const eng::SpriteFrame* frame);
    static size_t polygonCacheSize();

    // The factory: the view class of the Property's type; null for types 0 and 337.
    static TileSprite* create(const Property& property);
    static TileSprite* create(TileConst type, AnimalTypeConfig color, bool bonus, const std::vector<int32_t>& params);
    static TileSprite* create(TileConst type, AnimalTypeConfig color, const std::vector<int32_t>& params = {}) {
        return create(type, color, false, params);
    }
    static TileSprite* create(TileConst type, const std::vector<int32_t>& params) {
        return create(type, AnimalColorNone, false, params);
    }
    static TileSprite* create(TileConst type, bool bonus, const std::vector<int32_t>& params) {
        return create(type, AnimalColorNone, bonus, params);
    }
    // The view of one layer of a cell; null when that layer shows nothing.
    static TileSprite* create(const GameItemData& cell, int layer, bool bonus);
    // A bare view: only the node is initialised.
    static TileSprite* create();

    TileSprite* clone() const { return clone(_property); }
    TileSprite* clone(const Property& property) const;
    TileSprite* clone(bool bonus) const;

    const Property& getProperty() const { return _property; }
    const std::string& getClassName() const { return _className; }
    TileConst getKind() const override { return _property.type; }
    // The piece colour; getColor is the node's tint.
    AnimalTypeConfig getItemColor() const { return _property.color; }
    eng::Sprite* getSprite() const { return _sprite; }
    qk::Spine* getSpine() const { return _spine.node; }
    eng::Node* getParticleNode() const { return _particleNode; }
    const eng::Vec2& getPreviousPosition() const { return _previousPosition; }

    // ---- requests ----
    virtual void show(const Animation& a) { addAnimation(State::Show, a); }
    void broken(const Animation& a) override { addAnimation(State::Broken, a); }
    virtual void bomb(const Animation& a) { addAnimation(State::Bomb, a); }
    void recover(const Animation& a) override { addAnimation(State::Recover, a); }
    virtual void active(const Animation& a) { addAnimation(State::Active, a); }
    virtual void sleep(const Animation& a) { addAnimation(State::Sleep, a); }
    virtual void color(const Animation& a) { addAnimation(State::Color, a); }
    virtual void fly(const Animation& a) { addAnimation(State::Fly, a); }
    virtual void destroy(const Animation& a) { addAnimation(State::Destroy, a); }
    virtual void transform(const Animation& a) { addAnimation(State::Transform, a); }
    virtual void move(const Animation& a) { addAnimation(State::Move, a); }
    void show() { show(Animation()); }
    void broken() { broken(Animation()); }
    void bomb() { bomb(Animation()); }
    void recover() { recover(Animation()); }
    void active() { active(Animation()); }
    void sleep() { sleep(Animation()); }
    void color(AnimalTypeConfig c) { color(Animation().setColor(c)); }
    void fly() { fly(Animation()); }
    void destroy() { destroy(Animation()); }
    void transform() { transform(Animation()); }
    void move() { move(Animation()); }
    void falling();
    void rebound();
    void shine(int n);
    void enter(float delay, float duration, const Callback& callback) { enterAnimation(delay, duration, callback); }
    void exit(float delay, float duration, const Callback& callback) { exitAnimation(delay, duration, callback); }

    void addAnimation(int32_t state, Animation request);
    // True when the front request was completed (or none was there).
    bool popAnimation();
    void pauseAnimation();
    void resumeAnimation();
    void lockAnimation() { ++_lockCount; }
    void unlockAnimation();
    void delayPlayAnimation(float delay) { delayPlayAnimation(nullptr, delay); }
    void delayPlayAnimation(const Callback& callback, float delay);
    // Plays on the next scheduler pass.
    void performPlayAnimation();
    // Every request still queued or waiting out its delay completes now.
    void completeAllAnimations();

    const std::deque<Animation>& animations() const { return _animations; }
    bool isPaused() const { return _paused; }
    int32_t getLockCount() const { return _lockCount; }
    int32_t getLastState() const { return _lastState; }
    size_t delayedCount() const { return _delayed.size(); }

    // The tile player's explosion (the board's rule steps).
    bool isPlaying() const { return _player && _player->isPlaying(); }
    bool isLogicUpdating() const { return _player && _player->isLogicUpdating(); }
    const Animation& currentAnimation() const { return _player->currentAnimation(); }
    // One frame of the explosion's rule steps.
    void onLogicUpdate(float dt);
    void update(float dt) override;

    // ---- look ----
    virtual void refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord) {
        (void)logic;
        (void)coord;
    }
    void refreshWithLogic(GameBoardLogic* logic, const IntCoord& coord, float delay);
    virtual int32_t getLevel() const { return 0; }
    virtual void setLevel(int32_t level) { (void)level; }
    virtual int32_t getMaxLevel() const { return 0; }
    int32_t getLocalZOrderOffset() const { return _zOrderOffset; }
    void setZOrderOffset(int32_t offset) { _zOrderOffset = offset; }
    virtual void setFlipX(bool flip);
    virtual void setFlipY(bool flip);
    TileSprite* addTo(eng::Node* parent);
    TileSprite* addTo(eng::Node* parent, int z);
    TileSprite* addTo(eng::Node* parent, int z, int tag);
    TileSprite* addTo(eng::Node* parent, int z, const std::string& name);
    void popBonusAnimation();
    virtual void showTouchEffect();
    virtual void hideTouchEffect(bool immediate);
    virtual void playDestroyAnimation();
    virtual bool hasBrotherAt(const IntCoord& coord, GameBoardLogic* logic) const {
        (void)coord;
        (void)logic;
        return false;
    }

    // ---- joins with the same element around ----
    // The 8-neighbour mask of coord; a neighbour in extra always joins.
    uint8_t brotherStatusAtAround(const IntCoord& coord, GameBoardLogic* logic,
                                  const std::vector<IntCoord>& extra) const;
    void seamlessWithLogic(const IntCoord& coord, GameBoardLogic* logic, const std::vector<IntCoord>& extra = {});
    // The corners of the neighbours' views in the layer.
    void seamlessAroundWithLogic(const IntCoord& coord, GameBoardLogic* logic, int layer,
                                 const std::vector<IntCoord>& extra = {});
    void strokeWithLogic(const IntCoord& coord, GameBoardLogic* logic);
    void strokeAroundWithLogic(const IntCoord& coord, GameBoardLogic* logic, int layer);
    const Seamless& getSeamless() const { return _seamless; }
    const Stroke& getStroke() const { return _stroke; }

    using eng::Node::setPosition;
    void setPosition(const eng::Vec2& position) override;
    void setPositionX(float x) override;
    void setPositionY(float y) override;

    // ---- skeleton ----
    bool hasSpine() const { return hasSpine(State::Stand); }
    bool hasSpine(int32_t state) const;
    qk::Spine* createSpine(int32_t state) const;
    float getTime() const;
    void setTime(float t);
    qk::SkeletonAnimation* getSkeletonAnimation() const;
    bool addSlotChild(eng::Node* node) { return addSlotChild(DEFAULT_SLOT_NAME, node); }
    bool addSlotChild(const std::string& slot, eng::Node* node);
    eng::Node* getSlotChild(const std::string& slot = DEFAULT_SLOT_NAME) const;
    void removeSlotChild(const std::string& slot, bool cleanup);
    void removeAllSlotChildren(const std::string& slot, bool cleanup);
    std::vector<eng::Node*> getSlotChildren(const std::string& slot = DEFAULT_SLOT_NAME) const;

    // Runs once after delay on the node (the view when null).
    void scheduleOnce(const Callback& callback, float delay, eng::Node* node = nullptr);

    // ---- effects ----
    // Puts the effect on the parent (the view when null): at the view's place
    // in the view's own parent, else at the parent's centre.
    eng::Node* addEffect(eng::Node* parent, eng::Node* effect, int z);
    // The fifth argument: call back 0.1 s later when the group does not exist.
    qk::ParticleGroup* addParticleEffect(const std::string& name, eng::Node* parent = nullptr, int z = 0,
                                         const Callback& callback = nullptr, bool callAnyway = false);
    qk::ParticleGroup* addParticleEffect(int32_t state, eng::Node* parent = nullptr, int z = 0,
                                         const Callback& callback = nullptr, bool callAnyway = false);
    static bool hasParticle(const std::string& name);
    qk::ParticleGroup* addAnyParticleEffect(const std::vector<std::string>& names, eng::Node* parent = nullptr,
                                            int z = 0, const Callback& callback = nullptr, bool callAnyway = false);
    static void performRemoveParticleEffect(qk::ParticleGroup* group);

    using EventCallback = std::function<void(const std::string& event)>;
    qk::Spine* addSpineEffect(bool loop, const std::string& file, const std::string& animation,
                              const Callback& callback = nullptr, const EventCallback& eventCallback = nullptr,
                              eng::Node* parent = nullptr, int z = 0, float delay = 0.f);
    qk::Spine* addSpineEffect(bool loop, const std::string& file, const std::string& animation,
                              const Callback& callback, const std::map<std::string, Callback>& events,
                              eng::Node* parent = nullptr, int z = 0, float delay = 0.f);
    qk::Spine* addSpineEffect(const std::string& file, const std::string& animation,
                              const Callback& callback = nullptr) {
        return addSpineEffect(false, file, animation, callback);
    }

    // An animation player; play-once players leave 0.1 s after they have played.
    qk::AniPlayer* addAniPlayerEffect(const qk::AnimationID& id, eng::Node* parent = nullptr, int z = 0,
                                      const Callback& callback = nullptr);

    eng::ClippingNode* addClipper(eng::Node* parent, int z);
    eng::ClippingNode* addClipper(int z) { return addClipper(this, z); }

    int playSound() { return playSound(State::Stand, false); }
    int playSound(int32_t state, bool loop);
    int playSound(const std::string& name, bool loop);
    void stopSound(int id);

    void setShakeEnabled(bool on) { _shakeEnabled = on; }
    void setShakeParameters(float a, float b, float c) { _shake = {a, b, c}; }
    void shake(eng::Node* node, float duration, float interval, float delay);
    void shake(float duration, float interval, float delay);
    void shake() { shake(_shake[0], _shake[1], _shake[2]); }

    struct Curve {
        eng::Vec2 control1, control2;
    };
    // The control points of an arc from one point to another; angle in
    // degrees, sideSign +1 or -1 the random side.
    static Curve bezierCurve(const eng::Vec2& from, const eng::Vec2& to, float angle, bool sign, int sideSign);
    static eng::ActionInterval* bezierTo(float duration, const eng::Vec2& from, const eng::Vec2& to,
                                         float angle = 45.f, bool sign = true);
    static eng::ActionInterval* bezierTo(float duration, const eng::Vec2& from, const eng::Vec2& to, bool sign) {
        return bezierTo(duration, from, to, 45.f, sign);
    }

    // ---- effects of the element views ----
    // Asks the logic's board view to play its shader burst for the kind (the
    // view's own when None) at the view's world position; false when no board
    // view plays it, and then the callback runs 0.1 s later.
    bool addShaderEffect(GameBoardLogic* logic, TileConst kind = None, const Callback& callback = nullptr);
    // The animation player of the named effect record, played once or with
    // the play state; a name without a record calls back 0.1 s later.
    qk::AniPlayer* addAniPlayerEffect(const std::string& name, eng::Node* parent = nullptr, int z = 0,
                                      const Callback& callback = nullptr);
    qk::AniPlayer* addAniPlayerEffect(const std::string& name, int playState, eng::Node* parent, int z,
                                      const Callback& callback);

    void setTilePosition(const eng::Vec2& at) override { setPosition(at); }
    void setTileOrder(int order) override { setLocalZOrder(order); }
    void removeTile() override;
    void setTicking(bool on) override;

    // ---- moves between parents, and the element views' play step ----
    // Each move keeps the view alive across it.
    // The board view of a request's logic; null without either.
    static BoardViewHooks* boardViewOf(GameBoardLogic* logic);
    using SlotFilter = std::function<bool(eng::Node*)>;
    // A plain node holding the tile views of the listed layers of a cell: the
    // views themselves (out of the board view) or, with clone, copies.
    eng::Node* pack(GameBoardLogic* logic, const IntCoord& coord, bool clone) {
        return pack(logic, coord, _packLayers, clone);
    }
    eng::Node* pack(GameBoardLogic* logic, const IntCoord& coord, const std::vector<TileZOrder>& layers, bool clone);
    // Puts every tile view of the node back into the cell, each at its layer.
    void unpack(eng::Node* node, GameBoardLogic* logic, const IntCoord& coord);
    TileSprite* pushSlotChild(GameBoardLogic* logic, const IntCoord& coord, int layer) {
        return pushSlotChild(DEFAULT_SLOT_NAME, logic, coord, layer);
    }
    TileSprite* pushSlotChild(const std::string& slot, GameBoardLogic* logic, const IntCoord& coord, int layer);
    TileSprite* pullSlotChild(GameBoardLogic* logic, const IntCoord& coord, int layer) {
        return pullSlotChild(DEFAULT_SLOT_NAME, logic, coord, layer);
    }
    TileSprite* pullSlotChild(const std::string& slot, GameBoardLogic* logic, const IntCoord& coord, int layer);
    eng::RefPtr<eng::Node> shiftSlotChild(const std::string& slot, bool cleanup);
    void switchSlotChildren(const std::string& fromSlot, const std::string& toSlot, const SlotFilter& filter = nullptr);

protected:
    // The front request after the queue's books, its times counted down; null
    // when the front one has just ended or the tile player still plays.
    Animation* beginRequest();
    // Hands a broken request to the tile player, which plays the rule steps
    // and continues when they end; false, doing nothing, for any other.
    bool playWithPlayer(Animation& front);
    // The pause before a request with nothing to play ends.
    static constexpr float kRunDownSeconds = 0.02f;
    // Ends the front request and moves on, now or after a pause.
    void continueAnimation();
    void continueAfter(float seconds);
    // A continuation for later (a completion, an effect's end) that does
    // nothing once the request it was made for has given way to another.
    Callback continuation();
    // Plays a skeleton animation once, continuing when it completes; false
    // (nothing played) when the skeleton or the animation is missing.
    bool playAndContinue(int track, const std::string& name, bool backwards = false);
    bool hasAnimation(const std::string& name) const;
    bool hasEvent(const std::string& name) const;
    // Loops the animation on track 0; false without it.
    bool loopStand(const std::string& name, bool backwards = false);
    // The front request's callbacks, called once and cleared.
    void fireCallbacks();
    // A "drop" event of the skeleton fires the front request's callbacks.
    void fireCallbacksOnDrop();
    // Lowers the kind by one; the level follows it.
    void lowerKind() { _property.type = TileConst(int32_t(_property.type) - 1); }
    // Redraws the frame picture for the current Property; hides the view when
    // visible is false.
    void redrawPicture(bool visible = true);
    // Counts the requests started by beginRequest.
    uint64_t _requestSerial = 0;

protected:
    TileSprite() = default;
    ~TileSprite() override;

    virtual bool init(const Property& property);
    // init of a Property of the kind, colour and parameters.
    bool initTile(TileConst kind, AnimalTypeConfig color, const std::vector<int32_t>& params);
    // Leaving the scene completes every request still held.
    void cleanup() override;
    void onEnter() override;

    // Hooks of the look.
    virtual void initialize() {}
    virtual void initAnimation();
    virtual bool initSpine();
    virtual bool initParticle();
    virtual bool initSprite();
    virtual bool initLabel() { return false; }
    virtual void layout() {}
    virtual void updateSkin() {}
    // A frame for the Property, on the given sprite or a new one; null when missing.
    eng::Sprite* createSprite(eng::Sprite* existing = nullptr) const;

    // Hooks of the queue.
    virtual void playAnimation();
    virtual bool mergeAnimation(Animation& request) {
        (void)request;
        return false;
    }
    virtual void standAnimation() {}
    virtual void fallingAnimation();
    virtual void reboundAnimation();
    virtual void shineAnimation(int n) { (void)n; }
    virtual void enterAnimation(float delay, float duration, const Callback& callback);
    virtual void exitAnimation(float delay, float duration, const Callback& callback) {
        (void)delay;
        (void)duration;
        (void)callback;
    }
    virtual void onAnimationPause() {}
    virtual void onAnimationResume() {}
    virtual void onAnimationBegan(Animation& front) { (void)front; }
    virtual bool onAnimationEnded(Animation& front) {
        (void)front;
        return true;
    }
    virtual void onLogicUpdate(Animation& front, float dt);

    TilePlayer& player() const { return *_player; }

    // ---- for the element views ----
    // "%d" formatted with n.
    static std::string format(const char* pattern, int n);
    // Takes the colour: the skin again with a skeleton, else the picture redrawn.
    void takeColor(AnimalTypeConfig color);
    // The skin becomes "skin_<colour>".
    void applyColorSkin();

    bool _fitToCell = true;
    Property _property;
    eng::Node* _particleNode = nullptr;
    eng::Sprite* _sprite = nullptr;
    std::map<int32_t, std::string> _particleNames;
    std::map<int32_t, std::string> _soundNames;
    std::vector<TileZOrder> _packLayers;
    bool _shakeEnabled = true;
    std::array<float, 3> _shake{{0.f, 0.f, 0.f}};
    Spine _spine;
    Seamless _seamless;
    Stroke _stroke;
    std::deque<Animation> _animations;
    bool _paused = false;
    int32_t _lockCount = 0;
    int32_t _lastState = 0;
    std::string _className = "TileSprite";
    eng::Vec2 _previousPosition;
    int32_t _zOrderOffset = 0;

private:
    friend struct TileFactory;

    // The skeleton's animation named for the state; null when it has none.
    const std::string* spineAnimation(int32_t state) const;
    // Loads the seamless folder's sheet; clears the folder when it cannot.
    bool loadSeamlessSheet();
    // Sets the frame on the piece's sprite, making it when there is none.
    eng::Sprite* placePiece(eng::WeakRef<eng::Sprite>& piece, const std::string& frame, const eng::Vec2& anchor,
                            bool flipX);
    // Queues a request of the state that runs run when done, when the
    // skeleton has the state's animation and requests are pending; else runs it.
    void queueOrRun(int32_t state, const Callback& run);
    // A key of this view's own for one-shot schedules.
    std::string nextKey(const char* prefix);
    Animation takeFront();

    std::unique_ptr<TilePlayer> _player;
    std::map<std::string, std::pair<int32_t, Animation>> _delayed;
    uint64_t _keys = 0;
    bool _leaving = false;
};
