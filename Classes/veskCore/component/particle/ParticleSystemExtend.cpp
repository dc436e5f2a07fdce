/*
 * Simulates and draws the particles of one emitter, with nearly all values read from timelines
 * over the emitter's duration or a particle's life. Initialisation by path binds the data and must
 * come before emission; after that each update emits, fires emitter events, advances the cycle,
 * moves the particles and checks for the end. Live particles fill the first _count slots of
 * _particles without gaps. Each list of child emitters runs parallel to those slots, child i
 * belonging to particle i, so code that moves a particle must move its children too. Drawing turns
 * the same slots into quads and steps frame animations.
 */
#include "veskCore/component/particle/ParticleSystemExtend.h"

#include <algorithm>
#include <cmath>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Program.h"
#include "eng/Random.h"
#include "eng/Renderer.h"
#include "eng/Scheduler.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"
#include "veskCore/component/particle/ExtendParticleDataManager.h"

namespace qk {

namespace {

// Timeline types of the particle data.
enum TimeLineType {
    // The numbers index _checkers and are the type numbers in the data, so they can't be
    // renumbered.
    EmitCount = 0, Life = 1, LifeVar = 2, Angle = 3, AngleVar = 4, GravityX = 5, GravityY = 6, Speed = 7,
    SpeedVar = 8, SpeedFactor = 9, ZoneWidth = 10, ZoneHeight = 11, RadialAccel = 12, RadialAccelVar = 13,
    TangentialAccel = 14, TangentialAccelVar = 15, RadialFactor = 16, TangentialFactor = 17, StartRadius = 18,
    StartRadiusVar = 19, EndRadius = 20, EndRadiusVar = 21, RotatePerSecond = 22, RotatePerSecondVar = 23,
    // The size types are read as runs of four from a base: start, its variance, end, its variance.
    // StartSizeX 29 therefore covers 29 to 32, just before SizeFactorX at 33.
    StartSize = 24, StartSizeVar = 25, EndSize = 26, EndSizeVar = 27, SizeFactor = 28, StartSizeX = 29,
    SizeFactorX = 33, StartSizeY = 34, SizeFactorY = 38, StartSpin = 39, StartSpinVar = 40, EndSpin = 41,
    // Each colour name is the first of four channels, red, green, blue and alpha: StartColor is 43
    // to 46, and EndColorVar ends at 58.
    EndSpinVar = 42, StartColor = 43, StartColorVar = 47, EndColor = 51, EndColorVar = 55, InitialRotation = 59,
    InitialRotationVar = 60, Opacity = 61, FanSpread = 62, FanJitter = 63, Turn = 64, BurstInterval = 65,
};

constexpr float kPi = 3.14159265358979f;
// Slack for sums of frame times: ten steps of 0.1 may add up to just under 1 and should still
// count as having reached it.
constexpr double kEpsilon = 1e-6;

// From -1 to 1, so value + variance * rnd() lies within the variance on either side of the value.
float rnd() { return float(eng::random()->randomMinus1To1()); }
float deg(float radians) { return radians * 180.f / kPi; }
float rad(float degrees) { return degrees * kPi / 180.f; }
// Written so that a value that isn't a number comes out as 0: the inner comparison fails and keeps
// the 0.
float clamp01(float v) { return std::min(1.f, std::max(0.f, v)); }

// Translates the OpenGL numbers of the data. An unknown number returns false and leaves out as it
// was.
bool blendFactor(int16_t gl, eng::BlendFactor& out) {
    using F = eng::BlendFactor;
    switch (gl) {
    case 0: out = F::Zero; return true;
    case 1: out = F::One; return true;
    case 0x300: out = F::SrcColor; return true;
    case 0x301: out = F::OneMinusSrcColor; return true;
    case 0x302: out = F::SrcAlpha; return true;
    case 0x303: out = F::OneMinusSrcAlpha; return true;
    case 0x304: out = F::DstAlpha; return true;
    case 0x305: out = F::OneMinusDstAlpha; return true;
    case 0x306: out = F::DstColor; return true;
    case 0x307: out = F::OneMinusDstColor; return true;
    default: return false;
    }
}

std::vector<ParticleSystemExtend*>& allInstances() {
    static std::vector<ParticleSystemExtend*> all;
    return all;
}
float& countFactor() {
    static float factor = 1.0f;
    return factor;
}

} // namespace

// Time is turned into a percentage of duration and interpolated between the points around it. With
// points (0, 10) and (100, 50), time 0.5 of duration 2 is x 25 and gives 10 + 40 * 25 / 100 = 20.
// A missing or empty timeline gives 0, which callers rely on for absent variances.
float TimeLineChecker::getTimeLineValue(float time, float duration) {
    if (!_line || _line->points.empty()) return 0;
    const std::vector<eng::Vec2>& pts = _line->points;
    if (pts.size() == 1) return pts[0].y;
    if (pts.size() == 2 && pts[0].y == pts[1].y) return pts[0].y;
    // Without a duration there is no percentage, and x stays at 0 instead of dividing by zero.
    float x = duration > 0 ? time * 100.f / duration : 0.f;
    if (!std::isfinite(x)) x = 0;
    // Outside the points the first or last value holds; nothing is extrapolated.
    x = std::min(std::max(x, pts.front().x), pts.back().x);
    // Remembers the last segment, since successive calls mostly ask for nearby times. Particles of
    // different ages share one checker, so the segment is tested again on every call and can't be
    // assumed.
    const bool inside = _segment + 1 < pts.size() && pts[_segment].x <= x && x < pts[_segment + 1].x;
    if (!inside || time == 0) {
        auto up = std::upper_bound(pts.begin(), pts.end(), x, [](float v, const eng::Vec2& p) { return v < p.x; });
        // The segment starts at the point before the first one beyond x. At the very last point
        // there is none beyond, so the index is held to the last segment and interpolation ends
        // exactly on the last value.
        std::size_t i = std::size_t(up - pts.begin());
        _segment = i == 0 ? 0 : std::min(i - 1, pts.size() - 2);
    }
    const eng::Vec2& a = pts[_segment];
    const eng::Vec2& b = pts[_segment + 1];
    // Two points at the same x form a step; this returns the later value and avoids a division by
    // zero.
    if (b.x <= a.x) return b.y;
    return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

ParticleSystemExtend::ParticleSystemExtend() = default;
// Gives back the reference that setTexture took.
ParticleSystemExtend::~ParticleSystemExtend() { setTexture(nullptr); }

ParticleSystemQuadExtend* ParticleSystemQuadExtend::create() {
    return eng::finishCreate(new (std::nothrow) ParticleSystemQuadExtend(),
                             [](ParticleSystemQuadExtend* p) { return p->init(); });
}

const std::vector<ParticleSystemExtend*>& ParticleSystemExtend::getAllParticleSystems() { return allInstances(); }
void ParticleSystemExtend::setTotalParticleCountFactor(float factor) {
    // Zero, negative, infinite and invalid factors all become 0, with which update emits no new
    // particles.
    countFactor() = std::isfinite(factor) && factor > 0 ? factor : 0.f;
}
float ParticleSystemExtend::getTotalParticleCountFactor() { return countFactor(); }

// Returns false without data, and update then does nothing. The emitter keeps plain pointers to
// the manager's data and its timelines, so that data must stay in place as long as the emitter
// uses it.
bool ParticleSystemExtend::initWithExtendParticalDataNamePath(const std::string& path) {
    _path = path;
    _data = ExtendParticleDataManager::getInstance()->getParticleDataByNamePath(path);
    if (!_data) {
        eng::log("particle: no data for emitter %s", path.c_str());
        return false;
    }
    for (int t = 0; t < ExtendParticleData::kTimeLineTypes; ++t) {
        auto it = _data->timelines.find(t);
        // A type without a timeline is bound to null and reads as 0.
        _checkers[std::size_t(t)].bind(it == _data->timelines.end() ? nullptr : &it->second);
    }
    refreshBaseOptionsFromExtendParticleData();
    emitterValue(Life);
    return true;
}

// Sizes the slots and the quad buffer together, because draw writes particle i to quad i. Live
// particles are dropped; a negative total becomes 0.
void ParticleSystemExtend::setTotalParticles(int total) {
    if (total > kMaxParticles) {
        eng::log("particle: %s asks for %d particles, capped at %d", _path.c_str(), total, kMaxParticles);
        total = kMaxParticles;
    }
    _capacity = std::max(0, total);
    _particles.assign(std::size_t(_capacity), Particle());
    _count = 0;
    if (!_quads) _quads = eng::QuadBuffer::create(_texture, _capacity);
    else _quads->resizeCapacity(_capacity);
}

// Copies the options out of the data, picks the texture and ends in resetSystem, so calling it on
// a running emitter restarts it.
void ParticleSystemExtend::refreshBaseOptionsFromExtendParticleData() {
    if (!_data) return;
    const ExtendParticleData& d = *_data;
    _mode = d.emitterMode;
    eng::BlendFunc blend = _blend;
    // Both factors must be known for the pair to be taken; otherwise the previous blend stays
    // whole instead of being half replaced.
    if (blendFactor(d.blendSrc, blend.src) && blendFactor(d.blendDst, blend.dst)) _blend = blend;
    setTotalParticles(d.totalParticles);
    _duration = d.duration;
    _loop = d.loop;
    _repeatCount = std::max(1, d.repeatCount);
    _perAxisSize = d.perAxisSize;
    _rotationIsDir = d.rotationIsDir;
    _continuous = d.continuous;
    _positionType = d.positionType;
    _autoRemove = d.removeOnFinish;

    ExtendParticleDataManager* m = ExtendParticleDataManager::getInstance();
    eng::TextureCache* cache = eng::Director::instance()->getTextureCache();
    _frames = d.dynamicTextureName.empty() ? nullptr : m->getParticleDynamicTextrueData(d.dynamicTextureName);
    const ParticleClipTextureData* clip = _frames ? m->getParticleClipTextureData(_frames->clipTextureName) : nullptr;
    // An animation needs both its clip texture and at least one frame. Without them the emitter
    // falls back to its plain texture, and the code below may use clip wherever _frames is set.
    if (_frames && (!clip || _frames->frames.empty())) _frames = nullptr;
    _packFrames = nullptr;
    _clipColumns = clip ? std::max(1, clip->columns) : 1;
    _clipRows = clip ? std::max(1, clip->rows) : 1;
    const PackedInfo* pack = d.packName.empty() ? nullptr : m->getPackedData(d.packName);
    if (!pack) {
        const std::string& file = _frames ? clip->textureFile : d.textureFile;
        setTexture(file.empty() ? nullptr : cache->addImage(file));
    } else {
        eng::Texture2D* texture = pack->textureFile.empty() ? nullptr : cache->addImage(pack->textureFile);
        // Within a pack, an animation finds its rectangles under the clip texture's name and a
        // still image under its texture file name. A still image uses just the first rectangle.
        const std::string& frameSet = _frames ? _frames->clipTextureName : d.textureFile;
        auto it = pack->frames.find(frameSet);
        if (_frames) {
            setTexture(texture);
            // When the pack lacks the set, _packFrames stays null and the frames are cut from the
            // whole texture by columns and rows.
            if (it != pack->frames.end()) _packFrames = &it->second;
        } else if (it != pack->frames.end() && !it->second.empty()) {
            setTextureWithRect(texture, it->second.front());
        } else {
            setTexture(texture);
        }
    }
    resetSystem();
}

void ParticleSystemExtend::setTexture(eng::Texture2D* texture) {
    if (texture == _texture) return;
    // The new texture is retained before the old one is released, and the early return above keeps
    // the count unchanged when they are the same.
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    _textureRect = texture ? eng::Rect(0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh()))
                           : eng::Rect();
    if (_quads) _quads->setTexture(texture);
}

void ParticleSystemExtend::setTextureWithRect(eng::Texture2D* texture, const eng::Rect& rect) {
    setTexture(texture);
    // Must follow setTexture, which resets the rectangle to the whole texture when the texture
    // changes.
    _textureRect = rect;
}

bool ParticleSystemExtend::isBlendAdditive() const {
    return _blend.src == eng::BlendFactor::SrcAlpha && _blend.dst == eng::BlendFactor::One;
}

void ParticleSystemExtend::setBlendAdditive(bool additive) {
    _blend = additive ? eng::BlendFunc{eng::BlendFactor::SrcAlpha, eng::BlendFactor::One}
                      : eng::BlendFunc::AlphaPremultiplied;
}

void ParticleSystemExtend::setProgramState(eng::ProgramState* state) {
    if (_quads) _quads->setProgramState(state);
    for (auto& [name, list] : _children)
        for (auto& child : list) child->setProgramState(state);
}

// Adds the emitter named by parts[0] and passes the rest of the names on to it. One child is made
// per particle slot: with 10 slots here and 5 in child "a", the parts "a", "b" create 10 emitters
// "a" and 50 emitters "b". Names already added are reused, and a name without data adds nothing.
void ParticleSystemExtend::addParticleSystem(const std::vector<std::string>& parts, int zOrder) {
    if (parts.empty()) return;
    auto it = _children.find(parts[0]);
    if (it == _children.end()) {
        const std::string childPath = _path + "\\" + parts[0];
        if (!ExtendParticleDataManager::getInstance()->getParticleDataByNamePath(childPath)) return;
        // One budget is shared by the whole tree through the pointer handed to each child, since
        // the counts multiply from level to level.
        if (!_childBudget) _childBudget = std::make_shared<int>(kMaxChildEmitters);
        // Either the budget covers a child for each slot or none is made, so no list is cut short
        // by it.
        if (*_childBudget < _capacity) {
            eng::log("particle: %s: child emitters capped at %d", childPath.c_str(), kMaxChildEmitters);
            return;
        }
        *_childBudget -= _capacity;
        std::vector<eng::RefPtr<ParticleSystemExtend>> list;
        for (int i = 0; i < _capacity; ++i) {
            ParticleSystemQuadExtend* child = ParticleSystemQuadExtend::create();
            if (!child) break;
            child->_childBudget = _childBudget;
            child->setCascadeOpacityEnabled(true);
            child->setName(parts[0]);
            child->setOwner(_owner);
            child->initWithExtendParticalDataNamePath(childPath);
            // Initialisation ends in a reset that starts emission, so the pause has to come after
            // it. The child then waits until addParticles resets it for a newborn particle.
            child->pauseEmissions();
            addChild(child, zOrder);
            list.emplace_back(child);
        }
        it = _children.emplace(parts[0], std::move(list)).first;
    }
    if (parts.size() < 2) return;
    const std::vector<std::string> rest(parts.begin() + 1, parts.end());
    for (auto& child : it->second) child->addParticleSystem(rest, zOrder);
}

// Starts over from time 0 and drops the live particles at once. The texture, capacity and bound
// timelines stay.
void ParticleSystemExtend::resetSystem() {
    scheduleUpdate();
    stopActionByTag(ExtendParticleDataManager::kPathActionTag);
    if (_data && !_data->movementPathName.empty())
        ExtendParticleDataManager::getInstance()->runPathToNode(_data->movementPathName, this);
    _active = true;
    _paused = false;
    _finished = false;
    _burstTimer = 0;
    _repetitions = 0;
    _emitCounter = 0;
    _count = 0;
    _elapsed = 0;
    // Marks the first step of a cycle, so that an event at exactly 0 percent fires.
    _cycleStart = true;
    for (auto& [name, list] : _children)
        for (auto& child : list) {
            // The reset also lifts a pause, so the order matters: pausing first would leave the
            // children emitting without a particle.
            child->resetSystem();
            child->pauseEmissions();
        }
}

// Stops emission but lets live particles play out. Time and repetitions jump to their ends, so an
// emitter that doesn't loop finishes in update as soon as its last particle is gone.
void ParticleSystemExtend::stopSystem() {
    _paused = true;
    _active = false;
    _emitCounter = 0;
    _elapsed = _duration;
    _repetitions = _repeatCount;
    for (auto& [name, list] : _children)
        for (auto& child : list) child->stopSystem();
}

// Holds back new particles only; update goes on moving and ageing the live ones.
void ParticleSystemExtend::pauseEmissions() {
    _paused = true;
    for (auto& [name, list] : _children)
        for (auto& child : list) child->pauseEmissions();
}

void ParticleSystemExtend::resumeEmissions() {
    _paused = false;
    for (auto& [name, list] : _children)
        for (auto& child : list) child->resumeEmissions();
}

void ParticleSystemExtend::onEnter() {
    ParticleNode::onEnter();
    scheduleUpdateWithPriority(1);
    // An emitter that has already ended may enter the scene again and must not be updated until it
    // is reset.
    if (_finished) unscheduleUpdate();
    allInstances().push_back(this);
}

void ParticleSystemExtend::onExit() {
    unscheduleUpdate();
    auto& all = allInstances();
    // Matches the entry added in onEnter; without it the shared list would keep a pointer to a
    // node that may be destroyed.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    ParticleNode::onExit();
}

// Reads a timeline by the emitter's age within its duration.
float ParticleSystemExtend::emitterValue(int type) {
    return _checkers[std::size_t(type)].getTimeLineValue(float(_elapsed), _duration);
}

// Reads a timeline by the particle's own age: with a life of 4 and 1 left, the age is 3 and the
// timeline is read at 75 percent.
float ParticleSystemExtend::particleValue(int type, const Particle& p) {
    return _checkers[std::size_t(type)].getTimeLineValue(p.totalLife - p.timeToLive, p.totalLife);
}

// Picks a birth position: an ellipse for kind 1, a point of a custom zone for kind 2, otherwise a
// rectangle. It uses _posVar, which addParticles must have set for the current time.
eng::Vec2 ParticleSystemExtend::zonePoint() {
    const eng::Vec2 var = _posVar;
    if (_data->zoneKind == 1) {
        const float a = rnd() * kPi;
        // The square root spreads the points evenly over the area; a plain random radius would
        // crowd them at the centre. With edgeOnly the radius is always full.
        const float r = _data->edgeOnly ? 1.f : std::sqrt(float(eng::random()->random01()));
        return _sourcePosition + eng::Vec2(std::cos(a) * var.x * r, std::sin(a) * var.y * r);
    }
    if (_data->zoneKind == 2) {
        const ParticleCustomCreateZoneData* zone =
            ExtendParticleDataManager::getInstance()->getRandomCustomParticleCreateZoneData(_data->createZoneName);
        if (zone && !zone->points.empty()) {
            const uint32_t v = zone->points[std::size_t(eng::random()->randomInt(0, int(zone->points.size()) - 1))];
            // Both halves are signed: 0x0010FFF0 is x 16, y -16, before the zone's origin is taken
            // off. An unknown or empty zone falls through to the rectangle below.
            const eng::Vec2 point(float(int16_t(v >> 16)) - zone->originX, float(int16_t(v & 0xffff)) - zone->originY);
            return _sourcePosition + point + eng::Vec2(var.x * rnd(), var.y * rnd());
        }
    }
    return _sourcePosition + eng::Vec2(var.x * rnd(), var.y * rnd());
}

// Fills the next free slots from the timelines at the emitter's current time. Fewer than count may
// appear, because free slots limit it and particles without a positive life are skipped.
void ParticleSystemExtend::addParticles(int count) {
    if (_paused || !_data) return;
    count = std::min(count, _capacity - _count);
    // Halved because the random factor runs from -1 to 1: a width of 40 places particles up to 20
    // on either side.
    _posVar = eng::Vec2(emitterValue(ZoneWidth) / 2, emitterValue(ZoneHeight) / 2);
    // Without a single colour timeline, particles are opaque white. The general branch would read
    // every channel as 0 and make them invisible.
    const bool whiteColours = [this] {
        for (int t = StartColor; t < InitialRotation; ++t)
            if (_checkers[std::size_t(t)].isBound()) return false;
        return true;
    }();
    const float spread = emitterValue(FanSpread);
    const bool fan = _data->fanSpread && spread > 0;
    const int first = _count;
    for (int n = 0; n < count; ++n) {
        const float life = emitterValue(Life) + emitterValue(LifeVar) * rnd();
        // Written as a negation so that an invalid number is refused too. Later lines divide by
        // life and rely on it being above 0.
        if (!(life > 0)) continue;
        Particle& p = _particles[std::size_t(_count)];
        p = Particle();
        p.timeToLive = p.totalLife = life;
        p.pos = zonePoint();

        // The first particle born in this call is the model for shared colours and sizes. It has
        // no model itself and works out its own values.
        const Particle* shared = _count > first ? &_particles[std::size_t(first)] : nullptr;
        if (_data->sharedColor && shared) {
            p.color = shared->color;
            p.deltaColor = shared->deltaColor;
        } else if (whiteColours) {
            p.color = eng::Color4F(1, 1, 1, 1);
            p.deltaColor = eng::Color4F(0, 0, 0, 0);
        } else {
            float start[4], end[4];
            for (int c = 0; c < 4; ++c) {
                start[c] = clamp01((emitterValue(StartColor + c) + emitterValue(StartColorVar + c) * rnd()) / 255.f);
                end[c] = clamp01((emitterValue(EndColor + c) + emitterValue(EndColorVar + c) * rnd()) / 255.f);
            }
            p.color = eng::Color4F(start[0], start[1], start[2], start[3]);
            // Changes are stored per second: a channel going from 1 to 0 over a life of 2 changes
            // by -0.5.
            p.deltaColor = eng::Color4F((end[0] - start[0]) / life, (end[1] - start[1]) / life,
                                        (end[2] - start[2]) / life, (end[3] - start[3]) / life);
        }
        // Only the starting colour is inherited; the rate of change stays the one worked out from
        // this emitter's own data.
        if (_inherited.set && _data->inheritColor) p.color = _inherited.color;

        // Reads four consecutive types from base: start, its variance, end, its variance. Neither
        // size can be negative.
        auto sizePair = [&](int base, float& size, float& delta) {
            const float s = std::max(0.f, emitterValue(base) + emitterValue(base + 1) * rnd());
            const float e = std::max(0.f, emitterValue(base + 2) + emitterValue(base + 3) * rnd());
            size = s;
            delta = _data->constantSize ? 0.f : (e - s) / life;
        };
        if (_data->sharedSize && shared) {
            p.size = shared->size, p.deltaSize = shared->deltaSize;
            p.sizeX = shared->sizeX, p.deltaSizeX = shared->deltaSizeX;
            p.sizeY = shared->sizeY, p.deltaSizeY = shared->deltaSizeY;
        } else if (_perAxisSize) {
            sizePair(StartSizeX, p.sizeX, p.deltaSizeX);
            sizePair(StartSizeY, p.sizeY, p.deltaSizeY);
        } else {
            sizePair(StartSize, p.size, p.deltaSize);
        }

        // Drawn once and added to both ends, so it turns the particle as a whole without changing
        // how fast it spins.
        const float initial = emitterValue(InitialRotation) + emitterValue(InitialRotationVar) * rnd();
        const float startSpin = initial + emitterValue(StartSpin) + emitterValue(StartSpinVar) * rnd();
        const float endSpin = initial + emitterValue(EndSpin) + emitterValue(EndSpinVar) * rnd();
        p.rotation = startSpin;
        p.deltaRotation = (endSpin - startSpin) / life;

        // Remembers where the emitter was at birth, in world space for type 0 and in its parent's
        // space for type 1. Other types need no start position because their particles move along
        // with the emitter.
        if (_positionType == 0) p.startPos = convertToWorldSpace(eng::Vec2());
        else if (_positionType == 1) p.startPos = getPosition();

        float angle = emitterValue(Angle) + emitterValue(AngleVar) * rnd();
        if (fan) {
            // Spreads the batch evenly over twice the spread: angle 0, spread 180 and 4 particles
            // give -180, -90, 0 and 90. The far end is left out, so a full circle doesn't place
            // two particles in the same direction.
            angle = emitterValue(Angle) - spread + float(n) * 2.f * spread / float(count) +
                    emitterValue(FanJitter) * rnd();
        }
        if (_inherited.set && _data->inheritAngle) angle = _inherited.angle;
        p.emitAngle = angle;
        if (_mode == 0) {
            float speed = emitterValue(Speed) + emitterValue(SpeedVar) * rnd();
            if (_inherited.set && _data->inheritSpeed) speed = _inherited.speed;
            p.speed = speed;
            // Holds the velocity, direction times speed, and not a unit vector.
            p.dir = eng::Vec2(std::cos(rad(angle)), std::sin(rad(angle))) * speed;
            p.radialAccel = emitterValue(RadialAccel) + emitterValue(RadialAccelVar) * rnd();
            p.tangentialAccel = emitterValue(TangentialAccel) + emitterValue(TangentialAccelVar) * rnd();
            if (_rotationIsDir) p.rotation = -deg(std::atan2(p.dir.y, p.dir.x));
        } else {
            const float startRadius = emitterValue(StartRadius) + emitterValue(StartRadiusVar) * rnd();
            const float endRadius = emitterValue(EndRadius) + emitterValue(EndRadiusVar) * rnd();
            p.radius = startRadius;
            p.deltaRadius = (endRadius - startRadius) / life;
            p.angle = rad(angle);
            // Converted to radians per second in spite of the name, since update adds it to an
            // angle in radians.
            p.degreesPerSecond = rad(emitterValue(RotatePerSecond) + emitterValue(RotatePerSecondVar) * rnd());
        }

        if (_frames) {
            const int frames = int(_frames->frames.size());
            p.frameIndex = _frames->randomStart ? eng::random()->randomInt(0, frames - 1) : 0;
            // The counter starts with the number of draws the chosen frame lasts.
            p.frameCounter = _frames->frames[std::size_t(p.frameIndex)].second;
        }

        for (auto& [name, list] : _children) {
            if (std::size_t(_count) >= list.size()) continue;
            ParticleSystemExtend* child = list[std::size_t(_count)].get();
            // Hands over the particle's launch values and then starts the child; its own data
            // decides which of them it uses. This must come before the reset and while _count
            // still names the new particle's slot.
            child->_inherited = {true, angle, p.speed, p.color};
            child->resetSystem();
        }
        ++_count;
    }
}

// Offsets the particle against the emitter's movement since birth. Born with the emitter at x 100
// and drawn with it at 130, a particle is shifted by -30 and so stays where it was.
eng::Vec2 ParticleSystemExtend::getParticleDrawPosition(int i) const {
    const Particle& p = _particles[std::size_t(i)];
    if (_positionType == 0) {
        const eng::Vec2 now = convertToWorldSpace(eng::Vec2());
        return p.pos + (p.startPos - now);
    }
    if (_positionType == 1) return p.pos + (p.startPos - getPosition());
    return p.pos;
}

// Fires the events between two percentages, the upper end included and the lower one only at the
// start of a cycle. With duration 2 and steps of 0.5 the windows are 0 to 25 and 25 to 50, and an
// event at 25 fires in the first alone.
void ParticleSystemExtend::fireEmitterEvents(double fromPercent, double toPercent, bool includeFrom) {
    if (!_data || _paused) return;
    ExtendParticleDataManager* m = ExtendParticleDataManager::getInstance();
    for (const EventData& e : _data->emitterEvents) {
        const bool after = includeFrom ? e.time >= fromPercent - kEpsilon : e.time > fromPercent + kEpsilon;
        if (!after || e.time > toPercent + kEpsilon) continue;
        eng::Node* owner = _owner ? static_cast<eng::Node*>(_owner) : this;
        eng::Vec2 at = convertToWorldSpace(eng::Vec2());
        // Kind 0 receives world coordinates; other kinds get the position in the space of the
        // owner's parent, where the owner itself is placed.
        if (int(e.kind) != 0 && owner->getParent()) at = owner->getParent()->convertToNodeSpace(at);
        m->fireEvent(e, this, owner, at);
    }
}

// Spawns the death group first, while the slot still holds the dead particle's position, and then
// fills the gap with the last particle. Callers must look at the same index again, because it now
// holds another particle.
void ParticleSystemExtend::particleDied(int index) {
    if (!_data->deathGroupName.empty()) {
        ParticleGroup* group = ExtendParticleDataManager::getInstance()->createNestedParticleGroup(
            _data->deathGroupName, getParticleDrawPosition(index), _owner);
        if (group) {
            group->setCameraMask(getCameraMask());
            addChild(group);
        }
    }
    const int last = _count - 1;
    if (index != last) {
        _particles[std::size_t(index)] = _particles[std::size_t(last)];
        // Children move with their particles: the survivor's child comes down to the new slot and
        // the dead one's goes to the freed slot, where it is paused and its particles can fade
        // out.
        for (auto& [name, list] : _children)
            if (std::size_t(last) < list.size()) std::swap(list[std::size_t(index)], list[std::size_t(last)]);
    }
    for (auto& [name, list] : _children)
        if (std::size_t(last) < list.size()) list[std::size_t(last)]->pauseEmissions();
    --_count;
}

void ParticleSystemExtend::update(float dt) {
    if (!_data || _finished) return;
    // Removing itself must not end it in the middle of its own update.
    eng::RefPtr<ParticleSystemExtend> keep(this);

    if (_active && !_paused) {
        // The emit count is the number of particles wanted alive: 20 with a factor of 0.5 asks for
        // 10. The small addition keeps a product just below a whole number from being cut down by
        // one.
        const int wanted =
            std::min(_capacity, int(std::max(0.f, emitterValue(EmitCount)) * countFactor() + float(kEpsilon)));
        const int free = std::max(0, wanted - _count);
        if (_continuous) {
            const float life = emitterValue(Life);
            if (life > 0 && wanted > 0) {
                // Emitting the wanted number once per lifetime holds it steady: 20 particles that
                // live 2 seconds need 10 a second.
                const double rate = double(wanted) / life;
                // Time isn't saved up while all slots are taken, which would otherwise release a
                // burst once some came free.
                if (_count < _capacity) _emitCounter += dt;
                const int n = std::min(free, int(_emitCounter * rate + kEpsilon));
                if (n > 0) {
                    addParticles(n);
                    // Takes off just the time these particles account for. The remainder carries
                    // over, so low rates aren't lost to rounding at short frames.
                    _emitCounter -= n / rate;
                } else if (_count < _capacity && _elapsed <= 0 && free > 0) {
                    // Shows a particle on the first step of a cycle instead of waiting until
                    // enough time for one has built up.
                    addParticles(1);
                }
            }
        } else if (free > 0) {
            // Without an interval timeline the emitter refills to the wanted number on each
            // update. With one, the timer runs only while there is room, and the first burst comes
            // after one interval.
            if (!_checkers[BurstInterval].isBound()) {
                addParticles(free);
            } else {
                _burstTimer += dt;
                if (_burstTimer >= emitterValue(BurstInterval) - kEpsilon) {
                    addParticles(free);
                    _burstTimer = 0;
                }
            }
        }
    }

    const double before = _elapsed;
    _elapsed += dt;
    // Event times are percentages of the duration, so an emitter without one fires none.
    if (_duration > 0) {
        fireEmitterEvents(before * 100.0 / _duration, _elapsed * 100.0 / _duration, _cycleStart);
    }
    _cycleStart = false;

    const bool overDuration = _elapsed >= double(_duration) - kEpsilon;
    if (_active && overDuration) {
        if (_loop) {
            _elapsed = 0;
            _cycleStart = true;
        } else if (!_paused && _repetitions < _repeatCount) {
            // Counts completed cycles: with a repeat count of 3, the third completion pauses
            // emission and leaves the clock at its end, which lets the finish test below succeed.
            // A paused emitter gains no repetitions.
            ++_repetitions;
            if (_repetitions >= _repeatCount) {
                _paused = true;
            } else {
                _elapsed = 0;
                _cycleStart = true;
            }
        }
    }

    updateParticles(dt);
    // All particles must be gone as well, so the end is announced after the last one has died and
    // not when emission stops.
    if (!_loop && _elapsed >= double(_duration) - kEpsilon && _count == 0 && _repetitions >= _repeatCount)
        finishLife();
}

void ParticleSystemExtend::updateParticles(float dt) {
    ExtendParticleDataManager* m = ExtendParticleDataManager::getInstance();
    int i = 0;
    // The index moves on only past a survivor; after a death the former last particle sits in this
    // slot and still needs its step.
    while (i < _count) {
        Particle& p = _particles[std::size_t(i)];
        const float ageBefore = p.totalLife - p.timeToLive;
        p.timeToLive -= dt;
        if (!_data->particleEvents.empty() && p.totalLife > 0) {
            const float from = ageBefore * 100.f / p.totalLife;
            const float to = (p.totalLife - p.timeToLive) * 100.f / p.totalLife;
            for (const EventData& e : _data->particleEvents) {
                // The window works as for emitter events, with the lower end included in the
                // particle's first step. It is handled before the death test, so an event at 100
                // percent still fires in the step that ends the life.
                const bool after = ageBefore <= 0 ? e.time >= from - kEpsilon : e.time > from + kEpsilon;
                if (!after || e.time > to + kEpsilon) continue;
                eng::Node* owner = _owner ? static_cast<eng::Node*>(_owner) : this;
                eng::Vec2 at = convertToWorldSpace(getParticleDrawPosition(i));
                if (int(e.kind) != 0 && owner->getParent()) at = owner->getParent()->convertToNodeSpace(at);
                m->fireEvent(e, this, owner, at);
            }
        }
        if (p.timeToLive <= 0) {
            particleDied(i);
            continue;
        }
        if (_mode == 0) {
            eng::Vec2 radial;
            // A particle exactly at the origin has no outward direction, so both accelerations are
            // left at zero.
            if (!p.pos.isZero()) radial = p.pos.normalized();
            eng::Vec2 tangential(-radial.y, radial.x);
            radial = radial * (p.radialAccel * particleValue(RadialFactor, p) / 100.f);
            tangential = tangential * (p.tangentialAccel * particleValue(TangentialFactor, p) / 100.f);
            _gravity = eng::Vec2(emitterValue(GravityX), emitterValue(GravityY));
            p.dir = p.dir + (radial + tangential + _gravity) * dt;
            if (_checkers[Turn].isBound()) {
                // The timeline gives the total turn since birth, so only the difference is
                // applied: going from 30 to 45 degrees turns the velocity by 15.
                const float turned = particleValue(Turn, p);
                p.dir = p.dir.rotateByAngle(eng::Vec2(), rad(turned - p.turned));
                p.turned = turned;
            }
            // The speed factor is a percentage: 100 is full speed, and a missing timeline reads as
            // 0 and holds the particle in place.
            p.pos = p.pos + p.dir * (dt * particleValue(SpeedFactor, p) / 100.f);
            if (_rotationIsDir) p.rotation = -deg(std::atan2(p.dir.y, p.dir.x));
        } else {
            // Here the particle circles the origin by angle and radius, and its position is worked
            // out anew from both at each step.
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt * particleValue(SpeedFactor, p) / 100.f;
            p.pos = eng::Vec2(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        if (_checkers[Opacity].isBound()) {
            const float opacity = particleValue(Opacity, p);
            // Replaces the alpha just faded above, so an opacity timeline wins over the colour's
            // own alpha. A negative value leaves the faded one.
            if (opacity >= 0) p.color.a = clamp01(opacity / 255.f);
        }
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.sizeX = std::max(0.f, p.sizeX + p.deltaSizeX * dt);
        p.sizeY = std::max(0.f, p.sizeY + p.deltaSizeY * dt);
        p.rotation += p.deltaRotation * dt;
        for (auto& [name, list] : _children)
            if (std::size_t(i) < list.size()) list[std::size_t(i)]->setPosition(getParticleDrawPosition(i));
        ++i;
    }
}

// Stops the updates before telling anyone, then runs the callbacks while the node still has its
// parent, and removes it last. The reference held by update keeps the object alive through this.
void ParticleSystemExtend::finishLife() {
    _finished = true;
    _active = false;
    unscheduleUpdate();
    if (_finishCallback) {
        auto callback = _finishCallback;
        callback(this);
    }
    if (_autoRemove) {
        if (_removeCallback) {
            auto callback = _removeCallback;
            callback(this);
        }
        removeFromParentAndCleanup(true);
    }
}

// Called once per draw, so counter is the number of draws left for the frame. With lengths 2 and
// 3, the first frame is drawn twice and the second then starts with counter 3. Mode 0 goes round,
// mode 1 stays on the last frame, and other modes return to the first.
void ParticleSystemExtend::stepFrameAnimation(int mode, const std::vector<std::pair<int16_t, int16_t>>& frames,
                                              int& index, int& counter) {
    if (frames.empty() || counter < 0) return;
    if (index < 0 || std::size_t(index) >= frames.size()) index = 0;
    if (--counter > 0) return;
    if (mode == 0) {
        index = (index + 1) % int(frames.size());
        counter = frames[std::size_t(index)].second;
    } else if (mode == 1) {
        if (std::size_t(index) + 1 < frames.size()) {
            ++index;
            counter = frames[std::size_t(index)].second;
        } else {
            // A negative counter marks a finished animation, and the test at the top then leaves
            // it alone.
            counter = -1;
        }
    } else {
        index = 0;
        counter = frames[0].second;
    }
}

// Takes the rectangle from the pack when there is one, otherwise from a grid counted row by row.
// In a 256 by 128 texture of 4 columns and 2 rows, index 5 is column 1, row 1: x 64, y 64, 64 by
// 64. Indices out of range give an empty rectangle.
eng::Rect ParticleSystemExtend::frameImageRect(const std::vector<eng::Rect>* packRects, int columns, int rows,
                                               const eng::Size& texture, int index) {
    if (index < 0) return eng::Rect();
    if (packRects) return std::size_t(index) < packRects->size() ? (*packRects)[std::size_t(index)] : eng::Rect();
    if (columns <= 0 || rows <= 0 || index >= columns * rows) return eng::Rect();
    const float w = texture.width / float(columns);
    const float h = texture.height / float(rows);
    return eng::Rect(float(index % columns) * w, float(index / columns) * h, w, h);
}

void ParticleSystemExtend::draw(eng::Renderer& renderer, const eng::Mat4& transform, uint32_t) {
    if (!_quads || _count == 0) return;
    // Without a texture a size of 1 by 1 keeps the divisions for the texture coordinates valid.
    const eng::Size texSize = _texture ? eng::Size(float(_texture->getPixelsWide()), float(_texture->getPixelsHigh()))
                                       : eng::Size(1, 1);
    for (int i = 0; i < _count; ++i) {
        Particle& p = _particles[std::size_t(i)];
        eng::Rect rect = _textureRect;
        if (_frames) {
            // The rectangle is taken before the step, so the starting frame is shown in the first
            // draw as well.
            rect = frameImageRect(_packFrames, _clipColumns, _clipRows, texSize, p.frameIndex);
            stepFrameAnimation(_frames->mode, _frames->frames, p.frameIndex, p.frameCounter);
        }
        float w = p.size * particleValue(SizeFactor, p), h = w;
        if (_perAxisSize) {
            w = p.sizeX * particleValue(SizeFactorX, p);
            h = p.sizeY * particleValue(SizeFactorY, p);
        }
        const eng::Vec2 c = getParticleDrawPosition(i);
        // Negated because the rotation counts clockwise in degrees, while the formula in corner
        // turns counterclockwise with y pointing up.
        const float a = -rad(p.rotation), cs = std::cos(a), sn = std::sin(a);
        auto corner = [&](float dx, float dy) {
            return eng::Vec3(c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs, 0);
        };
        // The per-second changes can carry a channel outside 0 to 1, and converting such a float
        // to a byte without the clamp would be undefined.
        const eng::Color4B colour(uint8_t(clamp01(p.color.r) * 255), uint8_t(clamp01(p.color.g) * 255),
                                  uint8_t(clamp01(p.color.b) * 255), uint8_t(clamp01(p.color.a) * 255));
        const float u0 = rect.minX() / texSize.width, u1 = rect.maxX() / texSize.width;
        const float v0 = rect.minY() / texSize.height, v1 = rect.maxY() / texSize.height;
        eng::Quad q;
        // The top corners take the smaller v, as texture rows count downwards while the corner
        // positions count upwards.
        q.tl = {corner(-w / 2, h / 2), colour, eng::Vec2(u0, v0)};
        q.bl = {corner(-w / 2, -h / 2), colour, eng::Vec2(u0, v1)};
        q.tr = {corner(w / 2, h / 2), colour, eng::Vec2(u1, v0)};
        q.br = {corner(w / 2, -h / 2), colour, eng::Vec2(u1, v1)};
        _quads->updateQuad(q, i);
    }
    _quads->setTotalQuads(_count);
    _quads->drawQuads(renderer, transform, _count, _blend, this);
}

} // namespace qk
