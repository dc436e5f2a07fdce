#pragma once

#include <memory>
#include <string>
#include <vector>

#include "eng/Ref.h"
#include "veskCore/component/animation/BaseAniPlayer.h"

namespace qk {

class SkeletonAnimation;
class SpineAnimationData;

// Plays one action of a skeleton (an action id names the animation through
// the file's action list) on track 0 of its skeleton node child.
class SpineAniPlayer : public BaseAniPlayer {
public:
    // Whether new skeleton nodes let opacity modify their colour.
    static bool bOpacityIsModifyRGB;

    static SpineAniPlayer* create(int classId, int actionId, int sequence, bool selfUpdate, int playState,
                                  int playType);
    static SpineAniPlayer* create(const std::string& fileName, int actionId, int sequence, bool selfUpdate,
                                  int playState, int playType);

    int getPlayerType() const override { return PlayerTypeSpine; }
    BaseAniPlayer* clone(bool flag) const override;
    void resetAnimation(const AnimationID& id) override;
    void setPlayState(int state, bool unused = false) override;
    void setActionID(int actionId, bool force = false, bool unused = false) override;
    int getActionCount() const override;
    void setFlippedX(bool flipped) override;
    void breakTrack(int trackIndex) override;
    eng::Rect getAttackBox() const override;
    eng::Rect getCollisionBox() const override;
    // Freezes the skeleton for 2 x n drawn frames.
    void setExDuration(int n) override { _freeze = 2 * n; }
    void setPlayOverFunction(PlayOverFunction function) override;
    void setEventNameListener(EventNameListener listener) override;
    void setCustomBlendFunc(const eng::BlendFunc& blend) override;
    void setPlayRate(float rate) override;
    // Sets the skin when one is named; the function is not used.
    void setI18nFunc(I18nFunction function, const std::string& skinName = "") override;
    Polygons getCollisionPolygons(const std::string& attachmentName) const override;

    bool setSkin(const std::string& name);
    SkeletonAnimation* getSkeletonAnimation() const { return _skeleton; }
    const std::shared_ptr<SpineAnimationData>& getData() const { return _data; }
    const std::string& getActionName() const;

    void update(float dt) override;
    void visit(eng::Renderer& renderer, const eng::Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    SpineAniPlayer() = default;

private:
    bool init(std::shared_ptr<SpineAnimationData> data, int actionId, int playState);
    void installListeners();

    std::shared_ptr<SpineAnimationData> _data;
    SkeletonAnimation* _skeleton = nullptr; // a child
    bool _skeletonUpdateScheduled = true;
    int _freeze = 0;
};

} // namespace qk
