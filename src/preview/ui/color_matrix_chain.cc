#include "preview/ui/color_matrix_chain.h"

#include <epoxy/gl.h>

#include <vector>

#include "preview/ui/gl_program.h"

namespace tandrel {

namespace {

// Fixed per program so that the loop unrolls.
constexpr const char* kChain = R"(
uniform vec4 uMatrixRows[4 * kMatrices];
uniform vec4 uMatrixOffsets[kMatrices];
vec4 throughMatrices(vec4 p) {
  for (int m = 0; m < kMatrices; ++m) {
    vec4 c = vec4(p.a > 0.0 ? p.rgb / p.a : vec3(0.0), p.a) * 255.0;
    vec4 o = clamp((vec4(dot(uMatrixRows[4 * m], c), dot(uMatrixRows[4 * m + 1], c),
                         dot(uMatrixRows[4 * m + 2], c), dot(uMatrixRows[4 * m + 3], c))
                    + uMatrixOffsets[m]) / 255.0, 0.0, 1.0);
    p = roundEven(vec4(o.rgb * o.a, o.a) * 255.0) / 255.0;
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
      offsets.push_back(matrix[r * 5 + 4]);
    }
  }
  const auto count = static_cast<GLsizei>(matrices.size());
  glUniform4fv(program.uniform("uMatrixRows"), 4 * count, rows.data());
  glUniform4fv(program.uniform("uMatrixOffsets"), count, offsets.data());
}

}  // namespace tandrel
