#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "eng/Math.h"
#include "eng/Ref.h"
#include "eng/Texture2D.h"

namespace eng {

// A vertex and fragment source pair. Nothing is compiled headless; the texts
// are kept so the game's shader effects can be checked.
class Program : public Ref {
public:
    enum class Builtin { PositionTextureColorNoMvp, PositionTextureColor, PositionColor };

    // Caps what a shader file may hold.
    static constexpr std::size_t kMaxSourceBytes = 1024 * 1024;

    // Null (logged) when a file is missing, empty or too large.
    static Program* createWithFiles(const std::string& vshFile, const std::string& fshFile);
    // Null for empty text.
    static Program* createWithSource(const std::string& vertexSource, const std::string& fragmentSource);
    // One shared instance per kind, kept in the program cache.
    static Program* builtin(Builtin kind);
    static const char* builtinVertexSource(Builtin kind);
    static const char* builtinFragmentSource(Builtin kind);

    const std::string& getVertexSource() const { return _vertexSource; }
    const std::string& getFragmentSource() const { return _fragmentSource; }
    // Process-wide, never reused.
    uint64_t getId() const { return _id; }

protected:
    Program();
    ~Program() override;

private:
    std::string _vertexSource;
    std::string _fragmentSource;
    uint64_t _id = 0;
};

// Programs by key. Holds one reference to each.
class ProgramCache {
public:
    static ProgramCache* instance();
    static void resetForTests();

    // Replaces (and releases) an entry under the same key. Null or an empty key is ignored.
    void add(Program* program, const std::string& key);
    Program* get(const std::string& key) const;
    void remove(const std::string& key);
    void clear();
    std::size_t size() const { return _programs.size(); }

    ~ProgramCache();

private:
    ProgramCache() = default;
    std::map<std::string, Program*> _programs;
};

// The last value given to a uniform.
struct UniformValue {
    enum class Type {
        Float, Int, Vec2, Vec3, Vec4, FloatArray, IntArray, Vec2Array, Vec3Array, Vec4Array, Mat4, Texture
    };
    Type type = Type::Float;
    std::vector<float> floats; // vectors flattened, Mat4 column-major
    std::vector<int> ints;
    RefPtr<Texture2D> texture;
    int unit = 0;

    float asFloat() const { return floats.empty() ? 0.0f : floats[0]; }
    int asInt() const { return ints.empty() ? 0 : ints[0]; }
};

// A program with its uniform values, as sprites and quad buffers use it.
class ProgramState : public Ref {
public:
    // Null for a null program.
    static ProgramState* create(Program* program);
    // Autoreleased copy: same program and uniforms, its own id, apply count 0.
    ProgramState* clone() const;

    Program* getProgram() const { return _program; }
    uint64_t getId() const { return _id; }

    void setUniform(const std::string& name, float value);
    void setUniform(const std::string& name, double value) { setUniform(name, static_cast<float>(value)); }
    void setUniform(const std::string& name, int value);
    void setUniform(const std::string& name, const Vec2& value);
    void setUniform(const std::string& name, const Vec3& value);
    void setUniform(const std::string& name, const Vec4& value);
    void setUniform(const std::string& name, const std::vector<float>& values);
    void setUniform(const std::string& name, const std::vector<int>& values);
    void setUniform(const std::string& name, const std::vector<Vec2>& values);
    void setUniform(const std::string& name, const std::vector<Vec3>& values);
    void setUniform(const std::string& name, const std::vector<Vec4>& values);
    void setUniform(const std::string& name, const Mat4& value);
    // Held until replaced or the state is destroyed.
    void setTexture(const std::string& name, int unit, Texture2D* texture);

    // Drawables call this when they record a command with this state.
    void apply() { ++_applyCount; }
    int getApplyCountForTests() const { return _applyCount; }
    // Null when the uniform was never set.
    const UniformValue* getUniformForTests(const std::string& name) const;
    std::size_t getUniformCount() const { return _uniforms.size(); }

protected:
    ProgramState() = default;
    ~ProgramState() override;

private:
    void store(const std::string& name, UniformValue value);

    Program* _program = nullptr;
    uint64_t _id = 0;
    int _applyCount = 0;
    std::map<std::string, UniformValue> _uniforms;
};

} // namespace eng
