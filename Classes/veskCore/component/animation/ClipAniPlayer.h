/*
 * Plays one action of a clip held in shared data, keeping the current action, frame and elapsed
 * time as its own state. The query functions come in pairs: the short form passes the current
 * _actionId and _frame to the long form, which can look at any action and frame without moving the
 * player. Layer sprites, box nodes and zone nodes are held as plain pointers beside that state.
 * Uniform setters work on the layer sprites, so they reach only sprites that exist at the time of
 * the call.
 */
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "veskCore/component/animation/BaseAniPlayer.h"

namespace eng {
// Only pointers to these types appear in the header, so forward declarations are enough here.
class DrawNode;
class Texture2D;
} // namespace eng

namespace qk {

// A shared_ptr member works with this incomplete type, but code that reads the clip data needs the
// full definition.
class AnimationData;
class SpriteEx;

// Draws one action of a frame clip with one layer sprite per layer, stepping
// it by ticks: one step per drawn frame with self update, else per update.
class ClipAniPlayer : public BaseAniPlayer {
public:
    // Static, so one value holds for all players and cannot differ from clip to clip.
    static bool sUseAntialiasTextures_;

    // The three forms differ in how the clip is named: by an AnimationID, by class id or by file
    // name. The last two also take the starting action, frame and play settings.
    static ClipAniPlayer* create(const AnimationID& id);
    static ClipAniPlayer* create(int classId, int actionId, int sequence, bool selfUpdate, int playState,
                                 int playType);
    static ClipAniPlayer* create(const std::string& fileName, int actionId, int sequence, bool selfUpdate,
                                 int playState, int playType);

    int getPlayerType() const override { return PlayerTypeClip; }
    eng::ProgramState* getBaseGLProgramState() const override;
    BaseAniPlayer* clone(bool flag) const override;
    // Goes back to _lastSetAction, which is kept apart from _actionId, and passes force as true.
    void reset() override { setActionID(_lastSetAction, true); }
    void resetAnimation(const AnimationID& id) override;
    // Default arguments follow the static type of the call, so a call through a base pointer uses
    // the defaults declared in BaseAniPlayer, not these.
    void setPlayState(int state, bool reset = false) override;
    void setPlayType(int type, bool reset = false) override;
    void autoSetSequenceID() override;
    void setActionID(int actionId, bool force = false, bool unused = false) override;
    int getActionCount() const override;
    int getSequenceCount() const override { return getSequenceCount(_actionId); }
    int getSequenceCount(int actionId) const override;
    // Clamped to the action's frames.
    void setSequenceID(int sequence) override;
    int getSuitChangeID(int image) const override;
    void setSuitChange(int image, int suit) override;
    // Only empties the map; neither the sprites nor _frameChanged is touched here.
    void clearSuitChangeData() override { _suits.clear(); }
    void setFlippedX(bool flipped) override;
    bool isKeyFrameDataNeedToDeal() const override;
    using BaseAniPlayer::getKeyFrameBaseData;
    // The using declaration keeps the base overloads of this name visible, which the overrides
    // here would otherwise hide. The answer of this short form holds for the current frame only
    // and can differ after the next step.
    int getKeyFrameBaseData(int type) const override { return getKeyFrameBaseData(_actionId, _frame, type); }
    int getKeyFrameBaseData(int actionId, int frame, int type) const override;
    int getKeyFrameCustomData(int key) const override { return getKeyFrameCustomData(_actionId, _frame, key); }
    int getKeyFrameCustomData(int actionId, int frame, int key) const override;
    eng::Rect getKeyFrameCustomZoneData(int key) const override {
        return getKeyFrameCustomZoneData(_actionId, _frame, key);
    }
    eng::Rect getKeyFrameCustomZoneData(int actionId, int frame, int key) const override;
    bool isKeyFrameBaseDataExist(int type) const override { return isKeyFrameBaseDataExist(_actionId, _frame, type); }
    bool isKeyFrameBaseDataExist(int actionId, int frame, int type) const override;
    bool isKeyFrameCustomDataExist(int key) const override { return isKeyFrameCustomDataExist(_actionId, _frame, key); }
    bool isKeyFrameCustomDataExist(int actionId, int frame, int key) const override;
    bool isKeyFrameCustomZoneDataExist(int key) const override {
        return isKeyFrameCustomZoneDataExist(_actionId, _frame, key);
    }
    bool isKeyFrameCustomZoneDataExist(int actionId, int frame, int key) const override;
    // (-1, -1, -1, -1) without data.
    eng::Rect getAttackBox() const override;
    eng::Rect getCollisionBox() const override;
    void setShowColAtkBoxRect(bool show, bool force = false) override;
    void setShowCustomZoneBox(int key, bool show, const eng::Color4F& colour) override;

