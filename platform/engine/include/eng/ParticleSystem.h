#pragma once

#include <string>

#include "eng/Math.h"
#include "eng/Node.h"
#include "eng/Particles.h"

namespace eng {

class Texture2D;

// The engine's own particle system from a property list. Headless it lives
// only its life: active until its duration has elapsed (-1 = forever), then
// inactive, and with auto-remove it leaves its parent in the update where it
// is found inactive. Draws one Particles command (file, active, elapsed).
class ParticleSystem : public Node, public TextureProtocol {
public:
    enum class PositionType { Free = 0, Relative = 1, Grouped = 2 };
    static constexpr float kDurationInfinity = -1;
    static constexpr int kMaxParticles = 100000;

    // Null (logged) for a missing file or a list whose root is not a dict.
    // Keys read: duration, maxParticles, textureFileName (beside the list),
    // positionType (0 free, 1 relative, 2 grouped). A key of the wrong type
    // keeps its default and is logged.
    static ParticleSystem* create(const std::string& file);
    virtual bool initWithFile(const std::string& file);

    void setPositionType(PositionType type) { _positionType = type; }
    PositionType getPositionType() const { return _positionType; }
    void setAutoRemoveOnFinish(bool remove) { _autoRemove = remove; }
    bool isAutoRemoveOnFinish() const { return _autoRemove; }

    // Inactive at once; with auto-remove it goes in its next update.
    void stopSystem();
    // Active again from an elapsed time of 0.
    void resetSystem();
    // Emission only; the life time still runs.
    void pauseEmissions() { _emissionsPaused = true; }
    void resumeEmissions() { _emissionsPaused = false; }
    bool isEmissionsPaused() const { return _emissionsPaused; }
    bool isActive() const { return _active; }
    double getElapsed() const { return _elapsed; }

    float getDuration() const { return _duration; }
    // Negative or not finite means forever.
    void setDuration(float duration);
    int getTotalParticles() const { return _totalParticles; }
    // Clamped to 0..kMaxParticles.
    void setTotalParticles(int total);
    const std::string& getFile() const { return _file; }

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blend) override { _blend = blend; }
    const BlendFunc& getBlendFunc() const override { return _blend; }

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const Mat4& transform, uint32_t flags) override;

protected:
    ParticleSystem();
    ~ParticleSystem() override;

private:
    std::string _file;
    Texture2D* _texture = nullptr;
    BlendFunc _blend = BlendFunc::AlphaPremultiplied;
    PositionType _positionType = PositionType::Free;
    float _duration = kDurationInfinity;
    double _elapsed = 0;
    int _totalParticles = 0;
    bool _active = true;
    bool _autoRemove = false;
    bool _emissionsPaused = false;
};

} // namespace eng
