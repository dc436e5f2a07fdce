/*
 * Loads a particle description from a property list and plays it as a timed node. initWithFile
 * fills in duration, particle total, position type and texture, with defaults for entries that are
 * absent or unusable; a list that cannot be found or is not a dict fails the init. Once the node
 * enters the scene, update advances a clock that resetSystem rewinds, and a finite duration
 * switches the system off. draw sends the renderer a single command describing this state, not one
 * per particle.
 */
#include "eng/ParticleSystem.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/PropertyList.h"
#include "eng/Renderer.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"

namespace eng {

namespace {

// A list may hold a number as integer or real, so both are accepted; a number written as a string
// is not.
bool isNumber(const Value& v) { return v.getType() == Value::Type::Int || v.getType() == Value::Type::Double; }

} // namespace

ParticleSystem::ParticleSystem() { _anchorPoint = Vec2(0.5f, 0.5f); }

ParticleSystem::~ParticleSystem() {
    if (_texture) _texture->release();
}

ParticleSystem* ParticleSystem::create(const std::string& file) {
    return finishCreate(new (std::nothrow) ParticleSystem(), [&](ParticleSystem* p) { return p->initWithFile(file); });
}

bool ParticleSystem::initWithFile(const std::string& file) {
    if (!Node::init()) return false;
    FileUtils* files = FileUtils::instance();
    const std::string path = files->fullPath(file);
    if (path.empty() || !files->exists(path)) {
        logAt(LogLevel::Warning, kLogTag, "particles: file not found: %s", file.c_str());
        return false;
    }
    const Value root = PropertyList::read(path);
    if (root.getType() != Value::Type::Map) {
        logAt(LogLevel::Warning, kLogTag, "particles: %s is not a property list dict", file.c_str());
        return false;
    }
    _file = file;
    const ValueMap& list = root.asValueMap();
    // A missing key gives the fallback silently; a value of the wrong type or a non-finite one
    // gives it with a warning. One bad entry therefore does not fail the load.
    auto number = [&](const char* key, double fallback) {
        auto it = list.find(key);
        if (it == list.end()) return fallback;
        if (!isNumber(it->second) || !std::isfinite(it->second.asDouble())) {
            logAt(LogLevel::Warning, kLogTag, "particles: %s: %s is not a number", file.c_str(), key);
            return fallback;
        }
        return it->second.asDouble();
    };
    setDuration(static_cast<float>(number("duration", kDurationInfinity)));
    const double max = number("maxParticles", 0);
    // The clamp runs on the double, because converting an out-of-range double to int is undefined.
    // A list asking for 1e12 gets kMaxParticles, and -5 gets 0.
    setTotalParticles(static_cast<int>(std::fmax(0.0, std::fmin(max, kMaxParticles))));
    const double position = number("positionType", 0);
    if (position == 1) {
        _positionType = PositionType::Relative;
    } else if (position == 2) {
        _positionType = PositionType::Grouped;
    } else {
        _positionType = PositionType::Free;
    }

    auto texture = list.find("textureFileName");
    if (texture != list.end() && texture->second.getType() == Value::Type::String &&
        !texture->second.asString().empty()) {
        const std::string& name = texture->second.asString();
        const std::size_t slash = path.rfind('/');
        // Keeps the slash, so "fx/fire.plist" gives "fx/" and the image name can be appended
        // directly.
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        // The image sits beside the list; a name that climbs out of that folder is refused.
        if (!FileUtils::isSafeRelativePath(name)) {
            logAt(LogLevel::Warning, kLogTag, "particles: %s: texture name refused", file.c_str());
        } else if (!files->exists(folder + name)) {
            logAt(LogLevel::Warning, kLogTag, "particles: %s: texture missing: %s", file.c_str(), name.c_str());
        } else {
            setTexture(Director::instance()->getTextureCache()->addImage(folder + name));
        }
    }
    return true;
}

void ParticleSystem::stopSystem() { _active = false; }

void ParticleSystem::resetSystem() {
    _active = true;
    _elapsed = 0;
}

void ParticleSystem::setDuration(float duration) {
    // Negative, NaN and infinite lengths share one sentinel, so update can recognise an endless
    // system with a single comparison.
    _duration = (!std::isfinite(duration) || duration < 0) ? kDurationInfinity : duration;
}

void ParticleSystem::setTotalParticles(int total) {
    _totalParticles = total < 0 ? 0 : (total > kMaxParticles ? kMaxParticles : total);
}

void ParticleSystem::setTexture(Texture2D* texture) {
    // Setting the held texture again must not change its reference count. Null is allowed and just
    // drops the old one.
    if (texture == _texture) return;
    if (texture) texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::update(float dt) {
    if (_active) {
        _elapsed += dt;
        // The epsilon lets a sum of frame times that lands just under the duration, through
        // rounding, still count as finished in this frame.
        if (_duration != kDurationInfinity && _elapsed >= _duration - kTimeEpsilon) _active = false;
    }
    // Also reached after stopSystem, so stopping an auto-removing system takes it off its parent
    // at the next update rather than at once.
    if (!_active && _autoRemove && getParent()) {
        // The pool keeps us alive until the frame ends, as we are inside our own update.
        retain();
        autorelease();
        removeFromParent();
    }
}

void ParticleSystem::draw(Renderer& renderer, const Mat4& transform, uint32_t) {
    DrawCommand c = DrawCommand::fromNode(DrawCommand::Kind::Particles, *this, transform);
    if (_texture) {
        c.textureId = _texture->getId();
        c.textureKey = _texture->getKey();
    }
    c.blend = _blend;
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.3f", _elapsed);
    c.details["file"] = _file;
    c.details["active"] = _active ? "1" : "0";
    c.details["elapsed"] = elapsed;
    c.details["total"] = std::to_string(_totalParticles);
    c.details["positionType"] = std::to_string(static_cast<int>(_positionType));
    renderer.addCommand(std::move(c));
}

} // namespace eng
