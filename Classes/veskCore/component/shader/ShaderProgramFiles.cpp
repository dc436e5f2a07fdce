/*
 * Builds shader programs from file pairs found by name and registers them in the engine's cache,
 * alone or with a fresh state on top.
 */
#include "veskCore/component/shader/ShaderProgramFiles.h"

#include "eng/Log.h"
#include "eng/Program.h"

namespace qk {

eng::Program* loadShaderProgram(const std::string& name) {
    eng::Program* program = eng::Program::createWithFiles("shader/" + name + ".vsh", "shader/" + name + ".fsh");
    if (!program) {
        eng::log("shader program %s not loaded", name.c_str());
        return nullptr;
    }
    // Reached only with a built program, so a failed load leaves an older cache entry alone.
    eng::ProgramCache::instance()->add(program, name);
    return program;
}

eng::ProgramState* loadShaderProgramState(const std::string& name) {
    eng::Program* program = loadShaderProgram(name);
    return program ? eng::ProgramState::create(program) : nullptr;
}

} // namespace qk
