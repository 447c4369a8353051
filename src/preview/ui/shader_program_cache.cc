/*
 * Builds fragment programs around shader assets and keeps them by asset, matrix count and inner
 * asset. forCurrentContext shares one cache among the renderers of a context and pool for as long
 * as one of them holds it. On a miss, program reads the asset files, joins them with the prelude,
 * expands the includes and hands the result to GlProgram with the common vertex shader. A load
 * that fails on the way is logged and leaves a null entry, which later calls return without
 * reading the files again. Loading queries GL, so the group's context must be current.
 */
#include "preview/ui/shader_program_cache.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "core/asset_paths.h"
#include "core/logging.h"
#include "preview/shader_views.h"
#include "preview/ui/color_matrix_chain.h"
#include "preview/ui/gl_program.h"

namespace tandrel {
namespace {

// The corner comes from the vertex number alone, with no vertex attributes: 0 to 3 give (0,0),
// (1,0), (0,1) and (1,1), which the last line stretches to clip space from -1 to 1.
constexpr const char* kVertex = R"(
out vec2 vUv;
void main() {
  vec2 st = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  vUv = st;
  gl_Position = vec4(st * 2.0 - 1.0, 0.0, 1.0);
}
)";

// What every asset may rely on: the filtered size in device pixels, the
// child on unit 0 and its images on units 1..., all sampled nearest, and
// premultiplied colour in and out.
constexpr const char* kPrelude = R"(
uniform vec2 uSize;
uniform sampler2D uChild;
// From top-left device pixels to the child's texture: p * xy + zw. The
// child is a layer of the target's size, or a picture sampled directly.
uniform vec4 uChildMap;
out vec4 fragColor;
// GL counts rows from the bottom; the canvas from the top.
vec2 fragCoordTopLeft() { return vec2(gl_FragCoord.x, uSize.y - gl_FragCoord.y); }
)";

// The child at a point in top-left device pixels.
constexpr const char* kChildAt = R"(
vec4 childAt(vec2 p) { return texture(uChild, p * uChildMap.xy + uChildMap.zw); }
)";

// The same, for a child under colour matrices that the program applies.
constexpr const char* kChildThroughMatricesAt = R"(
vec4 childAt(vec2 p) { return throughMatrices(texture(uChild, p * uChildMap.xy + uChildMap.zw)); }
)";

// Programs belong to the share group; without knowing GDK's sharing, each
// native context is its own group.
void* currentGroup() {
  // epoxy is asked first because EGL may not be available at all, and a process may have it
  // without using it for the current context, which is then looked up through GLX.
  if (epoxy_has_egl() && eglGetCurrentContext() != EGL_NO_CONTEXT) return eglGetCurrentContext();
  return glXGetCurrentContext();
}

std::optional<std::string> readAsset(const std::string& asset) {
  std::ifstream in(assetPath(asset), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// text with each whole identifier `from` replaced by `to`.
std::string renamed(const std::string& text,
                    std::initializer_list<std::pair<std::string_view, std::string_view>> names) {
  // The cast matters: isalnum is undefined for a negative char, which a non-ASCII byte in an asset
  // can be.
  const auto partOfName = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (!partOfName(text[i])) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && partOfName(text[end])) ++end;
    // The run is compared as a whole, so with uF in the list, uFoo stays as it is. Replacements go
    // straight to the output and are not scanned again, so one new name can't trigger another
    // pair.
    const std::string_view word(text.data() + i, end - i);
    const auto match = std::ranges::find(names, word, [](const auto& name) { return name.first; });
    out += match != names.end() ? match->second : word;
    i = end;
  }
  return out;
}

// The text with each line `#include "name"` replaced by the shader asset
// "shaders/name", itself expanded; a file already included is left out, so
// two assets joined in one program share their common parts. Empty when an
// included file is missing.
std::optional<std::string> withIncludes(const std::string& text, std::set<std::string>& included) {
  // The set is shared through the recursion and filled before a file is read, so a file that
  // includes itself, directly or through another, is skipped the second time instead of recursing
  // forever. Only a directive at the very start of a line is recognised.
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    constexpr std::string_view kDirective = "#include \"";
    if (!line.starts_with(kDirective)) {
      out += line + "\n";
      continue;
    }
    const size_t end = line.find('"', kDirective.size());
    const std::string name = line.substr(kDirective.size(), end - kDirective.size());
    // With no closing quote, end is npos and substr merely takes the rest of the line, so the
    // check can wait until here. A slash is refused too, which keeps names directly under
    // shaders/.
    if (end == std::string::npos || name.find('/') != std::string::npos) return std::nullopt;
    if (!included.insert(name).second) continue;
    const auto part = readAsset("shaders/" + name);
    if (!part) return std::nullopt;
    const auto expanded = withIncludes(*part, included);
    if (!expanded) return std::nullopt;
    out += *expanded;
  }
  return out;
}

