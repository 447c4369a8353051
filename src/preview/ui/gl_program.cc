/*
 * Compiles two GLSL sources, links them into one GL program and deletes that program with its
 * owner. The constructor goes through both stages in turn and ends with either a linked id or an
 * exception that leaves no GL object behind. Every call here works on the current context.
 */
#include "preview/ui/gl_program.h"

#include <epoxy/gl.h>

#include <stdexcept>

namespace tandrel {

std::string glslHeader() {
  return epoxy_is_desktop_gl() ? "#version 330 core\n"
                               : "#version 300 es\nprecision highp float;\nprecision highp int;\n";
}

namespace {

GLuint compile(GLenum kind, const std::string& source) {
  const std::string text = glslHeader() + source;
  const char* data = text.c_str();
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &data, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zeroed, and GL cuts the log to the buffer's size, so the text is terminated however long it
    // is.
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    throw std::runtime_error(std::string("shader does not compile: ") + log);
  }
  return shader;
}

}  // namespace

GlProgram::GlProgram(const std::string& vertexSource, const std::string& fragmentSource) {
  const GLuint vertex = compile(GL_VERTEX_SHADER, vertexSource);
  GLuint fragment = 0;
  try {
    fragment = compile(GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    // The vertex shader is a bare id, which nothing else would delete when the fragment stage
    // throws.
    glDeleteShader(vertex);
    throw;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vertex);
  glAttachShader(id_, fragment);
  glLinkProgram(id_);
  // GL keeps attached shaders until the program goes, so these calls merely mark them.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(id_, sizeof log, nullptr, log);
    // No destructor runs after a throwing constructor, so the program is deleted here.
    glDeleteProgram(id_);
    throw std::runtime_error(std::string("shader does not link: ") + log);
  }
}

GlProgram::~GlProgram() { glDeleteProgram(id_); }

void GlProgram::use() const { glUseProgram(id_); }

int GlProgram::uniform(const char* name) const { return glGetUniformLocation(id_, name); }

}  // namespace tandrel
