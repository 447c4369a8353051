#pragma once

#include <string>

namespace tandrel {

// The first lines of every shader of ours: GLSL 3.30 core on desktop OpenGL,
// GLSL ES 3.00 with high float precision on OpenGL ES. The current context
// decides.
std::string glslHeader();

// A linked vertex and fragment shader pair of the current GL context. The
// sources get glslHeader() in front. Throws std::runtime_error with the
// compiler's log on failure. The context must be current when it goes.
class GlProgram {
 public:
  GlProgram(const std::string& vertexSource, const std::string& fragmentSource);
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  unsigned id() const { return id_; }
  void use() const;
  // -1 when the program has no such active uniform.
  int uniform(const char* name) const;

 private:
  unsigned id_ = 0;
};

}  // namespace tandrel
