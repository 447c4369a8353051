#pragma once

#include <functional>
#include <string>

#include "preview/shader_pool.h"

namespace tandrel {

// Compiles shader programs where the GL context lives and tells the scene
// builders which are ready. Main thread only.
class ShaderProgramLoader {
 public:
  virtual ~ShaderProgramLoader() = default;
  // Calls done once, later on the main loop, with whether the asset's
  // program compiled in the pool's cache (a compile that failed before
  // answers false again without a new attempt). A loader that goes first
  // drops what it has not answered.
  virtual void loadShaderProgram(ShaderPool pool, const std::string& asset,
                                 std::function<void(bool loaded)> done) = 0;
};

}  // namespace tandrel
