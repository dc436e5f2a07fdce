#pragma once

#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Node.h"
#include "eng/Ref.h"

namespace eng {

class ProgramState;
class Renderer;
class Texture2D;

class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;
    virtual void setBlendFunc(const BlendFunc& blend) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

class PlayableProtocol {
public:
    virtual ~PlayableProtocol() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// A fixed-capacity array of quads over one texture, drawn as one command.
// Holds its texture and program state.
class QuadBuffer : public Ref {
public:
    static constexpr int kMaxCapacity = 1 << 20;

    // Null for a capacity < 0 or above kMaxCapacity. The texture may be null.
    static QuadBuffer* create(Texture2D* texture, int capacity);
    bool initWithTexture(Texture2D* texture, int capacity);

    // Keeps the quads that still fit; false (unchanged) outside 0..kMaxCapacity.
    bool resizeCapacity(int capacity);
    int getCapacity() const { return static_cast<int>(_quads.size()); }

    // Ignored (logged) outside the capacity; the total grows to cover index.
    void updateQuad(const Quad& quad, int index);
    Quad* getQuads() { return _quads.data(); }
    const Quad* getQuads() const { return _quads.data(); }
    int getTotalQuads() const { return _totalQuads; }
    // Clamped to 0..capacity.
    void setTotalQuads(int total);
    void removeAllQuads() { _totalQuads = 0; }

    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    void setProgramState(ProgramState* state);
    ProgramState* getProgramState() const { return _programState; }

    // One Particles command for the first count quads (clamped to the total):
    // details "count", the texture, corners = world bounds of those quads.
    // Nothing for a count of 0. With an owner, the command carries its
    // identity, displayed colour and global z.
    void drawQuads(Renderer& renderer, const Mat4& world, int count, const BlendFunc& blend,
                   const Node* owner = nullptr);

protected:
    QuadBuffer() = default;
    ~QuadBuffer() override;

private:
    Texture2D* _texture = nullptr;
    ProgramState* _programState = nullptr;
    std::vector<Quad> _quads;
    int _totalQuads = 0;
};

// A plain container with a texture and blend function, so an emitter's
// batch pointer can stay null or point at one of these.
class ParticleBatchNode : public Node, public TextureProtocol {
public:
    // The file through the texture cache; a missing file leaves the texture null.
    static ParticleBatchNode* create(const std::string& file = "", int capacity = 500);
    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = 500);
    virtual bool initWithTexture(Texture2D* texture, int capacity);

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blend) override { _blend = blend; }
    const BlendFunc& getBlendFunc() const override { return _blend; }
    int getCapacity() const { return _capacity; }

protected:
    ParticleBatchNode() = default;
    ~ParticleBatchNode() override;

private:
    Texture2D* _texture = nullptr;
    BlendFunc _blend = BlendFunc::AlphaPremultiplied;
    int _capacity = 0;
};

} // namespace eng
