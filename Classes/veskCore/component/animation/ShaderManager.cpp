/*
 * Builds program states from shader text and keeps both the text and, on request, the states. A
 * request looks for a finished state first, then fetches the sources, then builds. With cache
 * false the stored states are neither searched nor changed, so the caller gets a new state, though
 * the source text is still reused.
 */
#include "veskCore/component/animation/ShaderManager.h"

#include "eng/FileUtils.h"
#include "eng/Program.h"

namespace qk {

// Text is read once per file, so a later change on disk is not noticed. The pointer stays valid
// when other files are added, since std::map does not move its elements; the two-file form relies
// on this while it holds two of them.
const std::string* ShaderManager::source(const std::string& file) {
    auto it = _sources.find(file);
    if (it != _sources.end()) return &it->second;
    eng::FileUtils* files = eng::FileUtils::instance();
    if (file.empty() || !files->exists(file)) return nullptr;
    return &_sources.emplace(file, files->readText(file)).first->second;
}

eng::ProgramState* ShaderManager::build(const std::string& key, const std::string& vertex,
                                        const std::string& fragment, bool cache) {
    eng::Program* program = eng::Program::createWithSource(vertex, fragment);
    eng::ProgramState* state = program ? eng::ProgramState::create(program) : nullptr;
    // Only a state that was really built is stored, so a failed build is tried again on the next
    // request.
    if (state && cache) _states[key] = state;
    return state;
}

eng::ProgramState* ShaderManager::getOrCreateWithGLProgram(const std::string& fragmentFile, bool cache) {
    if (cache) {
        auto it = _states.find(fragmentFile);
        if (it != _states.end()) return it->second.get();
    }
    const std::string* fragment = source(fragmentFile);
    if (!fragment) return nullptr;
    const char* vertex = eng::Program::builtinVertexSource(eng::Program::Builtin::PositionTextureColorNoMvp);
    return build(fragmentFile, vertex, *fragment, cache);
}

eng::ProgramState* ShaderManager::getOrCreateWithGLProgram(const std::string& vertexFile,
                                                           const std::string& fragmentFile, bool cache) {
    const std::string key = vertexFile + fragmentFile;
    if (cache) {
        auto it = _states.find(key);
        if (it != _states.end()) return it->second.get();
    }
    const std::string* vertex = source(vertexFile);
    const std::string* fragment = source(fragmentFile);
    if (!vertex || !fragment) return nullptr;
    return build(key, *vertex, *fragment, cache);
}

} // namespace qk
