#pragma once

#include <string>

#include "eng/Node.h"
#include "veskCore/component/AnimationID.h"
#include "veskCore/component/animation/BaseAniPlayer.h"

namespace qk {

// The node callers hold for an animation: it wraps whichever player the
// animation's files call for and can switch to another one.
class AniPlayer : public eng::Node {
public:
    // Null for a null player.
    static AniPlayer* create(BaseAniPlayer* player);
    static AniPlayer* create(const AnimationID& id);
    static AniPlayer* create(int classId, int actionId, int sequence = 0, bool selfUpdate = true, int playState = 0,
                             int playType = 0);
    static AniPlayer* create(const std::string& fileName, int actionId, int sequence = 0, bool selfUpdate = true,
                             int playState = 0, int playType = 0);

    BaseAniPlayer* getPlayer() const { return _player; }
    virtual int getPlayerType() const;
    virtual void setPlayOverFunction(BaseAniPlayer::PlayOverFunction function);
    virtual void setEventNameListener(BaseAniPlayer::EventNameListener listener);
    virtual void setCustomBlendFunc(const eng::BlendFunc& blend);
    void setCheckI18nFunc(BaseAniPlayer::I18nFunction function, const std::string& skinName = "");
    eng::Rect getCollisionBox() const;
    AniPlayer* clone(bool flag) const;
    // Same player type: the player reloads; another: a new player replaces it.
    void resetAnimation(const AnimationID& id);

    void update(float dt) override;
    const eng::Color3B& getColor() const override;
    void setColor(const eng::Color3B& color) override;

protected:
    AniPlayer() = default;

private:
    bool initWithPlayer(BaseAniPlayer* player);

    BaseAniPlayer* _player = nullptr; // a child
};

} // namespace qk
