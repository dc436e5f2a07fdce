#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Node.h"
#include "eng/Ref.h"

namespace eng {
class ProgramState;
class Sprite;
class Texture2D;
} // namespace eng

namespace qk {

// A sprite with its own program state and an effect clock: playEffect starts
// it, each frame the update callback gets the effect time plus the start offset.
class SpriteWithShader : public eng::Node {
public:
    using UpdateCallback = std::function<void(float)>;

    // Null for a null sprite or state; the state is copied.
    static SpriteWithShader* create(eng::Sprite* sprite, eng::ProgramState* state);
    // Null (logged) when the program's files are missing or empty.
    static SpriteWithShader* create(eng::Sprite* sprite, const std::string& programName);
    static SpriteWithShader* create(eng::Texture2D* texture, const std::string& programName);

    eng::Sprite* getSprite() const { return _sprite; }
    // The pointer only; the child stays.
    void setSprite(eng::Sprite* sprite) { _sprite = sprite; }
    eng::ProgramState* getProgramState() const { return _state.get(); }
    // A copy, not set on the sprite.
    void setShader(eng::ProgramState* state);

    void setShaderProperty(const std::string& name, const eng::Vec2& value);
    void setShaderProperty(const std::string& name, const std::vector<eng::Vec2>& value);
    void setShaderProperty(const std::string& name, const std::vector<eng::Vec3>& value);
    void setShaderProperty(const std::string& name, const std::deque<eng::Vec3>& value);
    void setShaderProperty(const std::string& name, const eng::Vec3& value);
    void setShaderProperty(const std::string& name, const eng::Vec4& value);
    void setShaderProperty(const std::string& name, float value);
    void setShaderProperty(const std::string& name, int value);
    void setShaderProperty(const std::string& name, const eng::Mat4& value);
    void setShaderProperty(const std::string& name, eng::Texture2D* texture);
    void applyProperty();

    // Empty functions keep the ones set before.
    void registEffectCallFunc(std::function<void()> start, UpdateCallback update, std::function<void()> stop);
    void playEffect(float startOffset, float speed);
    void stopEffect();
    void replay();
    float getTime() const { return float(_time); }
    float getStartOffset() const { return _startOffset; }
    float getSpeed() const { return _speed; }

    void update(float dt) override;
    void setAnchorPoint(const eng::Vec2& anchor) override;
    // The wrapped sprite's.
    const eng::Size& getContentSize() const;

protected:
    SpriteWithShader() = default;
    bool initWithSprite(eng::Sprite* sprite, eng::ProgramState* state);

private:
    eng::Sprite* _sprite = nullptr;
    eng::RefPtr<eng::ProgramState> _state;
    std::map<std::string, int> _textureUnits;
    float _startOffset = 0;
    double _time = 0;
    float _speed = 1.0f;
    std::function<void()> _start, _stop;
    UpdateCallback _update;
};

} // namespace qk
