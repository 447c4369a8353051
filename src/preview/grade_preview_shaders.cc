#include "preview/grade_preview_shaders.h"

#include <nlohmann/json.hpp>

#include "preview/shader_program_loader.h"

namespace tandrel {

const std::array<const char*, 5> kGradePreviewShaderAssets{
    "shaders/grade_matte.frag", "shaders/grade_threshold.frag", "shaders/grade_grain.frag",
    "shaders/grade_denoise.frag", "shaders/sharpen.frag"};

void loadGradePreviewShaders(const std::shared_ptr<GradePreviewState>& state,
                             ShaderProgramLoader* loader, std::function<void()> rebuild,
                             const std::function<void()>& loadLutImages) {
  if (loader) {
    const std::weak_ptr<GradePreviewState> weak = state;
    for (const char* asset : kGradePreviewShaderAssets) {
      loader->loadShaderProgram(ShaderPool::gradePreviews, asset,
                                [weak, rebuild, name = std::string(asset)](bool loaded) {
                                  const auto alive = weak.lock();
                                  if (!alive || !loaded) return;
                                  alive->programs.insert(name);
                                  if (rebuild) rebuild();
                                });
    }
  }
  if (loadLutImages) loadLutImages();
}

std::string gradeGraphJsonText(const GradeGraph& graph) { return gradeGraphToJson(graph).dump(); }

bool replaceLutImages(GradePreviewState& state, GradeLutImages images, const GradeGraph& graph) {
  if (gradeGraphJsonText(graph) != state.signature) return false;
  state.lutImages = std::move(images);
  state.shownGraph = graph;
  return true;
}

}  // namespace tandrel
