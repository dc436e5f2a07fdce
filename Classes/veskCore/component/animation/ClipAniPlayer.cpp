/*
 * Plays frame animations by composing each frame from sprites, one per layer, that are made once
 * and reused. A step draws the current frame if it is marked as changed, advances the clock, and
 * refreshes the debug boxes; it is run from visit when the player updates itself and from update
 * otherwise. Setters do not draw: they change the action, frame or direction and raise
 * _frameChanged for the next step. The animation data must be in place before an action or frame
 * is chosen, because frame numbers are clamped against it, and the sprites must be rebuilt when
 * the data is replaced.
 */
#include "veskCore/component/animation/ClipAniPlayer.h"

#include <cmath>
#include <new>

#include "eng/Camera.h"
#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/DrawNode.h"
#include "eng/FileUtils.h"
#include "eng/Program.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"
#include "veskCore/component/GlobleConfig.h"
#include "veskCore/component/SoundManager.h"
#include "veskCore/component/animation/AnimationData.h"
#include "veskCore/component/animation/EncryptManager.h"
#include "veskCore/component/animation/ShaderManager.h"
#include "veskCore/component/animation/SpriteEx.h"
#include "veskCore/component/editorData/EditorDataManager.h"
#include "veskCore/component/editorData/SceneCommonDataManager.h"

