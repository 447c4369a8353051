#pragma once

#include <array>
#include <span>
#include <string>

namespace tandrel {

class GlProgram;

// Consecutive colour matrices run in one program rather than one pass (and
// one layer) each. At most this many in one program.
inline constexpr int kMaxChainedMatrices = 4;

// GLSL defining `vec4 throughMatrices(vec4 premultiplied)`, which applies
// `count` 4x5 matrices in turn, each to straight colour in 0..255 with its
// offsets, clamped and rounded to 8 bits as a layer between them would
// store it (halves to even, as llvmpipe stores them). count is
// 1..kMaxChainedMatrices.
std::string colorMatrixChainSource(int count);

// Sets the chain's uniforms of the program in use; matrices innermost
// (first applied) first, as many as the program was made for.
void setColorMatrixChain(const GlProgram& program,
                         std::span<const std::array<float, 20>> matrices);

}  // namespace tandrel
