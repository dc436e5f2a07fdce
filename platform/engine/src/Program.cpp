/*
 * Holds shader source pairs, caches them by key and records the uniform values to use with them.
 * Programs come from files, from given source or from the built-in GLSL strings, and creating one
 * only checks and stores text; nothing is compiled here. A ProgramState pairs one program with
 * named values, which the setters tag with a type and pass through store. Ownership is by
 * reference count: the create functions return autoreleased objects, while the cache and each
 * state retain the programs they hold.
 */
#include "eng/Program.h"

#include <atomic>
#include <new>

#include "eng/FileUtils.h"
#include "eng/Log.h"
#include "eng/Texture2D.h"

namespace eng {

namespace {

// Both counters start at 1, so 0 is not handed out as an id. They are atomic, so objects made on
// different threads still get distinct ids.
std::atomic<uint64_t> g_nextProgramId{1};
std::atomic<uint64_t> g_nextStateId{1};

const char* const kPositionTextureColorVert = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// No matrix here: the position is passed on as given, so vertices must already be in clip space.
const char* const kPositionTextureColorNoMvpVert = R"(attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main()
{
    gl_Position = a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Serves both textured vertex shaders, so its varyings must match theirs by name and type. A white
// vertex colour leaves the texel unchanged.
const char* const kPositionTextureColorFrag = R"(varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main()
{
    gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord);
}
)";

const char* const kPositionColorVert = R"(attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_MVPMatrix;
varying vec4 v_fragmentColor;
void main()
{
    gl_Position = u_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const char* const kPositionColorFrag = R"(varying vec4 v_fragmentColor;
void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

const char* builtinKey(Program::Builtin kind) {
    switch (kind) {
    case Program::Builtin::PositionTextureColorNoMvp: return "eng:builtin:PositionTextureColorNoMvp";
    case Program::Builtin::PositionTextureColor: return "eng:builtin:PositionTextureColor";
    case Program::Builtin::PositionColor: return "eng:builtin:PositionColor";
    }
    return "eng:builtin:?";
}

// Empty (logged) for a missing, empty or oversized file.
std::string readSource(const std::string& file) {
    FileUtils* files = FileUtils::instance();
    std::string full = files->fullPath(file);
    if (full.empty()) {
        logAt(LogLevel::Warning, kLogTag, "shader not loaded: %s (missing)", file.c_str());
        return {};
    }
    Data bytes = files->readBytes(full);
    // A source of exactly kMaxSourceBytes is accepted. Callers take the empty string as failure,
    // so an empty file has to fail here as well.
    if (bytes.empty() || bytes.size() > Program::kMaxSourceBytes) {
        logAt(LogLevel::Warning, kLogTag, "shader not loaded: %s (%s)", file.c_str(),
              bytes.empty() ? "empty" : "too large");
        return {};
    }
    return std::string(bytes.begin(), bytes.end());
}

// Returns a reference to the pointer, so instance can fill the slot. Starting as null lets
// resetForTests tell that no cache exists yet without creating one.
ProgramCache*& cacheSlot() {
    static ProgramCache* cache = nullptr;
    return cache;
}

} // namespace

// ---- Program ----

Program::Program() : _id(g_nextProgramId++) {}

Program::~Program() = default;

Program* Program::createWithFiles(const std::string& vshFile, const std::string& fshFile) {
    std::string vs = readSource(vshFile);
    if (vs.empty()) return nullptr;
    std::string fs = readSource(fshFile);
    if (fs.empty()) return nullptr;
    return createWithSource(vs, fs);
}

// Repeats the limits of readSource because callers can also pass source directly. Both texts are
// checked first, so nothing is allocated for a refused pair.
Program* Program::createWithSource(const std::string& vertexSource, const std::string& fragmentSource) {
    if (vertexSource.empty() || fragmentSource.empty()) {
        logAt(LogLevel::Warning, kLogTag, "shader: empty %s source", vertexSource.empty() ? "vertex" : "fragment");
        return nullptr;
    }
    if (vertexSource.size() > kMaxSourceBytes || fragmentSource.size() > kMaxSourceBytes) {
        logAt(LogLevel::Warning, kLogTag, "shader: source too large");
        return nullptr;
    }
    Program* program = new (std::nothrow) Program();
    if (!program) return nullptr;
    program->_vertexSource = vertexSource;
    program->_fragmentSource = fragmentSource;
    program->autorelease();
    return program;
}

// Built on first request and then shared, so callers get a borrowed pointer. The cache's reference
// is what keeps the program alive after the pool drains; a caller that needs it beyond the life of
// the cache entry must retain it.
Program* Program::builtin(Builtin kind) {
    ProgramCache* cache = ProgramCache::instance();
    const char* key = builtinKey(kind);
    if (Program* existing = cache->get(key)) return existing;
    Program* program = createWithSource(builtinVertexSource(kind), builtinFragmentSource(kind));
    // If creation failed, add ignores the null, so the next request tries again.
    cache->add(program, key);
    return program;
}

// Vertex and fragment lookups must agree for each kind, as the two shaders meet through their
// varyings. Unlisted values fall back to the textured pair in both.
const char* Program::builtinVertexSource(Builtin kind) {
    switch (kind) {
    case Builtin::PositionTextureColorNoMvp: return kPositionTextureColorNoMvpVert;
    case Builtin::PositionTextureColor: return kPositionTextureColorVert;
    case Builtin::PositionColor: return kPositionColorVert;
    }
    return kPositionTextureColorVert;
}

const char* Program::builtinFragmentSource(Builtin kind) {
    switch (kind) {
    case Builtin::PositionTextureColorNoMvp:
    case Builtin::PositionTextureColor: return kPositionTextureColorFrag;
    case Builtin::PositionColor: return kPositionColorFrag;
    }
    return kPositionTextureColorFrag;
}

// ---- ProgramCache ----

ProgramCache* ProgramCache::instance() {
    ProgramCache*& cache = cacheSlot();
    if (!cache) cache = new ProgramCache();
    return cache;
}

void ProgramCache::resetForTests() {
    // Empties the cache but keeps the object, so pointers from instance stay valid.
    if (cacheSlot()) cacheSlot()->clear();
}

ProgramCache::~ProgramCache() { clear(); }

void ProgramCache::add(Program* program, const std::string& key) {
    if (!program || key.empty()) return;
    // Retaining before the old entry is released matters when the same program is added again
    // under its key: the count goes up one and back down without reaching zero.
    program->retain();
    auto it = _programs.find(key);
    if (it != _programs.end()) {
        Program* old = it->second;
        it->second = program;
        old->release();
        return;
    }
    _programs[key] = program;
}

Program* ProgramCache::get(const std::string& key) const {
    auto it = _programs.find(key);
    return it == _programs.end() ? nullptr : it->second;
}

void ProgramCache::remove(const std::string& key) {
    auto it = _programs.find(key);
    if (it == _programs.end()) return;
    Program* old = it->second;
    _programs.erase(it);
    old->release();
}

void ProgramCache::clear() {
    std::map<std::string, Program*> old;
    // The map is emptied first, so anything reaching the cache during the releases finds no
    // half-cleared entries. Programs used by a ProgramState live on, as each state has its own
    // reference.
    old.swap(_programs);
    for (auto& kv : old) kv.second->release();
}

// ---- ProgramState ----

ProgramState* ProgramState::create(Program* program) {
    if (!program) return nullptr;
    ProgramState* state = new (std::nothrow) ProgramState();
    if (!state) return nullptr;
    program->retain();
    state->_program = program;
    state->_id = g_nextStateId++;
    state->autorelease();
    return state;
}

ProgramState::~ProgramState() {
    if (_program) _program->release();
}

// The copy shares the program but has its own uniforms and a new id, so setting a uniform on one
// state leaves the other's entry alone.
ProgramState* ProgramState::clone() const {
    ProgramState* copy = create(_program);
    if (copy) copy->_uniforms = _uniforms;
    return copy;
}

void ProgramState::store(const std::string& name, UniformValue value) {
    if (name.empty()) {
        logAt(LogLevel::Warning, kLogTag, "program state: uniform without a name ignored");
        return;
    }
    // Replaces the whole entry, so a name can change type: a float followed by a Vec2 leaves just
    // the Vec2.
    _uniforms[name] = std::move(value);
}

void ProgramState::setUniform(const std::string& name, float value) {
    UniformValue u;
    u.type = UniformValue::Type::Float;
    u.floats = {value};
    store(name, std::move(u));
}

void ProgramState::setUniform(const std::string& name, int value) {
    UniformValue u;
    u.type = UniformValue::Type::Int;
    u.ints = {value};
    store(name, std::move(u));
}

void ProgramState::setUniform(const std::string& name, const Vec2& value) {
    UniformValue u;
    u.type = UniformValue::Type::Vec2;
    u.floats = {value.x, value.y};
    store(name, std::move(u));
}

void ProgramState::setUniform(const std::string& name, const Vec3& value) {
    UniformValue u;
    u.type = UniformValue::Type::Vec3;
    u.floats = {value.x, value.y, value.z};
    store(name, std::move(u));
}

void ProgramState::setUniform(const std::string& name, const Vec4& value) {
    UniformValue u;
    u.type = UniformValue::Type::Vec4;
    u.floats = {value.x, value.y, value.z, value.w};
    store(name, std::move(u));
}

void ProgramState::setUniform(const std::string& name, const std::vector<float>& values) {
    UniformValue u;
    u.type = UniformValue::Type::FloatArray;
    u.floats = values;
    store(name, std::move(u));
}

void ProgramState::setUniform(const std::string& name, const std::vector<int>& values) {
    UniformValue u;
    u.type = UniformValue::Type::IntArray;
    u.ints = values;
    store(name, std::move(u));
}

void ProgramState::setUniform(const std::string& name, const std::vector<Vec2>& values) {
    UniformValue u;
    u.type = UniformValue::Type::Vec2Array;
    // Vectors are laid end to end: (1,2) and (3,4) become 1, 2, 3, 4. An empty list still stores
    // an entry, with its type and no floats.
    for (const Vec2& v : values) u.floats.insert(u.floats.end(), {v.x, v.y});
    store(name, std::move(u));
}

void ProgramState::setUniform(const std::string& name, const std::vector<Vec3>& values) {
    UniformValue u;
    u.type = UniformValue::Type::Vec3Array;
    for (const Vec3& v : values) u.floats.insert(u.floats.end(), {v.x, v.y, v.z});
    store(name, std::move(u));
}

void ProgramState::setUniform(const std::string& name, const std::vector<Vec4>& values) {
    UniformValue u;
    u.type = UniformValue::Type::Vec4Array;
    for (const Vec4& v : values) u.floats.insert(u.floats.end(), {v.x, v.y, v.z, v.w});
    store(name, std::move(u));
}

void ProgramState::setUniform(const std::string& name, const Mat4& value) {
    UniformValue u;
    u.type = UniformValue::Type::Mat4;
    // The elements keep the order in which Mat4 stores them; nothing is transposed.
    u.floats.assign(value.m.begin(), value.m.end());
    store(name, std::move(u));
}

void ProgramState::setTexture(const std::string& name, int unit, Texture2D* texture) {
    UniformValue u;
    u.type = UniformValue::Type::Texture;
    u.texture = texture;
    u.unit = unit;
    store(name, std::move(u));
}

const UniformValue* ProgramState::getUniformForTests(const std::string& name) const {
    auto it = _uniforms.find(name);
    // Points at the stored entry, not a copy, so a later set of the same name shows through it.
    return it == _uniforms.end() ? nullptr : &it->second;
}

} // namespace eng
