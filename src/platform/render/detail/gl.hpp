#pragma once
// GL helpers of the renderer (internal: only the renderer's own sources include this).
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>  // WebGL 2: the browser's GL, no loader
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace ds::render {

// Shader sources are written once for both GLSL 3.30 and GLSL ES 3.00; this picks the header.
std::string shaderHeader(bool gles);

class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Empty on success, else the compiler's or linker's message with the program's name.
    std::string build(const char* name, bool gles, const char* vertex, const char* fragment);
    GLuint id() const { return id_; }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }

private:
    GLuint id_ = 0;
};

}  // namespace ds::render
