/*
 * Works out which filter programs a graph's effect nodes need and requests them, and bakes the
 * graph's colour passes into LUT images on a worker. Both paths end in a shared GradePreviewState
 * that their callbacks hold weakly. A LUT load first stamps the state with the graph's JSON text
 * and a new number; the worker checks the number between bakes and the install checks the text, so
 * a superseded result can be dropped at either point.
 */
#include "preview/grade_preview_shaders.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include "color/grade_pass.h"
#include "color/lut_bake.h"
#include "color/lut_files.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "preview/shader_program_loader.h"

namespace tandrel {

const std::array<const char*, 5> kGradePreviewShaderAssets{
    "shaders/grade_matte.frag", "shaders/grade_threshold.frag", "shaders/grade_grain.frag",
    "shaders/grade_denoise.frag", "shaders/sharpen.frag"};

std::vector<std::string> gradePreviewShadersFor(const GradeGraph& graph) {
  // The set folds repeated needs into one, but sorts by name; the second loop restores the array's
  // order. A set of denoise, sharpen and matte comes out as matte, denoise, sharpen.
  std::set<std::string> needed;
  for (const GradeNode& node : graph.nodes.items()) {
    if (isPerPixel(node.op)) continue;
    if (std::holds_alternative<DenoiseEffect>(node.op)) {
      needed.insert("shaders/grade_denoise.frag");
    } else if (std::holds_alternative<SharpenEffect>(node.op)) {
      needed.insert("shaders/sharpen.frag");
    } else if (std::holds_alternative<GrainEffect>(node.op)) {
      needed.insert("shaders/grade_grain.frag");
    } else if (std::holds_alternative<HalationEffect>(node.op) ||
               std::holds_alternative<GlowEffect>(node.op)) {
      needed.insert("shaders/grade_threshold.frag");
    }
    // Written as a negation so that a NaN opacity also counts as faded. Per-pixel nodes have left
    // the loop by now, so their mask or opacity asks for no matte.
    if (node.mask || !(node.opacity >= 1)) needed.insert("shaders/grade_matte.frag");
  }
  std::vector<std::string> ordered;
  for (const char* asset : kGradePreviewShaderAssets) {
    if (needed.contains(asset)) ordered.emplace_back(asset);
  }
  return ordered;
}

void requestGradePreviewShaders(const std::shared_ptr<GradePreviewState>& state,
                                ShaderProgramLoader* loader, const std::function<void()>& rebuild,
                                const GradeGraph& graph) {
  if (!loader) return;
  const std::weak_ptr<GradePreviewState> weak = state;
  for (const std::string& asset : gradePreviewShadersFor(graph)) {
    // Marked before the load begins, so a call made while it is still under way skips the asset.
    if (!state->requested.insert(asset).second) continue;
    loader->loadShaderProgram(ShaderPool::gradePreviews, asset,
                              [weak, rebuild, asset](bool loaded) {
                                const auto alive = weak.lock();
                                if (!alive || !loaded) return;
                                // Recorded before rebuild runs, so the rebuilt preview already
                                // finds the program.
                                alive->programs.insert(asset);
                                if (rebuild) rebuild();
                              });
  }
}

namespace {

// Warns once per path for the life of the process: a graph is baked again on
// every edit, and a broken path would otherwise warn each time.
void warnUnreadable(const std::string& path, const std::exception& error) {
  static std::mutex mutex;
  static std::set<std::string> warned;
  {
    const std::lock_guard lock(mutex);
    if (!warned.insert(path).second) return;
  }
  logger("Preview").warning("LUT file left out of the preview: " + path + ": " + error.what());
}

LutMap readLutsLeniently(const std::vector<std::string>& paths) {
  LutMap luts;
  for (const auto& path : paths) {
    try {
      // One file per call, so that a throw loses this path alone and the others still load.
      luts.merge(loadLutFiles({path}));
    } catch (const std::exception& error) {
      warnUnreadable(path, error);
    }
  }
  return luts;
}

}  // namespace

void loadGradeLutImages(const std::shared_ptr<GradePreviewState>& state, const GradeGraph& graph,
                        std::function<void()> installed, const GradeLutLoadRunner& runner) {
  state->signature = gradeGraphJsonText(graph);
  // The first load gets 1; once a second raises the counter to 2, the worker holding 1 finds
  // itself stale.
  const uint64_t number = ++*state->loadNumber;
  using Runner = std::function<void(std::function<void()>)>;
  const Runner toWorker = runner.runOnWorker
                              ? runner.runOnWorker
                              : Runner([](auto work) { runOnWorker(std::move(work)); });
  Runner toMain = runner.postToMain ? runner.postToMain
                                    : Runner([](auto work) { postToMain(std::move(work)); });
  // The worker shares the counter itself and only tests the state for expiry, never locking it, so
  // it cannot become the state's last owner and destroy it off the main loop.
  toWorker([weak = std::weak_ptr<GradePreviewState>(state), current = state->loadNumber, number,
            graph, installed = std::move(installed), toMain = std::move(toMain),
            onBake = runner.onBake] {
    const auto stale = [&] { return weak.expired() || current->load() != number; };
    if (stale()) return;
    const LutMap luts = readLutsLeniently(graph.lutPaths());
    GradeLutImages images;
    for (const auto& [key, transform] : gradeTransformMap(graph.withLoadedLuts(luts), "p")) {
      if (key.find("_q") != std::string::npos) continue;
      if (stale()) return;
      if (onBake) onBake(key);
      auto [bytes, size] = bakeLutImageBytes(transform);
      auto pixels = std::make_shared<ScenePixels>();
      // A size of 33 gives a picture 1089 pixels wide and 33 high.
      pixels->width = size * size;
      pixels->height = size;
      pixels->rgba = std::move(bytes);
      images.emplace(key, GradeLutImage{std::move(pixels), size});
    }
    if (stale()) return;
    // Carries the graph as it was passed in, not the copy with loaded LUTs, because its text has
    // to match the signature. A newer load can still start before this runs, hence the second
    // check in replaceLutImages.
    toMain([weak, graph, images = std::move(images), installed]() mutable {
      const auto alive = weak.lock();
      if (!alive) return;
      if (replaceLutImages(*alive, std::move(images), graph) && installed) installed();
    });
  });
}

std::string gradeGraphJsonText(const GradeGraph& graph) { return gradeGraphToJson(graph).dump(); }

bool replaceLutImages(GradePreviewState& state, GradeLutImages images, const GradeGraph& graph) {
  // Compares text, not load numbers: after requests for A, B and A again, images already posted by
  // the first A load still fit and are installed.
  if (gradeGraphJsonText(graph) != state.signature) return false;
  state.lutImages = std::move(images);
  state.shownGraph = graph;
  return true;
}

}  // namespace tandrel
