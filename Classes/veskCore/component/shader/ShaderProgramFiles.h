#pragma once

#include <string>

namespace eng {
class Program;
class ProgramState;
} // namespace eng

namespace qk {

// The program named N from "shader/N.vsh" and "shader/N.fsh", put in the
// engine's program cache under N (replacing an older one). Null (logged)
// when a file is missing or empty.
eng::Program* loadShaderProgram(const std::string& name);
// A new state of that program, or null.
eng::ProgramState* loadShaderProgramState(const std::string& name);

} // namespace qk
