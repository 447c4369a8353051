#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "color/grade_graph.h"
#include "preview/grade_preview_shaders.h"
#include "preview/preview_scene.h"

namespace tandrel {

class ShaderProgramLoader;

// The floats of a power window for the grade shaders: present, shape
// (rect 0, ellipse 1, line 2), feather, invert, centre x and y, half width
// and height, angle in radians; a centred neutral block without a window.
std::array<float, 9> windowUniforms(const std::optional<PowerWindow>& window);
// The floats of a qualifier: present, hue, hue width, softness, saturation
// low and high, luminance low and high, invert; without one, a block that
// selects everything. The blur is not passed.
std::array<float, 9> qualifierUniforms(const std::optional<ColorQualifier>& qualifier);

// A grade graph shown live over a picture: each colour pass through its
// baked LUT image, masked colour nodes through their matte, spatial effects
// as filters. A pure build over the state its preview keeps.
struct NodeGradePreview {
  GradeGraph graph;
  // Of the reel's output canvas; sizes in output pixels scale by it.
  int outputHeight = 1920;
  // Reel time in ms × 30 / 1000 (integer division).
  int frame = 0;
  // Local time in ms at which moving windows are evaluated.
  int64_t time = 0;
  std::optional<std::string> highlightedNodeId;
  SceneNodePtr child;

  // The graded picture of a child filling box (its passes see the box as
  // their whole picture): the graph the state's LUT images belong to (else
  // the settings' graph); passes whose image or program is missing are
  // left out; the child itself without passes.
  SceneNodePtr build(const GradePreviewState& state, CanvasSize box, double devicePixelRatio) const;
  // One spatial effect node (pass j) over the backdrop, faded by its window
  // and opacity; the backdrop unchanged while its program is missing.
  SceneNodePtr effectLayer(size_t j, const GradeNode& node, SceneNodePtr backdrop, double height,
                           double scale, const GradePreviewState& state) const;
};

// The grade previews' states of one preview area, by key ("timeline" and
// segment ids), kept from build to build. A state is made with the first
// graph asked for under its key, which loads the filter programs and the
// LUT images; a new graph (by JSON text) loads the images again. Installs
// and loaded programs call redraw. Main thread only.
class GradePreviews {
 public:
  // loader: none without shader support.
  GradePreviews(ShaderProgramLoader* loader, std::function<void()> redraw,
                GradeLutLoadRunner runner = {});
  ~GradePreviews();
  GradePreviews(const GradePreviews&) = delete;
  GradePreviews& operator=(const GradePreviews&) = delete;

  const GradePreviewState& stateFor(const std::string& key, const GradeGraph& graph);
  // Drops the states of keys not listed.
  void retain(const std::set<std::string>& keys);
  size_t size() const { return states_.size(); }

 private:
  ShaderProgramLoader* loader_;
  std::function<void()> redraw_;
  GradeLutLoadRunner runner_;
  // Loads and program answers hold the states weakly: a dropped state, or
  // one gone with this object, is never touched again.
  std::map<std::string, std::shared_ptr<GradePreviewState>> states_;
};

// The key of the reel-wide grade among the states.
inline constexpr const char* kTimelineGradeKey = "timeline";

}  // namespace tandrel