namespace qk {

namespace {

// Layers take their index as z order, so boxes lie above them as long as there are no more than
// 1000 layers.
constexpr int kBoxZ = 1000;
constexpr float kBoxLineWidth = 2;
// Returned by getGoAttackSequenceFrame when no attack box lies ahead; callers must not take it for
// a real waiting time.
constexpr int kNoAttack = 10000;

// How one placement kind is shown. mirrorPartner is the kind that shows the same picture mirrored
// in x: kind 1 is turned by 270, its partner 6 is mirrored and turned by 90, and 6 points back to
// 1. Partners agree on swapped, so drawLayer may read the sides after changing kind.
struct KindLook {
    bool mirrored;
    float rotation;
    bool swapped;
    int mirrorPartner;
};

// Sprite mirrored in x, then turned; swapped kinds exchange the module's sides.
const KindLook kKinds[8] = {
    {false, 0, false, 4}, {false, 270, true, 6}, {false, 180, false, 5}, {false, 90, true, 7},
    {true, 0, false, 0},  {true, 180, false, 2}, {true, 90, true, 1},    {true, 270, true, 3},
};

// Kinds index an eight-entry table, so a value outside 0 to 7 is treated as kind 0, unturned and
// unmirrored.
int validKind(int kind) { return kind >= 0 && kind < 8 ? kind : 0; }

} // namespace

// Shared by all clip players and read whenever a layer is drawn, so a change reaches a sprite at
// its next draw.
bool ClipAniPlayer::sUseAntialiasTextures_ = true;

ClipAniPlayer* ClipAniPlayer::create(const AnimationID& id) {
    return create(id.classId, id.actionId, id.sequence, id.selfUpdate, id.playState, id.playType);
}

ClipAniPlayer* ClipAniPlayer::create(int classId, int actionId, int sequence, bool selfUpdate, int playState,
                                     int playType) {
    std::shared_ptr<AnimationData> data = EditorDataManager::getInstance()->getAnimationDataBy(classId);
    // Checked before the player is allocated, so an animation without data costs nothing and
    // yields null.
    if (!data) return nullptr;
    return eng::finishCreate(new (std::nothrow) ClipAniPlayer(), [&](ClipAniPlayer* p) {
        return p->initWithData(data, classId, actionId, sequence, selfUpdate, playState, playType);
    });
}

ClipAniPlayer* ClipAniPlayer::create(const std::string& fileName, int actionId, int sequence, bool selfUpdate,
                                     int playState, int playType) {
    std::shared_ptr<AnimationData> data = EditorDataManager::getInstance()->getAnimationDataBy(fileName);
    if (!data) return nullptr;
    // The class id is looked up as well, because initWithData stores it and clone hands it on.
    const int classId = SceneCommonDataManager::getInstance()->getClassIDByAniFileName(fileName);
    return eng::finishCreate(new (std::nothrow) ClipAniPlayer(), [&](ClipAniPlayer* p) {
        return p->initWithData(data, classId, actionId, sequence, selfUpdate, playState, playType);
    });
}

bool ClipAniPlayer::initWithData(std::shared_ptr<AnimationData> data, int classId, int actionId, int sequence,
                                 bool selfUpdate, int playState, int playType) {
    if (!init() || !data) return false;
    _data = std::move(data);
    _classId = classId;
    // Forced, because _actionId starts at 0 and choosing action 0 would otherwise return early
    // without preparing the frame.
    setActionID(actionId, true);
    // Comes after the action, since setActionID rewinds and the clamp needs that action's frame
    // count. The two calls below pass false to keep the frame chosen here.
    setSequenceID(sequence);
    setPlayState(playState, false);
    setPlayType(playType, false);
    initAllPlayerAniChildren();
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setSelfUpdate(selfUpdate);
    return true;
}

// The copy shares the animation data and takes over action, frame, state, direction, suits, flip,
// rotation and scale. The play-over function, custom blend and i18n function are not carried over,
// and the current frame's elapsed time starts again at 0. The flag argument is ignored.
BaseAniPlayer* ClipAniPlayer::clone(bool) const {
    ClipAniPlayer* copy = new (std::nothrow) ClipAniPlayer();
    if (!copy) return nullptr;
    // Set on the bare object, so the suits are there before anything is drawn.
    copy->setSuitChangeMap(_suits);
    copy = eng::finishCreate(copy, [&](ClipAniPlayer* p) {
        return p->initWithData(_data, _classId, _actionId, 0, _selfUpdate, _playState, _playType);
    });
    if (!copy) return nullptr;
    copy->setFlippedX(_flippedX);
    copy->setSequenceID(_frame);
    copy->setRotation(getRotation());
    copy->setScale(getScaleX(), getScaleY());
    return copy;
}

void ClipAniPlayer::applyReset(const AnimationID& id) {
    setActionID(id.actionId, true);
    setSequenceID(id.sequence);
    setPlayState(id.playState, true);
    setPlayType(id.playType, true);
}

// Switches to another animation. With unchanged data the reset happens at once; with new data it
// is handed to the main thread, and the old animation stays in place until that task runs. If no
// data is found, the current animation goes on.
void ClipAniPlayer::resetAnimation(const AnimationID& id) {
    std::shared_ptr<AnimationData> data = EditorDataManager::getInstance()->getAnimationDataBy(id.classId);
    if (!data) return;
    if (data == _data) {
        applyReset(id);
        return;
    }
    // The player may be gone before the task runs, so the task holds it weakly and gives up if it
    // no longer exists. The data is captured as a shared pointer, which keeps it alive until then.
    eng::WeakRef<ClipAniPlayer> self(this);
    eng::Director::instance()->getScheduler()->performInMainThread([self, id, data] {
        ClipAniPlayer* player = self.get();
        if (!player) return;
        // Has to precede applyReset, which clamps frames against the data now in use.
        player->_data = data;
        player->_classId = id.classId;
        player->applyReset(id);
        // The new data may need a different number of layers, so the sprites are made afresh.
        player->initAllPlayerAniChildren();
    });
}

void ClipAniPlayer::setActionID(int actionId, bool force, bool) {
    if (!force && actionId == _actionId) return;
    _actionId = actionId;
    _lastSetAction = actionId;
    autoSetSequenceID();
    _playOver = false;
    _frameChanged = true;
}

// Rewinds for the current direction: with 8 frames, forward starts at 0 and backward at 7. It does
// not raise _frameChanged; the setters that call it do that themselves.
void ClipAniPlayer::autoSetSequenceID() {
    // An action without frames stays at frame 0.
    _frame = _playType == AniPlayTypeBackward ? std::max(getSequenceCount() - 1, 0) : 0;
    _elapsed = 0;
}

void ClipAniPlayer::setSequenceID(int sequence) {
    // Clamps to the frames of the current action: of 5 frames, 9 becomes 4 and -3 becomes 0. With
    // no frames the inner minimum is -1 at most and the outer maximum lifts it to 0.
    _frame = std::max(0, std::min(sequence, getSequenceCount() - 1));
    _elapsed = 0;
    _playOver = false;
    _frameChanged = true;
}

void ClipAniPlayer::setPlayState(int state, bool reset) {
    _frameChanged = true;
    _playState = state;
    if (reset) autoSetSequenceID();
    // Clearing the mark lets a one-shot report its end again, even if it is still on its last
    // frame.
    _playOver = false;
}

void ClipAniPlayer::setPlayType(int type, bool reset) {
    _frameChanged = true;
    _playType = type;
    if (reset) autoSetSequenceID();
    _playOver = false;
}

int ClipAniPlayer::getActionCount() const { return _data ? _data->getActionCount() : 0; }

int ClipAniPlayer::getSequenceCount(int actionId) const { return _data ? _data->getFrameCount(actionId) : 0; }

int ClipAniPlayer::getSuitChangeID(int image) const {
    auto it = _suits.find(image);
    return it == _suits.end() ? -1 : it->second;
}

// Only the map changes here. drawLayer reads it, so the new suit appears when a frame is next
// drawn.
void ClipAniPlayer::setSuitChange(int image, int suit) {
    if (suit < 0) {
        _suits.erase(image);
    } else {
        _suits[image] = suit;
    }
}

void ClipAniPlayer::setFlippedX(bool flipped) {
    // Must be tested before the base call, which overwrites _flippedX.
    if (flipped != _flippedX) _frameChanged = true;
    BaseAniPlayer::setFlippedX(flipped);
}

bool ClipAniPlayer::isKeyFrameDataNeedToDeal() const { return _data && _data->isKeyFrame(_actionId, _frame); }

int ClipAniPlayer::getKeyFrameBaseData(int actionId, int frame, int type) const {
    return _data ? _data->getKeyFrameBaseData(actionId, frame, static_cast<AnimationData::KeyFrameBaseType>(type)) : 0;
}

int ClipAniPlayer::getKeyFrameCustomData(int actionId, int frame, int key) const {
    return _data ? _data->getKeyFrameCustomData(actionId, frame, key) : 0;
}

eng::Rect ClipAniPlayer::getKeyFrameCustomZoneData(int actionId, int frame, int key) const {
    return _data ? _data->getKeyFrameCustomZoneData(actionId, frame, key) : eng::Rect(-1, -1, -1, -1);
}

bool ClipAniPlayer::isKeyFrameBaseDataExist(int actionId, int frame, int type) const {
    return _data &&
           _data->isKeyFrameBaseDataExist(actionId, frame, static_cast<AnimationData::KeyFrameBaseType>(type));
}

bool ClipAniPlayer::isKeyFrameCustomDataExist(int actionId, int frame, int key) const {
    return _data && _data->isKeyFrameCustomDataExist(actionId, frame, key);
}

bool ClipAniPlayer::isKeyFrameCustomZoneDataExist(int actionId, int frame, int key) const {
    return _data && _data->isKeyFrameCustomZoneDataExist(actionId, frame, key);
}

eng::Rect ClipAniPlayer::getAttackBox() const {
    return _data ? _data->getAttackBox(_actionId, _frame) : eng::Rect(-1, -1, -1, -1);
}

eng::Rect ClipAniPlayer::getCollisionBox() const {
    return _data ? _data->getCollisionBox(_actionId, _frame) : eng::Rect(-1, -1, -1, -1);
}

// The first layer's state stands for the whole player; there is none when the animation has no
// layers.
eng::ProgramState* ClipAniPlayer::getBaseGLProgramState() const {
    return _sprites.empty() ? nullptr : _sprites.front()->getProgramState();
}

// The name is kept so that rebuilt sprites and later texture changes use the same shader. An empty
// name only clears it: the sprites then get a plain setTexture when they are next drawn.
void ClipAniPlayer::setUseCustomFSHShader(const std::string& name) {
    _customShader = name;
    if (name.empty()) return;
    for (SpriteEx* sprite : _sprites)
        if (eng::ProgramState* state = ShaderManager::getInstance()->getOrCreateWithGLProgram(name, false))
            sprite->setProgramState(state);
}

// Applies to the sprites that exist now. The state is not stored, so it must be set again after
// the sprites are rebuilt; null is ignored.
void ClipAniPlayer::setGLProgramState(eng::ProgramState* state) {
    if (!state) return;
    for (SpriteEx* sprite : _sprites) sprite->setProgramState(state);
}

// Shared body of the typed setters. Sprites without a program state are passed over, and the value
// is not remembered for sprites made later.
template <class T>
void ClipAniPlayer::setUniformOnSprites(const std::string& name, const T& value) {
    for (SpriteEx* sprite : _sprites)
        if (eng::ProgramState* state = sprite->getProgramState()) state->setUniform(name, value);
}

void ClipAniPlayer::setUniformInt(const std::string& name, int value) { setUniformOnSprites(name, value); }
void ClipAniPlayer::setUniformFloat(const std::string& name, float value) { setUniformOnSprites(name, value); }
void ClipAniPlayer::setUniformVec2(const std::string& name, const eng::Vec2& value) { setUniformOnSprites(name, value); }
void ClipAniPlayer::setUniformVec3(const std::string& name, const eng::Vec3& value) { setUniformOnSprites(name, value); }
void ClipAniPlayer::setUniformVec4(const std::string& name, const eng::Vec4& value) { setUniformOnSprites(name, value); }
void ClipAniPlayer::setUniformMat4(const std::string& name, const eng::Mat4& value) { setUniformOnSprites(name, value); }

// Needs its own loop because a texture is bound through setTexture, not setUniform.
void ClipAniPlayer::setUniformTexture(const std::string& name, eng::Texture2D* texture) {
    for (SpriteEx* sprite : _sprites)
        if (eng::ProgramState* state = sprite->getProgramState()) state->setTexture(name, 0, texture);
}

// Throws away all children, including the debug boxes, and builds one hidden sprite per layer for
// the current data. Children added to the player from outside are removed too.
void ClipAniPlayer::initAllPlayerAniChildren() {
    removeAllChildren();
    _sprites.clear();
    // The box nodes were just removed with the other children. Clearing both pointers keeps
    // setShowColAtkBoxRect from touching the old nodes.
    _collisionNode = nullptr;
    _attackNode = nullptr;
    // Forced, because _boxesShown is already true and the call would otherwise return without
    // making new nodes.
    if (_boxesShown) setShowColAtkBoxRect(true, true);
    for (auto& entry : _zones) {
        entry.second.node = makeBoxNode();
    }
    const int layers = _data ? _data->getMaxLayers() : 0;
    for (int j = 0; j < layers; ++j) {
        SpriteEx* sprite = SpriteEx::create();
        if (!sprite) continue;
        // Stays hidden until drawLayer gives it a picture, so nothing half set up is shown.
        sprite->setVisible(false);
        addChild(sprite, j);
        _sprites.push_back(sprite);
    }
    if (!_customShader.empty()) setUseCustomFSHShader(_customShader);
    _frameChanged = true;
}

// Steps only for players driven from outside. A self-updating player is scheduled as well, but its
// step happens in visit, so this test prevents a double advance.
void ClipAniPlayer::update(float) {
    if (!_selfUpdate) step();
}

void ClipAniPlayer::visit(eng::Renderer& renderer, const eng::Mat4& parentTransform, uint32_t parentFlags) {
    const eng::Camera* camera = eng::Camera::getVisitingCamera();
    // With several cameras the scene is visited once for each. Drawing and stepping only for the
    // camera whose flag equals the mask exactly keeps the animation from running faster with every
    // extra camera.
    if (camera && camera->getCameraFlagBits() != getCameraMask()) return;
    if (_selfUpdate) step();
    BaseAniPlayer::visit(renderer, parentTransform, parentFlags);
}

void ClipAniPlayer::step() {
    // Drawn before the clock moves, so a newly set frame is on the sprites before its time starts
    // to count.
    if (_frameChanged) drawFrame();
    updateAnimation();
    drawBoxes();
    ++_steps;
}

// Puts the current frame on the sprites. An action frame refers to a frame by id, and that frame
// names a run of placements: with firstPlacement 40 and layerCount 3, sprites 0 to 2 show
// placements 40 to 42 and the rest are hidden. If the frame is missing, layers is 0 and every
// sprite is hidden.
void ClipAniPlayer::drawFrame() {
    _frameChanged = false;
    if (!_data) return;
    const AnimationData::ActionFrame* actionFrame = _data->getActionFrame(_actionId, _frame);
    const AnimationData::Frame* frame = actionFrame ? _data->getFrame(actionFrame->frameId) : nullptr;
    // A negative sound id means silence. The sound belongs to drawing the frame, so it starts each
    // time the frame is drawn.
    if (actionFrame && actionFrame->soundId >= 0 && _soundEnabled)
        SoundManager::getInstance()->playSound(actionFrame->soundId, false);
    const int layers = frame ? frame->layerCount : 0;
    for (std::size_t j = 0; j < _sprites.size(); ++j) {
        if (static_cast<int>(j) < layers) {
            drawLayer(_sprites[j], frame->firstPlacement + static_cast<int>(j));
        } else {
            _sprites[j]->setVisible(false);
        }
    }
}

// Follows placement to module to image and hides the sprite if a link is missing. Sprites are
// reused from frame to frame, so every property is set again here, even to its default; otherwise
// a layer would keep the look of the previous frame.
void ClipAniPlayer::drawLayer(SpriteEx* sprite, int placementIndex) {
    const AnimationData::Placement* p = _data->getPlacement(placementIndex);
    const AnimationData::Module* module = p ? _data->getModule(p->module) : nullptr;
    const AnimationData::Image* image = module ? _data->getImage(module->image) : nullptr;
    if (!image) {
        sprite->setVisible(false);
        return;
    }
    std::string path = image->path;
    if (_i18n) path = _i18n(path);
    auto suit = _suits.find(module->image);
    // A valid suit replaces the path outright, including one the i18n function supplied, and does
    // not pass through that function itself. The validity test guards the index on the next line.
    if (suit != _suits.end() && _data->isSuitIDVaild(module->image, suit->second))
        path = image->suits[static_cast<std::size_t>(suit->second)];

    eng::Texture2D* texture = nullptr;
    if (GlobleConfig::getInstance()->isStartUp()) {
        texture = EncryptManager::getInstance()->addEncryptImage(path);
    } else if (eng::FileUtils::instance()->exists(path)) {
        texture = eng::Director::instance()->getTextureCache()->addImage(path);
    }
    if (texture) {
        if (sUseAntialiasTextures_) {
            texture->setAntiAliasTexParameters();
        } else {
            texture->setAliasTexParameters();
        }
    }
    if (_customShader.empty()) {
        sprite->setTexture(texture);
    } else {
        sprite->setTextureWithCustomGLShader(texture, _customShader);
    }
    sprite->setTextureRect(module->rect, false, module->rect.size);

    // The additive list is asked about the final path, after i18n and suit, and wins over a custom
    // blend; premultiplied alpha is the fallback.
    if (SceneCommonDataManager::getInstance()->isImageNeedBlendAdditive(path)) {
        sprite->setBlendFunc(eng::BlendFunc::Additive);
    } else if (_customBlend) {
        sprite->setBlendFunc(_blend);
    } else {
        sprite->setBlendFunc(eng::BlendFunc::AlphaPremultiplied);
    }

    const AnimationData::ColorTransform* transform = _data->getColorTransform(p->colorTransform);
    sprite->setOpacity(transform ? transform->opacity : 255);
    sprite->setColor(transform ? transform->color : eng::Color3B::White);

    int kind = validKind(p->kind);
    float x = p->position.x;
    const float y = p->position.y;
    if (_flippedX) {
        // Flipping the player exchanges the kind for its mirror partner, which mirrors the picture
        // itself; the position is mirrored on the next line.
        kind = kKinds[kind].mirrorPartner;
        // x is the left edge, so the mirrored left edge is the old right edge negated. A module at
        // x 10 with width 30 covers 10 to 40; flipped it covers -40 to -10, so x becomes -40. For
        // a quarter turn the height is the width on screen.
        x = -x - (kKinds[kind].swapped ? module->rect.size.height : module->rect.size.width);
    }
    const KindLook& look = kKinds[kind];
    sprite->setFlippedX(look.mirrored);
    float rotation = look.rotation;
    if (transform) {
        // Mirroring reverses the sense of rotation, so an extra turn of 30 becomes 330.
        rotation += _flippedX ? 360 - transform->rotation : transform->rotation;
        // On a quarter turn the sprite's own x axis ends up vertical, so the two scales change
        // places.
        sprite->setScale(look.swapped ? transform->scaleY : transform->scaleX,
                         look.swapped ? transform->scaleX : transform->scaleY);
    } else {
        sprite->setScale(1);
    }
    sprite->setRotation(rotation);
    // The module's sides as they appear on screen after the turn.
    const float w = look.swapped ? module->rect.size.height : module->rect.size.width;
    const float h = look.swapped ? module->rect.size.width : module->rect.size.height;
    // Moves from the module's corner to its centre: x 10, y 50, width 30 and height 20 give (25,
    // 40).
    sprite->setPosition(eng::Vec2(x + w / 2, y - h / 2));
    sprite->setVisible(true);
}

void ClipAniPlayer::reachEnd() {
    if (_playOver) return;
    // Set before the callback, so a callback that starts another action, which clears the mark,
    // does not have it set again afterwards.
    _playOver = true;
    callPlayOver(nullptr);
}

// Counts time for the current frame and moves on when it is used up. Changing _frame draws
// nothing; it raises _frameChanged and the next step draws.
void ClipAniPlayer::updateAnimation() {
    if (!_data) return;
    if (_playState == AniPlayStateHold) {
        _playOver = true;
        // While holding, this runs on every step, with no once-only guard like the one in
        // reachEnd.
        callPlayOver(nullptr);
        return;
    }
    _elapsed += _tickStep;
    const AnimationData::ActionFrame* frame = _data->getActionFrame(_actionId, _frame);
    const float duration = static_cast<float>((frame ? frame->duration : 0) + _exDuration);
    // The limit is scale times the sum of duration and extra duration. With scale 2, duration 3,
    // extra 1 and a _tickStep of 1, the frame lasts 8 steps. Time beyond the limit is dropped, not
    // carried into the next frame.
    if (_elapsed < GlobleConfig::getInstance()->getScale() * duration) return;
    _elapsed = 0;
    _exDuration = 0;
    const int n = getSequenceCount();
    const bool forward = _playType == AniPlayTypeForward;
    const bool backward = _playType == AniPlayTypeBackward;
    if (_playState == AniPlayStateLoop && forward) {
        // A single looping frame is not marked as changed, so it is neither redrawn nor does its
        // sound repeat. With 4 frames, 3 is followed by 0.
        if (n >= 2) {
            _frame = (_frame + 1) % n;
            _frameChanged = true;
        } else {
            _frame = 0;
        }
    } else if (_playState == AniPlayStateOnce && forward) {
        // The last frame gets its full time too: the end is reported only when that has run out.
        if (_frame + 1 < n) {
            ++_frame;
            _frameChanged = true;
        } else {
            reachEnd();
        }
    } else if (_playState == AniPlayStateLoop && backward) {
        // Wraps from frame 0 to the last one, 3 of 4; the maximum keeps the index at 0 for an
        // action without frames.
        _frame = _frame <= 0 ? std::max(n - 1, 0) : _frame - 1;
        _frameChanged = true;
    } else if (_playState == AniPlayStateOnce && backward) {
        if (_frame > 0) {
            --_frame;
            _frameChanged = true;
        } else {
            reachEnd();
        }
    }
}

eng::DrawNode* ClipAniPlayer::makeBoxNode() {
    eng::DrawNode* node = eng::DrawNode::create();
    if (!node) return nullptr;
    node->setLineWidth(kBoxLineWidth);
    addChild(node, kBoxZ);
    return node;
}

// Hiding keeps the nodes and only makes them invisible, so showing them again is cheap. Force
// replaces existing nodes, even if the setting is unchanged.
void ClipAniPlayer::setShowColAtkBoxRect(bool show, bool force) {
    if (show == _boxesShown && !force) return;
    _boxesShown = show;
    if (show) {
        if (!_collisionNode || force) {
            if (_collisionNode) _collisionNode->removeFromParent();
            _collisionNode = makeBoxNode();
        }
        if (!_attackNode || force) {
            if (_attackNode) _attackNode->removeFromParent();
            _attackNode = makeBoxNode();
        }
    }
    if (_collisionNode) _collisionNode->setVisible(show);
    if (_attackNode) _attackNode->setVisible(show);
}

// One entry per key. Showing a key that is already shown changes nothing, so a new colour needs a
// hide first; hiding removes both node and entry.
void ClipAniPlayer::setShowCustomZoneBox(int key, bool show, const eng::Color4F& colour) {
    auto it = _zones.find(key);
    if (show && it == _zones.end()) {
        _zones[key] = Zone{makeBoxNode(), colour};
    } else if (!show && it != _zones.end()) {
        if (it->second.node) it->second.node->removeFromParent();
        _zones.erase(it);
    }
}

// Box data has its y axis pointing the other way from the node, so y is negated: y 5 with height
// 20 is drawn from -5 to -25. When flipped, x 10 with width 30 starts at -40, matching the
// sprites.
void ClipAniPlayer::drawRect(eng::DrawNode* node, const eng::Rect& r, const eng::Color4F& colour) const {
    const float x = _flippedX ? -(r.origin.x + r.size.width) : r.origin.x;
    node->drawRect(eng::Vec2(x, -r.origin.y), eng::Vec2(x + r.size.width, -r.origin.y - r.size.height), colour);
}

void ClipAniPlayer::drawBoxes() {
    if (_boxesShown && _collisionNode && _attackNode) {
        // Draw nodes keep what was drawn, so the boxes of the previous step are cleared first.
        _collisionNode->clear();
        _attackNode->clear();
        drawRect(_collisionNode, getCollisionBox(), eng::Color4F::Green);
        drawRect(_attackNode, getAttackBox(), eng::Color4F::Red);
    }
    for (auto it = _zones.begin(); it != _zones.end();) {
        eng::DrawNode* node = it->second.node;
        // A zone node taken out of the player is forgotten.
        if (!node || node->getParent() != this) {
            // Erasing yields the next entry, which is why the iterator is advanced only on the
            // path that keeps the zone.
            it = _zones.erase(it);
            continue;
        }
        node->clear();
        const eng::Rect zone = getKeyFrameCustomZoneData(it->first);
        // Only an origin of (-1, -1) means no zone; a zone with just one coordinate at -1 is still
        // drawn.
        if (zone.origin.x != -1 || zone.origin.y != -1) drawRect(node, zone, it->second.colour);
        ++it;
    }
}

// Estimates how long until an attack box appears, in the units of _elapsed: 0 if the current frame
// has one, kNoAttack if no later frame does. It looks forward to the end of the action, without
// wrapping for loops, and leaves out _exDuration.
int ClipAniPlayer::getGoAttackSequenceFrame() const {
    if (!_data) return kNoAttack;
    const eng::Rect now = getAttackBox();
    if (now.size.width > 0 && now.size.height > 0) return 0;
    const float unit = GlobleConfig::getInstance()->getScale();
    const AnimationData::ActionFrame* current = _data->getActionFrame(_actionId, _frame);
    // What is left of the current frame. With scale 1, duration 5 and 2 elapsed this is 3; if the
    // next frame lasts 4 without a box and the one after has one, the result is 7.
    float sum = unit * static_cast<float>(current ? current->duration : 0) - _elapsed;
    for (int f = _frame + 1; f < getSequenceCount(); ++f) {
        const eng::Rect box = _data->getAttackBox(_actionId, f);
        if (box.size.width > 0 && box.size.height > 0) return static_cast<int>(sum);
        const AnimationData::ActionFrame* next = _data->getActionFrame(_actionId, f);
        // The running sum loses its fraction before each addition. With scale 1.5 and two frames
        // of duration 3, 4.5 is cut to 4, and 4 plus 4.5 gives 8.5, returned as 8.
        sum = std::trunc(sum) + unit * static_cast<float>(next ? next->duration : 0);
    }
    return kNoAttack;
}

} // namespace qk
