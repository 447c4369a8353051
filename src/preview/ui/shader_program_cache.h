#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "preview/shader_pool.h"

namespace tandrel {

class GlProgram;

// A shader asset compiled as an image filter.
struct ShaderProgram {
  std::unique_ptr<GlProgram> program;
  int floatCount = 0;  // the length of its uF array
};

// The loaded shader programs of one GL share group: asset path to program.
// Each asset is read and compiled once; a failed load stays as a failed
// entry and is not tried again. There are two pools, one for the shader
// views and one for the grade node previews. A cache lives while a renderer
// of its group holds it and must go with that group's context current.
class ShaderProgramCache {
 public:
  // The cache of the current context's group, made when there is none.
  static std::shared_ptr<ShaderProgramCache> forCurrentContext(ShaderPool pool);
  ~ShaderProgramCache();

  // Null when the asset fails to load or compile, or declares fewer floats
  // than its view passes. With matrices > 0, the program applies that many
  // colour matrices to every read of its child (`setColorMatrixChain`).
  // With an inner asset, the program runs the inner asset first (its floats
  // are `uInnerF`, its child is the one read) and the asset over the
  // inner's output at the same pixel, stored at 8 bits as a layer between
  // them would, then through the matrices. Each combination is its own
  // program.
  const ShaderProgram* program(const std::string& asset, int matrices = 0,
                               const std::string& inner = {});
  int compiles() const { return compiles_; }
  // The source as compiled: the dialect's header, the contract's prelude,
  // then the asset (its `#include "name"` lines stand for the assets
  // "shaders/name", each taken once per program). Joined with an inner
  // asset, the outer's images are uOuterImage1....
  static std::string fragmentSource(const std::string& assetText, int matrices = 0);
  static std::string fusedFragmentSource(const std::string& assetText, int matrices,
                                         const std::string& innerText);

 private:
  std::map<std::tuple<std::string, int, std::string>, std::unique_ptr<ShaderProgram>> programs_;
  int compiles_ = 0;
};

}  // namespace tandrel
