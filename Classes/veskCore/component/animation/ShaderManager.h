#pragma once

#include <map>
#include <string>

#include "eng/Program.h"
#include "eng/Ref.h"
#include "veskCore/component/SingletonT.h"

namespace qk {

// Program states built from shader files, optionally cached by file name,
// over a cache of the shader sources read so far.
class ShaderManager : public SingletonT<ShaderManager> {
public:
    // The engine's position-texture-colour vertex shader without
    // model-view-projection with this fragment file; null when it is missing.
    eng::ProgramState* getOrCreateWithGLProgram(const std::string& fragmentFile, bool cache);
    // Both files read; cached under the two names joined.
    eng::ProgramState* getOrCreateWithGLProgram(const std::string& vertexFile, const std::string& fragmentFile,
                                                bool cache);

private:
    friend class SingletonT<ShaderManager>;
    ShaderManager() = default;

    // Empty when the file does not exist.
    const std::string* source(const std::string& file);
    eng::ProgramState* build(const std::string& key, const std::string& vertex, const std::string& fragment,
                             bool cache);

    std::map<std::string, std::string> _sources;
    std::map<std::string, eng::RefPtr<eng::ProgramState>> _states;
};

} // namespace qk
