#pragma once

#include <functional>
#include <string>

#include "eng/Math.h"
#include "eng/Node.h"

namespace eng {
class Sprite;
class Texture2D;
} // namespace eng

namespace qk {

class SpriteWithShader;

enum class ChangeBGEffectType {
    Erasure = 0,
    ReverseErasure = 1,
    Diffuse = 2,
    Wave = 3,
    NoiseErasure = 4,
    ClockErasure = 5,
};

// A shader transition from the current background (source) to a new one (target).
class ChangeBackgroundEffect : public eng::Node {
public:
    // Null for a type outside 0..5, a missing picture or a missing shader (logged).
    static ChangeBackgroundEffect* create(const std::string& source, const std::string& target, int type);
    static ChangeBackgroundEffect* create(eng::Sprite* source, eng::Sprite* target, int type);
    static ChangeBackgroundEffect* create(eng::Texture2D* source, eng::Texture2D* target, int type);

    // The program each type draws with.
    static const char* programOf(ChangeBGEffectType type);

    void play() { play(0, 1); }
    void play(float start) { play(start, 1); }
    // Types 1, 2, 3 and 5 play with their own start and speed.
    void play(float start, float speed);
    // Types 2 and 3 only: where the transition starts, from the middle.
    void setTouchPosition(const eng::Vec2& position);
    void setPlayOverCallBack(std::function<void()> callback);
    // Closes itself when the transition has run.
    void autoClose();
    void close();

    ChangeBGEffectType getType() const { return _type; }
    SpriteWithShader* getShaderSprite() const { return _sprite; }

protected:
    ChangeBackgroundEffect() = default;
    bool initWithTextures(eng::Texture2D* source, eng::Texture2D* target, ChangeBGEffectType type);

private:
    SpriteWithShader* _sprite = nullptr;
    ChangeBGEffectType _type = ChangeBGEffectType::Erasure;
};

} // namespace qk