    void setUseCustomFSHShader(const std::string& name);
    void setGLProgramState(eng::ProgramState* state);
    // On the program state of every layer sprite.
    void setUniformInt(const std::string& name, int value);
    void setUniformFloat(const std::string& name, float value);
    void setUniformVec2(const std::string& name, const eng::Vec2& value);
    void setUniformVec3(const std::string& name, const eng::Vec3& value);
    void setUniformVec4(const std::string& name, const eng::Vec4& value);
    void setUniformMat4(const std::string& name, const eng::Mat4& value);
    void setUniformTexture(const std::string& name, eng::Texture2D* texture);

    // Ticks until the next frame with an attack box; 10000 when none follows.
    int getGoAttackSequenceFrame() const;

    int getClassID() const { return _classId; }
    // What the interface calls a sequence is the frame index within the action, so this returns
    // _frame.
    int getSequenceID() const { return _frame; }
    int getPlayType() const { return _playType; }
    int getStepCount() const { return _steps; }
    // The pointer leads to data that is not const, so a change made through it shows in each
    // player holding the same clip.
    const std::shared_ptr<AnimationData>& getData() const { return _data; }
    // This is a reference to the live vector; iterators into it do not survive a change to the
    // layer sprites.
    const std::vector<SpriteEx*>& getLayerSprites() const { return _sprites; }

    void update(float dt) override;
    void visit(eng::Renderer& renderer, const eng::Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    // Protected, so outside code has to go through create while a subclass can still construct its
    // base.
    ClipAniPlayer() = default;

private:
    // The box of one custom zone. The node starts as null, so test it before drawing.
    struct Zone {
        eng::DrawNode* node = nullptr;
        eng::Color4F colour;
    };

    bool initWithData(std::shared_ptr<AnimationData> data, int classId, int actionId, int sequence, bool selfUpdate,
                      int playState, int playType);
    void initAllPlayerAniChildren();
    void step();
    void drawFrame();
    void drawLayer(SpriteEx* sprite, int placementIndex);
    void updateAnimation();
    void reachEnd();
    void drawBoxes();
    eng::DrawNode* makeBoxNode();
    void drawRect(eng::DrawNode* node, const eng::Rect& r, const eng::Color4F& colour) const;
    void applyReset(const AnimationID& id);
    // Private and without a body in this header, so it can be called only where its definition is
    // visible; other code uses the typed setters.
    template <class T>
    void setUniformOnSprites(const std::string& name, const T& value);

    int _classId = -1;
    std::shared_ptr<AnimationData> _data;
    int _lastSetAction = 0;
    int _frame = 0;
    float _elapsed = 0;
    float _tickStep = 1.0f;
    bool _frameChanged = true;
    int _playType = AniPlayTypeForward;
    // Plain pointers that hold no reference of their own, so a sprite must be kept alive elsewhere
    // for as long as it is listed.
    std::vector<SpriteEx*> _sprites;
    std::string _customShader;
    eng::DrawNode* _collisionNode = nullptr;
    eng::DrawNode* _attackNode = nullptr;
    bool _boxesShown = false;
    std::unordered_map<int, Zone> _zones;
    int _steps = 0;
};

} // namespace qk
