#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "eng/Particles.h"
#include "veskCore/component/particle/ExtendParticleData.h"
#include "veskCore/component/particle/ParticleGroup.h"

namespace qk {

// One timeline of a record, with the segment it was last evaluated in.
class TimeLineChecker {
public:
    void bind(const ExtendParticleData::TimeLine* line) {
        _line = line;
        _segment = 0;
    }
    bool isBound() const { return _line != nullptr; }
    // 0 without points, the value of a single point; x = time * 100 / duration
    // clamped to the first and last points (x = 0 for a duration <= 0).
    float getTimeLineValue(float time, float duration);

private:
    const ExtendParticleData::TimeLine* _line = nullptr;
    std::size_t _segment = 0;
};

// The emitter of the game's particle effects, driven by the timelines of its
// record in "ParticleEx/particle.bin".
class ParticleSystemExtend : public ParticleNode, public eng::TextureProtocol, public eng::PlayableProtocol {
public:
    static constexpr int kMaxParticles = 10000;
    // Child emitters below one emitter, over all depths.
    static constexpr int kMaxChildEmitters = 4096;

    struct Particle {
        eng::Vec2 pos, startPos;
        eng::Color4F color, deltaColor;
        float size = 0, deltaSize = 0, sizeX = 0, deltaSizeX = 0, sizeY = 0, deltaSizeY = 0;
        float rotation = 0, deltaRotation = 0;
        float timeToLive = 0, totalLife = 0;
        eng::Vec2 dir;
        float radialAccel = 0, tangentialAccel = 0;
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
        float emitAngle = 0, speed = 0, turned = 0;
        int frameIndex = 0, frameCounter = 0;
    };

    // False (the emitter stays empty) when no record has the path.
    bool initWithExtendParticalDataNamePath(const std::string& path);
    void refreshBaseOptionsFromExtendParticleData();
    const ExtendParticleData* getParticleData() const { return _data; }
    const std::string& getNamePath() const { return _path; }

    // Child emitters along the path parts below this one, one per particle slot.
    void addParticleSystem(const std::vector<std::string>& parts, int zOrder);
    const std::map<std::string, std::vector<eng::RefPtr<ParticleSystemExtend>>>& getChildEmitters() const { return _children; }

    void resetSystem();
    void stopSystem();
    void start() override { resetSystem(); }
    void stop() override { stopSystem(); }
    void pauseEmissions();
    void resumeEmissions();
    bool isPaused() const { return _paused; }
    bool isActive() const { return _active; }
    bool isFull() const { return _count == _capacity; }
    // Ended: it has unscheduled itself and called its finish callback.
    bool isFinished() const { return _finished; }

    int getParticleCount() const { return _count; }
    const Particle& getParticle(int i) const { return _particles[std::size_t(i)]; }
    // Where particle i is drawn, in the emitter's space.
    eng::Vec2 getParticleDrawPosition(int i) const;
    int getTotalParticles() const { return _capacity; }
    void setTotalParticles(int total);
    double getElapsed() const { return _elapsed; }
    int getRepetitions() const { return _repetitions; }
    float getDuration() const { return _duration; }
    bool isLoop() const { return _loop; }
    int getRepeatCount() const { return _repeatCount; }
    bool isAutoRemoveOnFinish() const { return _autoRemove; }
    void setAutoRemoveOnFinish(bool remove) { _autoRemove = remove; }
    const eng::Vec2& getGravity() const { return _gravity; }
    void setGravity(const eng::Vec2& gravity) { _gravity = gravity; }
    bool getRotationIsDir() const { return _rotationIsDir; }
    void setRotationIsDir(bool value) { _rotationIsDir = value; }
    const eng::Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const eng::Vec2& position) { _sourcePosition = position; }
    const eng::Vec2& getPosVar() const { return _posVar; }

    eng::Texture2D* getTexture() const override { return _texture; }
    void setTexture(eng::Texture2D* texture) override;
    void setTextureWithRect(eng::Texture2D* texture, const eng::Rect& rect);
    void setBlendFunc(const eng::BlendFunc& blend) override { _blend = blend; }
    const eng::BlendFunc& getBlendFunc() const override { return _blend; }
    bool isBlendAdditive() const;
    void setBlendAdditive(bool additive);
    void setProgramState(eng::ProgramState* state);

    void setFinishCallback(std::function<void(ParticleSystemExtend*)> callback) { _finishCallback = std::move(callback); }
    void setRemoveCallback(std::function<void(ParticleSystemExtend*)> callback) { _removeCallback = std::move(callback); }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t flags) override;

    // Emitters on stage.
    static const std::vector<ParticleSystemExtend*>& getAllParticleSystems();
    static void setTotalParticleCountFactor(float factor);
    static float getTotalParticleCountFactor();

    // One drawn frame of a particle's frame animation: mode 0 wraps to the
    // first frame, mode 1 stays on the last (counter -1), others keep the first.
    static void stepFrameAnimation(int mode, const std::vector<std::pair<int16_t, int16_t>>& frames, int& index,
                                   int& counter);
    // Image i of a pack's list, else cell (i mod columns, i div columns) of
    // the clip grid over the texture; an empty rectangle outside both.
    static eng::Rect frameImageRect(const std::vector<eng::Rect>* packRects, int columns, int rows,
                                    const eng::Size& texture, int index);

protected:
    ParticleSystemExtend();
    ~ParticleSystemExtend() override;

    void addParticles(int count);
    float emitterValue(int type);
    float particleValue(int type, const Particle& p);
    eng::Vec2 zonePoint();
    void fireEmitterEvents(double fromPercent, double toPercent, bool includeFrom);
    void particleDied(int index);
    void finishLife();
    void updateParticles(float dt);

    const ExtendParticleData* _data = nullptr;
    std::string _path;
    std::array<TimeLineChecker, ExtendParticleData::kTimeLineTypes> _checkers;
    std::vector<Particle> _particles;
    int _count = 0;
    int _capacity = 0;
    double _elapsed = 0;
    double _emitCounter = 0;
    double _burstTimer = 0;
    int _repetitions = 0;
    float _duration = 1;
    bool _loop = true;
    int _repeatCount = 1;
    bool _continuous = true;
    int _mode = 0;
    int _positionType = 0;
    bool _active = true;
    bool _paused = false;
    bool _cycleStart = true;
    bool _finished = false;
    bool _autoRemove = false;
    bool _rotationIsDir = false;
    bool _perAxisSize = false;
    eng::Vec2 _sourcePosition, _posVar, _gravity;
    eng::Texture2D* _texture = nullptr;
    eng::Rect _textureRect;
    eng::BlendFunc _blend = eng::BlendFunc::AlphaPremultiplied;
    eng::RefPtr<eng::QuadBuffer> _quads;
    const ParticleDynamicTextrueData* _frames = nullptr;
    const std::vector<eng::Rect>* _packFrames = nullptr;
    int _clipColumns = 1, _clipRows = 1;
    std::map<std::string, std::vector<eng::RefPtr<ParticleSystemExtend>>> _children;
    std::shared_ptr<int> _childBudget;
    // What a child emitter takes from its particle, by its record's inherit flags.
    struct Inherited {
        bool set = false;
        float angle = 0, speed = 0;
        eng::Color4F color;
    } _inherited;
    std::function<void(ParticleSystemExtend*)> _finishCallback, _removeCallback;
};

class ParticleSystemQuadExtend : public ParticleSystemExtend {
public:
    static ParticleSystemQuadExtend* create();

protected:
    ParticleSystemQuadExtend() = default;
};

} // namespace qk