// Counts the elements of uF in the linked program, 0 when it has none active. GL may report an
// array with or without its [0], hence both spellings. In a joined program this is the outer
// asset's array, since the inner's is renamed to uInnerF.
int declaredFloats(unsigned program) {
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[64] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, i, sizeof name, nullptr, &size, &type, name);
    if (std::string_view(name) == "uF" || std::string_view(name) == "uF[0]") return size;
  }
  return 0;
}

}  // namespace

std::string ShaderProgramCache::fragmentSource(const std::string& assetText, int matrices) {
  if (matrices == 0) return kPrelude + (kChildAt + assetText);
  // GLSL needs a function declared before its use, so the chain that supplies throughMatrices
  // precedes childAt, and childAt precedes the asset that calls it.
  return kPrelude + colorMatrixChainSource(matrices) + kChildThroughMatricesAt + assetText;
}

std::string ShaderProgramCache::fusedFragmentSource(const std::string& assetText, int matrices,
                                                    const std::string& innerText) {
  // Both assets define main and may declare uF, so each gets names of its own before they share
  // one source. Includes are expanded only later, in program, so text that comes from an included
  // file keeps its names.
  std::string source =
      kPrelude + (kChildAt + renamed(innerText, {{"main", "innerMain"}, {"uF", "uInnerF"}}));
  if (matrices > 0) source += colorMatrixChainSource(matrices);
  // The outer asset's childAt calls land here. The point is ignored: whatever position the outer
  // asks for, it gets the inner's result at the pixel being drawn.
  source += R"(
vec4 innerOutput;
vec4 innerOutputAt(vec2 p) { return innerOutput; }
)";
  source += renamed(assetText, {{"main", "outerMain"},
                                {"childAt", "innerOutputAt"},
                                {"uImage1", "uOuterImage1"},
                                {"uImage2", "uOuterImage2"},
                                {"uImage3", "uOuterImage3"},
                                {"uImage4", "uOuterImage4"}});
  // Both assets write fragColor, so the inner's value is saved before outerMain overwrites it.
  // Rounding mimics an 8-bit layer: 0.5 becomes 127.5, then 128, and is read back as about 0.502.
  // The matrices must follow the rounding, as they would when reading such a layer.
  source += R"(
void main() {
  innerMain();
  innerOutput = roundEven(clamp(fragColor, 0.0, 1.0) * 255.0) / 255.0;
)";
  if (matrices > 0) source += "  innerOutput = throughMatrices(innerOutput);\n";
  source += "  outerMain();\n}\n";
  return source;
}

std::shared_ptr<ShaderProgramCache> ShaderProgramCache::forCurrentContext(ShaderPool pool) {
  // Renderers on several threads (each with its own context) ask at once.
  static std::mutex cachesMutex;
  static std::map<std::pair<void*, ShaderPool>, std::weak_ptr<ShaderProgramCache>> caches;
  const std::lock_guard lock(cachesMutex);
  // The map holds weak pointers, so it never keeps a cache alive by itself; an expired slot is
  // filled again below.
  auto& slot = caches[{currentGroup(), pool}];
  auto cache = slot.lock();
  if (!cache) {
    cache = std::make_shared<ShaderProgramCache>();
    slot = cache;
  }
  return cache;
}

// Defined here because destroying the programs needs the full GlProgram type, which the header
// only forward declares.
ShaderProgramCache::~ShaderProgramCache() = default;

const ShaderProgram* ShaderProgramCache::program(const std::string& asset, int matrices,
                                                 const std::string& inner) {
  const std::tuple<std::string, int, std::string> key{asset, matrices, inner};
  if (auto found = programs_.find(key); found != programs_.end()) return found->second.get();
  // The null entry goes in before anything can fail, so each early return below leaves the failure
  // remembered. compiles_ therefore counts load attempts, failed ones included.
  auto& entry = programs_[key];
  ++compiles_;
  const auto text = readAsset(asset);
  // No inner asset counts as an empty text that was read, so the check below fails only for a file
  // that is really missing.
  const auto innerText = inner.empty() ? std::optional<std::string>("") : readAsset(inner);
  if (!text || !innerText) {
    logger("Preview").warning("shader asset missing: " + (text ? inner : asset));
    return nullptr;
  }
  std::set<std::string> included;
  const auto source = withIncludes(inner.empty() ? fragmentSource(*text, matrices)
                                                 : fusedFragmentSource(*text, matrices, *innerText),
                                   included);
  if (!source) {
    logger("Preview").warning("shader include missing in " + asset);
    return nullptr;
  }
  try {
    auto loaded = std::make_unique<ShaderProgram>();
    loaded->program = std::make_unique<GlProgram>(kVertex, *source);
    loaded->floatCount = declaredFloats(loaded->program->id());
    for (const auto& use : kShaderViewAssets) {
      // A view passing 4 floats to an asset whose uF has 3 is turned down here; the entry is still
      // null, and the program just built is destroyed on return.
      if (asset == use.asset && loaded->floatCount < use.floats) {
        logger("Preview").warning(asset + " declares fewer floats than its view passes");
        return nullptr;
      }
    }
    entry = std::move(loaded);
  } catch (const std::exception& error) {
    logger("Preview").warning(asset + ": " + error.what());
  }
  return entry.get();
}

}  // namespace tandrel
