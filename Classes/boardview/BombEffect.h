#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "eng/Math.h"
#include "eng/Node.h"
#include "eng/Ref.h"

namespace eng {
class ProgramState;
class Sprite;
} // namespace eng

namespace qk {
class ShaderRenderTexture;
}

// The full-board ripple: the board drawn into a window-sized render texture
// whose sprite bends it around the ripple centres with the "qvbomb" program.
// While no ripple runs the texture is off and the board is drawn directly.
class BombEffect : public eng::Node {
public:
    // The shader reads a fixed-size array of ripples.
    static constexpr std::size_t kRippleSlots = 99;
    // A ripple lives this long in ripple time, which runs at 0.8 a second.
    static constexpr double kRippleLife = 0.8;
    static constexpr double kRippleSpeed = 0.8;
    static constexpr int kTextureZOrder = 1000;
    // Above the board, which the screen puts into the texture at 1000.
    static constexpr int kParticleZOrder = 1001;

    // The window's size by default. Null (logged) when "qvbomb" is missing.
    static BombEffect* create();
    static BombEffect* create(const eng::Size& size);

    // The ripple shape of an exploding piece's kind, and its particle group (or null).
    static float TileConstToIndex(int kind);
    static const char* TileConstToParticalName(int kind);

    void checkReload();
    // x and y are fractions of the window, delay in seconds. False when the
    // slots are full: the ripple is dropped, its callback still runs once.
    bool addEffectPosition(float x, float y, int kind, float delay, std::function<void()> callback);
    bool addEffectPosition(float x, float y, int kind, float delay) { return addEffectPosition(x, y, kind, delay, {}); }

    void update(float dt) override;

    qk::ShaderRenderTexture* getRenderTexture() const { return _renderTexture; }
    eng::Sprite* getTextureSprite() const;
    eng::ProgramState* getProgramState() const { return _state.get(); }
    float getRippleTime() const { return float(_rippleTime); }
    std::size_t getRippleCount() const { return _ripples.size(); }

protected:
    BombEffect() = default;
    bool initWithSize(const eng::Size& size);

private:
    void initShaderProperty();
    void sendRipples();

    qk::ShaderRenderTexture* _renderTexture = nullptr;
    eng::RefPtr<eng::ProgramState> _state;
    eng::Size _size;
    double _rippleTime = 0;
    std::deque<eng::Vec4> _ripples;
    std::deque<std::pair<eng::Vec4, std::function<void()>>> _callbacks;
    std::vector<eng::Vec4> _uniform;
    bool _prepared = false;
    int _particleJobs = 0;
};
