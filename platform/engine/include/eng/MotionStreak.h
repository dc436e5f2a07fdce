#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Node.h"
#include "eng/Particles.h"

namespace eng {

class Texture2D;

// A fading trail behind a moving node. Each update it ages its points, drops
// those `fade` seconds old, then keeps the node's position when it is at least
// minSegment from the last point kept. Points are in the parent's space, so
// the trail stays where it was drawn while the node moves on. Draws a Strip
// (at least two points) with detail "path" = "x,y x,y ..." in world space.
class MotionStreak : public Node, public TextureProtocol {
public:
    static constexpr std::size_t kMaxPoints = 4096;

    // Null when the texture is missing.
    static MotionStreak* create(float fade, float minSegment, float stroke, const Color3B& color,
                                const std::string& textureFile);
    static MotionStreak* create(float fade, float minSegment, float stroke, const Color3B& color,
                                Texture2D* texture);
    virtual bool initWithFade(float fade, float minSegment, float stroke, const Color3B& color,
                              const std::string& textureFile);
    virtual bool initWithFade(float fade, float minSegment, float stroke, const Color3B& color, Texture2D* texture);

    // Oldest first.
    const std::vector<Vec2>& getPoints() const { return _points; }
    std::size_t getPointCount() const { return _points.size(); }
    void reset();

    float getFade() const { return _fade; }
    float getMinSegment() const { return _minSegment; }
    float getStroke() const { return _stroke; }
    void setStroke(float stroke);
    bool isFastMode() const { return _fastMode; }
    void setFastMode(bool fastMode) { _fastMode = fastMode; }
    // Points are kept only once a position has been set.
    bool isStartingPositionInitialized() const { return _positionSet; }
    void setStartingPositionInitialized(bool value) { _positionSet = value; }

    Texture2D* getTexture() const override { return _texture; }
    // Null keeps the current texture.
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blend) override { _blend = blend; }
    const BlendFunc& getBlendFunc() const override { return _blend; }

    using Node::setPosition;
    void setPosition(const Vec2& position) override;
    void update(float dt) override;
    void visit(Renderer& renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

protected:
    MotionStreak() = default;
    ~MotionStreak() override;

    std::vector<Vec2> _points;
    std::vector<double> _ages;
    float _fade = 0;
    float _minSegment = 0;
    float _stroke = 0;
    bool _fastMode = false;
    bool _positionSet = false;
    Texture2D* _texture = nullptr;
    BlendFunc _blend = BlendFunc::AlphaNonPremultiplied;
    Mat4 _parentWorld;
};

} // namespace eng
