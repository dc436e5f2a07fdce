/*
 * Wraps a sprite as a child, gives it a private copy of a program state and drives an effect
 * clock. setShaderProperty writes into that copy. playEffect resets the clock and schedules
 * update, which passes the scaled time plus the start offset to the update callback each frame.
 * The clock has no end of its own: it runs until stopEffect is called, often by that callback, or
 * the update is unscheduled.
 */
#include "veskCore/component/shader/SpriteWithShader.h"

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Program.h"
#include "eng/Sprite.h"
#include "eng/TextureCache.h"
#include "veskCore/component/shader/ShaderProgramFiles.h"

namespace qk {

SpriteWithShader* SpriteWithShader::create(eng::Sprite* sprite, eng::ProgramState* state) {
    return eng::finishCreate(new (std::nothrow) SpriteWithShader(),
                             [&](SpriteWithShader* s) { return s->initWithSprite(sprite, state); });
}

SpriteWithShader* SpriteWithShader::create(eng::Sprite* sprite, const std::string& programName) {
    if (!sprite) return nullptr;
    eng::Program* program = loadShaderProgram(programName);
    if (!program) return nullptr;
    eng::RefPtr<eng::ProgramState> state(eng::ProgramState::create(program));
    return create(sprite, state.get());
}

SpriteWithShader* SpriteWithShader::create(eng::Texture2D* texture, const std::string& programName) {
    return texture ? create(eng::Sprite::createWithTexture(texture), programName) : nullptr;
}

bool SpriteWithShader::initWithSprite(eng::Sprite* sprite, eng::ProgramState* state) {
    if (!sprite || !state || !init()) return false;
    _sprite = sprite;
    addChild(sprite);
    setShader(state);
    // Sets the clone made by setShader, not the caller's state, so later property changes do not
    // reach other users of that state.
    sprite->setProgramState(_state.get());
    return true;
}

void SpriteWithShader::setShader(eng::ProgramState* state) {
    _state = state ? eng::RefPtr<eng::ProgramState>(state->clone()) : eng::RefPtr<eng::ProgramState>();
}

void SpriteWithShader::setShaderProperty(const std::string& name, const eng::Vec2& value) {
    if (_state) _state->setUniform(name, value);
}
void SpriteWithShader::setShaderProperty(const std::string& name, const std::vector<eng::Vec2>& value) {
    if (!_state) return;
    _state->setUniform(name, value);
    _state->apply();
}
void SpriteWithShader::setShaderProperty(const std::string& name, const std::vector<eng::Vec3>& value) {
    if (_state) _state->setUniform(name, value);
}
void SpriteWithShader::setShaderProperty(const std::string& name, const std::deque<eng::Vec3>& value) {
    if (_state) _state->setUniform(name, std::vector<eng::Vec3>(value.begin(), value.end()));
}
void SpriteWithShader::setShaderProperty(const std::string& name, const eng::Vec3& value) {
    if (!_state) return;
    _state->setUniform(name, value);
    _state->apply();
}
void SpriteWithShader::setShaderProperty(const std::string& name, const eng::Vec4& value) {
    if (!_state) return;
    _state->setUniform(name, value);
    _state->apply();
}
void SpriteWithShader::setShaderProperty(const std::string& name, float value) {
    if (_state) _state->setUniform(name, value);
}
void SpriteWithShader::setShaderProperty(const std::string& name, int value) {
    if (!_state) return;
    _state->setUniform(name, value);
    _state->apply();
}
void SpriteWithShader::setShaderProperty(const std::string& name, const eng::Mat4& value) {
    if (!_state) return;
    _state->setUniform(name, value);
    _state->apply();
}
void SpriteWithShader::setShaderProperty(const std::string& name, eng::Texture2D* texture) {
    if (!_state) return;
    // Each new name takes the next unit from 1 up, and a known name keeps its own: sourceTex gets
    // 1, targetTex 2, and sourceTex set again still 1. Unit 0 is never handed out.
    auto unit = _textureUnits.emplace(name, int(_textureUnits.size()) + 1).first->second;
    _state->setTexture(name, unit, texture);
    _state->apply();
}

void SpriteWithShader::applyProperty() {
    if (_state) _state->apply();
}

void SpriteWithShader::registEffectCallFunc(std::function<void()> start, UpdateCallback update,
                                            std::function<void()> stop) {
    if (start) _start = std::move(start);
    if (update) _update = std::move(update);
    if (stop) _stop = std::move(stop);
}

void SpriteWithShader::playEffect(float startOffset, float speed) {
    // Runs before the fields below change, so the start callback still sees the previous run's
    // time, speed and offset.
    if (_start) _start();
    _speed = speed;
    _startOffset = startOffset;
    _time = 0;
    scheduleUpdate();
}

void SpriteWithShader::stopEffect() {
    // The stop callback may drop the last outside reference to this node, and unscheduleUpdate
    // still needs it afterwards.
    eng::RefPtr<SpriteWithShader> keep(this);
    if (_stop) {
        // Called through a copy, since the callback may register a new one and so destroy the
        // function being run.
        auto stop = _stop;
        stop();
    }
    // Comes after the callback, so a playEffect or replay made inside it is unscheduled again
    // here.
    unscheduleUpdate();
}

// Restarts from time 0 with the same speed and offset, without calling the start callback.
void SpriteWithShader::replay() {
    unscheduleUpdate();
    _time = 0;
    scheduleUpdate();
}

void SpriteWithShader::update(float dt) {
    // Speed scales only the clock, not the offset: speed 0.8 and offset 0.15 give 0.8 * 0.5 + 0.15
    // = 0.55 after half a second.
    _time += double(_speed) * dt;
    if (_update) {
        auto update = _update;
        update(float(_time) + _startOffset);
    }
}

void SpriteWithShader::setAnchorPoint(const eng::Vec2& anchor) {
    // Goes to the wrapped sprite alone; the anchor of this node stays as it is.
    if (_sprite) _sprite->setAnchorPoint(anchor);
}

const eng::Size& SpriteWithShader::getContentSize() const {
    return _sprite ? _sprite->getContentSize() : eng::Node::getContentSize();
}

} // namespace qk
