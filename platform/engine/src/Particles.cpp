/*
 * Stores particle quads and turns them into a single render command. QuadBuffer holds an array of
 * which the first _totalQuads entries are in use; callers fill it with updateQuad and then call
 * drawQuads, which measures the quads in world space and attaches texture, blend and program
 * state. ParticleBatchNode keeps a texture and a capacity checked against the same limit. Both
 * hold counted references and replace them through one shared helper.
 */
#include "eng/Particles.h"

#include <algorithm>
#include <new>

#include "eng/Create.h"
#include "eng/Director.h"
#include "eng/Log.h"
#include "eng/Program.h"
#include "eng/Renderer.h"
#include "eng/Texture2D.h"
#include "eng/TextureCache.h"

namespace eng {

namespace {

// Swaps one counted reference for another. The slot is updated before the old object is released,
// so code run by its destruction cannot find the dying pointer there. Either side may be null, and
// the same pointer leaves the count alone.
template <class T>
void replaceHeld(T*& slot, T* next) {
    if (slot == next) return;
    if (next) next->retain();
    T* old = slot;
    slot = next;
    if (old) old->release();
}

} // namespace

// ---- QuadBuffer ----

QuadBuffer* QuadBuffer::create(Texture2D* texture, int capacity) {
    return finishCreate(new (std::nothrow) QuadBuffer(),
                        [&](QuadBuffer* b) { return b->initWithTexture(texture, capacity); });
}

QuadBuffer::~QuadBuffer() {
    if (_texture) _texture->release();
    if (_programState) _programState->release();
}

bool QuadBuffer::initWithTexture(Texture2D* texture, int capacity) {
    if (capacity < 0 || capacity > kMaxCapacity) {
        logAt(LogLevel::Warning, kLogTag, "quad buffer: capacity %d refused", capacity);
        return false;
    }
    setTexture(texture);
    _quads.assign(static_cast<std::size_t>(capacity), Quad());
    _totalQuads = 0;
    return true;
}

bool QuadBuffer::resizeCapacity(int capacity) {
    if (capacity < 0 || capacity > kMaxCapacity) {
        logAt(LogLevel::Warning, kLogTag, "quad buffer: capacity %d refused", capacity);
        return false;
    }
    _quads.resize(static_cast<std::size_t>(capacity));
    // Shrinking from 100 to 40 with 60 in use leaves 40 in use. Growing leaves the count alone, so
    // new slots are not drawn yet.
    _totalQuads = std::min(_totalQuads, capacity);
    return true;
}

void QuadBuffer::updateQuad(const Quad& quad, int index) {
    if (index < 0 || index >= getCapacity()) {
        logAt(LogLevel::Warning, kLogTag, "quad buffer: quad %d outside the capacity %d", index, getCapacity());
        return;
    }
    _quads[static_cast<std::size_t>(index)] = quad;
    // Writing slot 4 of an empty buffer raises the count to 5, so slots 0 to 3 count as in use
    // too, with whatever they hold. Lowering the count takes setTotalQuads or a smaller capacity.
    _totalQuads = std::max(_totalQuads, index + 1);
}

void QuadBuffer::setTotalQuads(int total) { _totalQuads = std::max(0, std::min(total, getCapacity())); }

void QuadBuffer::setTexture(Texture2D* texture) { replaceHeld(_texture, texture); }

void QuadBuffer::setProgramState(ProgramState* state) { replaceHeld(_programState, state); }

void QuadBuffer::drawQuads(Renderer& renderer, const Mat4& world, int count, const BlendFunc& blend,
                           const Node* owner) {
    // A request beyond the quads in use is cut down: 50 asked with 20 in use draws 20. Zero sends
    // no command at all.
    count = std::max(0, std::min(count, _totalQuads));
    if (count == 0) return;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (int i = 0; i < count; ++i) {
        const Quad& q = _quads[static_cast<std::size_t>(i)];
        for (const V3C4T2* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
            Vec2 p = world.transformPoint(Vec2(v->position.x, v->position.y));
            if (first) {
                // The box starts at the first vertex, since starting from zero would stretch it to
                // the origin for quads lying elsewhere.
                minX = maxX = p.x;
                minY = maxY = p.y;
                first = false;
            } else {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        }
    }
    DrawCommand c;
    if (owner) {
        c = DrawCommand::fromNode(DrawCommand::Kind::Particles, *owner, world);
    } else {
        c.kind = DrawCommand::Kind::Particles;
        c.contentSize = Size(maxX - minX, maxY - minY);
    }
    // Set for both branches, so the command covers the particles even when an owner supplied the
    // rest.
    c.corners = {Vec2(minX, minY), Vec2(maxX, minY), Vec2(maxX, maxY), Vec2(minX, maxY)};
    if (_texture) {
        c.textureId = _texture->getId();
        c.textureKey = _texture->getKey();
    }
    c.blend = blend;
    if (_programState) {
        _programState->apply();
        c.programStateId = _programState->getId();
    }
    c.details["count"] = std::to_string(count);
    if (renderer.isRasterizing()) {
        // Each particle a small quad; the buffer's texture coordinates are 0..1.
        c.picture.filled = true;
        // uv is scaled to pixels: 0.5 on a texture 64 wide gives 32. Without a texture the factor
        // 1 leaves uv as it is.
        const float tw = _texture ? static_cast<float>(_texture->getPixelsWide()) : 1;
        const float th = _texture ? static_cast<float>(_texture->getPixelsHigh()) : 1;
        for (int i = 0; i < count; ++i) {
            const Quad& q = _quads[static_cast<std::size_t>(i)];
            TexturedQuad t;
            // Goes round the quad from bottom left, the same order as c.corners above. Positions
            // and texels share the index k, so they stay paired.
            const V3C4T2* order[4] = {&q.bl, &q.br, &q.tr, &q.tl};
            for (std::size_t k = 0; k < 4; ++k) {
                t.corners[k] = world.transformPoint(Vec2(order[k]->position.x, order[k]->position.y));
                t.texels[k] = Vec2(order[k]->uv.x * tw, order[k]->uv.y * th);
            }
            t.color = q.tl.color;
            c.picture.quads.push_back(t);
        }
    }
    renderer.addCommand(std::move(c));
}

// ---- ParticleBatchNode ----

ParticleBatchNode* ParticleBatchNode::create(const std::string& file, int capacity) {
    Texture2D* texture = file.empty() ? nullptr : Director::instance()->getTextureCache()->addImage(file);
    return createWithTexture(texture, capacity);
}

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity) {
    return finishCreate(new (std::nothrow) ParticleBatchNode(),
                        [&](ParticleBatchNode* n) { return n->initWithTexture(texture, capacity); });
}

ParticleBatchNode::~ParticleBatchNode() {
    if (_texture) _texture->release();
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity) {
    // The limit is checked before anything is stored, so a refused node retains no texture.
    if (capacity < 0 || capacity > QuadBuffer::kMaxCapacity) return false;
    setTexture(texture);
    _capacity = capacity;
    return init();
}

void ParticleBatchNode::setTexture(Texture2D* texture) { replaceHeld(_texture, texture); }

} // namespace eng
