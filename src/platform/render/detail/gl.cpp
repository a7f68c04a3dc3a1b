/*
 * Turns a pair of GLSL sources into a linked program and hands the driver's complaint back as
 * text. Program::build puts the version header in front of both sources, compiles the two stages
 * and links them; a failed stage or link frees what was made for it. An empty string means
 * success.
 */
#include "platform/render/detail/gl.hpp"

#include <fmt/format.h>

#include <vector>

namespace ds::render {

std::string shaderHeader(bool gles) {
    // GLSL ES gives fragment shaders no default precision for floats or shadow samplers, so they
    // are declared here.
    if (gles) return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
    return "#version 330 core\n";
}

namespace {

std::string infoLog(GLuint obj, bool program) {
    GLint len = 0;
    if (program) glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &len);
    else glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed byte, so an object without a log still yields a terminated, empty
    // string.
    std::vector<char> buf(static_cast<std::size_t>(std::max(len, 1)));
    if (program) glGetProgramInfoLog(obj, len, nullptr, buf.data());
    else glGetShaderInfoLog(obj, len, nullptr, buf.data());
    std::string s(buf.data());
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

GLuint compile(GLenum type, const std::string& src, std::string& err) {
    GLuint sh = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(sh, 1, &p, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        err = infoLog(sh, false);
        glDeleteShader(sh);
        return 0;
    }
    return sh;
}

}  // namespace

Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

std::string Program::build(const char* name, bool gles, const char* vertex, const char* fragment) {
    const std::string head = shaderHeader(gles);
    std::string err;
    GLuint vs = compile(GL_VERTEX_SHADER, head + vertex, err);
    if (!vs) return fmt::format("shader {} (vertex): {}", name, err);
    GLuint fs = compile(GL_FRAGMENT_SHADER, head + fragment, err);
    if (!fs) {
        glDeleteShader(vs);
        return fmt::format("shader {} (fragment): {}", name, err);
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    glAttachShader(id_, fs);
    glLinkProgram(id_);
    // Attached shaders are merely marked for deletion here; GL frees them along with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        // The log must be read before the program is deleted.
        err = infoLog(id_, true);
        glDeleteProgram(id_);
        id_ = 0;
        return fmt::format("shader {} (link): {}", name, err);
    }
    return "";
}

}  // namespace ds::render
