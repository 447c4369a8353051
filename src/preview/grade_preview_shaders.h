#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "color/grade_graph.h"
#include "preview/preview_scene.h"

namespace tandrel {

class ShaderProgramLoader;

// The baked LUT image of one pass: size² × size RGBA8 pixels.
struct GradeLutImage {
  std::shared_ptr<const ScenePixels> image;
  int size = 0;
};
// By pass key ("p_" and the pass index).
using GradeLutImages = std::map<std::string, GradeLutImage>;

// What a grade node preview keeps between builds. The preview owns it
// through a shared pointer; loads hold it weakly, so a preview that is gone
// is never touched.
struct GradePreviewState {
  // Assets of the grade previews' pool whose programs are ready.
  std::set<std::string> programs;
  // Assets asked for, loaded or not: each is asked for once.
  std::set<std::string> requested;
  // The JSON text of the graph whose LUT images were last asked for.
  std::string signature;
  GradeLutImages lutImages;
  // The graph the installed images belong to; none before the first.
  std::optional<GradeGraph> shownGraph;
  // Raised by every new LUT load; a load whose number is no longer the
  // state's has been superseded. Read by the loads' workers.
  std::shared_ptr<std::atomic<uint64_t>> loadNumber = std::make_shared<std::atomic<uint64_t>>(0);
};

// Where a LUT load runs its parts: the file reads and bakes off the main
// loop, the install on it. The defaults are the shared worker pool and the
// main loop; tests queue and run them themselves. onBake, when set, hears
// each bake's pass key on the worker before the bake.
struct GradeLutLoadRunner {
  std::function<void(std::function<void()>)> runOnWorker;
  std::function<void(std::function<void()>)> postToMain;
  std::function<void(const std::string& key)> onBake;
};

// The filter programs a grade node preview runs itself.
extern const std::array<const char*, 5> kGradePreviewShaderAssets;

// The filter programs the effect nodes of a graph run (a windowed or faded
// effect also needs the matte), in kGradePreviewShaderAssets' order: a graph
// of colour nodes alone needs none.
std::vector<std::string> gradePreviewShadersFor(const GradeGraph& graph);

// Asks for the filter programs a grade node preview of graph runs: with a
// loader (none: no shader support) each program of
// gradePreviewShadersFor(graph) the state has not asked for yet is asked
// for in the grade previews' pool, and each that loads is recorded in the
// state and followed by rebuild, while the state lives; failures are left
// out. Called again for a changed graph, it asks only for what is new.
void requestGradePreviewShaders(const std::shared_ptr<GradePreviewState>& state,
                                ShaderProgramLoader* loader, const std::function<void()>& rebuild,
                                const GradeGraph& graph);

// Bakes the LUT images of the graph's colour passes for the preview: the
// state's signature becomes the graph's at once; the LUT files are read and
// each colour pass ("p_<j>") baked, one after another, on a worker, stopping
// when a newer load has started or the state is gone; the images are then
// installed on the main loop through replaceLutImages, and installed() is
// called when they were. A LUT file that cannot be read (a folder, an I/O
// error) is left out like a missing one, with one warning per path.
void loadGradeLutImages(const std::shared_ptr<GradePreviewState>& state, const GradeGraph& graph,
                        std::function<void()> installed, const GradeLutLoadRunner& runner = {});

// The graph as JSON text: what tells whether LUT images are stale.
std::string gradeGraphJsonText(const GradeGraph& graph);

// Installs LUT images baked for graph when it is still the one last asked
// for (its JSON text is the state's signature): the previous images are let
// go (each picture is freed with its last holder) and true is returned, for
// the caller to rebuild. Otherwise the new images are let go and the state
// is left as it is.
bool replaceLutImages(GradePreviewState& state, GradeLutImages images, const GradeGraph& graph);

}  // namespace tandrel
