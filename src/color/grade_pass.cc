/*
 * Plans a grade graph as passes and turns those passes into per-pixel colour functions. planPasses
 * gathers neighbouring unmasked colour nodes into one LutPass and puts other active nodes in a
 * pass of their own. The position of a pass in that plan is the number in its key, so whoever
 * pairs keys with passes must plan from the same graph. LUT nodes carry only a path until
 * lutPaths, a loader and withLoadedLuts have run, in that order, and transforms built earlier keep
 * the nodes as they were.
 */
#include "color/grade_pass.h"

#include <algorithm>
#include <utility>

#include "color/color_adjustments.h"
#include "color/lut3d.h"
#include "color/qualifier_matte.h"

namespace tandrel {

namespace {

bool hasMask(const GradeNode& node) { return node.mask && node.mask->isEffective(); }

GradeNode legacyNode(size_t number, GradeOperation op) {
  GradeNode node;
  node.id = "n" + std::to_string(number);
  node.op = std::move(op);
  return node;
}

}  // namespace

Rgb LutPass::apply(const Rgb& c) const {
  Rgb colour = c;
  // Each node takes the blended result of the one before it. With opacity 0.25, an input of 0.4
  // and a node output of 0.8, the channel becomes 0.4 + 0.4 * 0.25 = 0.5.
  for (const auto& node : nodes) {
    const Rgb out = applyGradeOperation(node.op, colour);
    if (node.opacity < 1) {
      const double k = node.opacity;
      colour = {colour.r + (out.r - colour.r) * k, colour.g + (out.g - colour.g) * k,
                colour.b + (out.b - colour.b) * k};
    } else {
      colour = out;
    }
  }
  return colour;
}

std::vector<GradePass> GradeGraph::planPasses() const {
  std::vector<GradePass> passes;
  std::vector<GradeNode> run;
  for (const auto& node : nodes) {
    // An inactive node is dropped without ending the run, so the colour nodes on either side of it
    // still share one LutPass.
    if (!node.isActive()) continue;
    // A LutPass depends on the pixel's colour alone, so a node with an effective mask cannot join
    // it. Active nodes colour, colour, glow, colour give LutPass, NodePass, LutPass.
    if (isPerPixel(node.op) && !hasMask(node)) {
      run.push_back(node);
      continue;
    }
    // The pending run is flushed before the node that breaks it, which keeps graph order. The
    // exchange leaves the run empty for the nodes that follow.
    if (!run.empty()) passes.emplace_back(LutPass{std::exchange(run, {})});
    passes.emplace_back(NodePass{node});
  }
  if (!run.empty()) passes.emplace_back(LutPass{std::move(run)});
  return passes;
}

std::vector<std::string> GradeGraph::lutPaths() const {
  std::vector<std::string> paths;
  for (const auto& node : nodes) {
    const auto* lut = std::get_if<LutGrade>(&node.op);
    // Disabled nodes are left out here, while withLoadedLuts fills in disabled ones too when their
    // path is in the map.
    if (!node.enabled || !lut || !lut->path) continue;
    if (std::find(paths.begin(), paths.end(), *lut->path) == paths.end()) {
      paths.push_back(*lut->path);
    }
  }
  return paths;
}

GradeGraph GradeGraph::withLoadedLuts(const LutMap& luts) const {
  std::vector<GradeNode> loaded;
  loaded.reserve(nodes.size());
  for (const auto& node : nodes) {
    // The node is copied first and the table set on the copy, since this graph stays unchanged. A
    // path absent from the map leaves the node with whatever table it already had.
    loaded.push_back(node);
    auto* lut = std::get_if<LutGrade>(&loaded.back().op);
    if (!lut || !lut->path) continue;
    if (const auto found = luts.find(*lut->path); found != luts.end()) lut->lut = found->second;
  }
  return {std::move(loaded)};
}

GradeGraph GradeGraph::fromLegacy(const ColorAdjustments& adjustments,
                                  const std::optional<std::string>& lutPath) {
  std::vector<GradeNode> chain;
  const auto add = [&chain](GradeOperation op) {
    // Ids count the nodes actually added, so they have no gaps: a LUT and curves alone become n1
    // and n2.
    chain.push_back(legacyNode(chain.size() + 1, std::move(op)));
  };
  // The order of these steps is the order of the grade: LUT, photo match, lift/gamma/gain, curves,
  // HSL. Neutral settings add no node.
  if (lutPath) {
    LutGrade lut;
    lut.path = lutPath;
    add(lut);
  }
  if (adjustments.match) add(PhotoMatchGrade{adjustments.match});
  if (!adjustments.lift.isZero() || !adjustments.gamma.isZero() || !adjustments.gain.isZero()) {
    PrimaryGrade primary;
    primary.lift = adjustments.lift;
    primary.gamma = adjustments.gamma;
    primary.gain = adjustments.gain;
    add(primary);
  }
  if (std::any_of(adjustments.curves.begin(), adjustments.curves.end(),
                  [](const auto& entry) { return !isIdentityCurve(entry.second); })) {
    CurvesGrade curves;
    curves.curves = adjustments.curves;
    add(curves);
  }
  if (std::any_of(adjustments.hsl.begin(), adjustments.hsl.end(),
                  [](const auto& entry) { return !entry.second.isZero(); })) {
    add(HslGrade{adjustments.hsl});
  }
  return {std::move(chain)};
}

std::string passKey(std::string_view prefix, size_t pass) {
  return std::string(prefix) + "_" + std::to_string(pass);
}

std::string matteKey(std::string_view prefix, size_t pass) {
  return std::string(prefix) + "_q" + std::to_string(pass);
}

TransformMap gradeTransformMap(const GradeGraph& graph, std::string_view prefix) {
  TransformMap map;
  const auto passes = graph.planPasses();
  // j counts every pass, including those that give no transform. A run, an effect without a
  // qualifier and another run yield keys ending in _0 and _2.
  for (size_t j = 0; j < passes.size(); ++j) {
    if (const auto* run = std::get_if<LutPass>(&passes[j])) {
      map.emplace_back(passKey(prefix, j), [pass = *run](const Rgb& c) { return pass.apply(c); });
      continue;
    }
    const GradeNode& node = std::get<NodePass>(passes[j]).node;
    if (isPerPixel(node.op)) {
      // Wrapping the node in a LutPass of one applies its opacity too. The mask is not part of
      // this transform.
      map.emplace_back(passKey(prefix, j),
                       [pass = LutPass{{node}}](const Rgb& c) { return pass.apply(c); });
    }
    if (node.mask && node.mask->qualifier) {
      map.emplace_back(matteKey(prefix, j), [qualifier = *node.mask->qualifier](const Rgb& c) {
        const double m = qualifierMatte(qualifier, c);
        return Rgb{m, m, m};
      });
    }
  }
  return map;
}

ColorTransform lutRunsTransform(const GradeGraph& graph) {
  std::vector<LutPass> runs;
  for (auto& pass : graph.planPasses()) {
    // The plan is a temporary owned by this loop, so its runs can be moved out. With no runs the
    // returned function hands back its input.
    if (auto* run = std::get_if<LutPass>(&pass)) runs.push_back(std::move(*run));
  }
  return [runs = std::move(runs)](const Rgb& c) {
    Rgb out = c;
    for (const auto& run : runs) out = run.apply(out);
    return out;
  };
}

}  // namespace tandrel
