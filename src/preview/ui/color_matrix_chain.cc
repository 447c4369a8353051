#include "preview/ui/color_matrix_chain.h"

#include <epoxy/gl.h>

#include <vector>

#include "preview/ui/gl_program.h"

namespace tandrel {

namespace {

// kMatrices is fixed per program so that the loop unrolls. Straight colour
// stays in 0..1: the matrices' 0..255 scale cancels in their linear part, so
// only the offsets are scaled (on the CPU).
constexpr const char* kChain = R"(
uniform mat4 uMatrices[kMatrices];
uniform vec4 uMatrixOffsets[kMatrices];
vec4 throughMatrices(vec4 p) {
  for (int m = 0; m < kMatrices; ++m) {
    vec4 c = vec4(p.rgb * (p.a > 0.0 ? 1.0 / p.a : 0.0), p.a);
    vec4 o = clamp(uMatrices[m] * c + uMatrixOffsets[m], 0.0, 1.0);
    p = roundEven(vec4(o.rgb * o.a, o.a) * 255.0) * (1.0 / 255.0);
  }
  return p;
}
)";

}  // namespace

std::string colorMatrixChainSource(int count) {
  return "const int kMatrices = " + std::to_string(count) + ";\n" + kChain;
}

void setColorMatrixChain(const GlProgram& program,
                         std::span<const std::array<float, 20>> matrices) {
  std::vector<float> rows;
  std::vector<float> offsets;
  for (const auto& matrix : matrices) {
    for (int r = 0; r < 4; ++r) {
      rows.insert(rows.end(), matrix.begin() + r * 5, matrix.begin() + r * 5 + 4);
      offsets.push_back(matrix[r * 5 + 4] / 255.0f);
    }
  }
  const auto count = static_cast<GLsizei>(matrices.size());
  // Rows as given: the matrices go transposed into GLSL's columns.
  glUniformMatrix4fv(program.uniform("uMatrices"), count, GL_TRUE, rows.data());
  glUniform4fv(program.uniform("uMatrixOffsets"), count, offsets.data());
}

}  // namespace tandrel
