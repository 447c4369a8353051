#include "preview/ui/shader_program_cache.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <fstream>
#include <sstream>
#include <utility>

#include "core/asset_paths.h"
#include "core/logging.h"
#include "preview/shader_views.h"
#include "preview/ui/color_matrix_chain.h"
#include "preview/ui/gl_program.h"

namespace tandrel {
namespace {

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
  return kPrelude + colorMatrixChainSource(matrices) + kChildThroughMatricesAt + assetText;
}

std::shared_ptr<ShaderProgramCache> ShaderProgramCache::forCurrentContext(ShaderPool pool) {
  static std::map<std::pair<void*, ShaderPool>, std::weak_ptr<ShaderProgramCache>> caches;
  auto& slot = caches[{currentGroup(), pool}];
  auto cache = slot.lock();
  if (!cache) {
    cache = std::make_shared<ShaderProgramCache>();
    slot = cache;
  }
  return cache;
}

ShaderProgramCache::~ShaderProgramCache() = default;

const ShaderProgram* ShaderProgramCache::program(const std::string& asset, int matrices) {
  const std::pair<std::string, int> key{asset, matrices};
  if (auto found = programs_.find(key); found != programs_.end()) return found->second.get();
  auto& entry = programs_[key];
  ++compiles_;
  const auto text = readAsset(asset);
  if (!text) {
    logger("Preview").warning("shader asset missing: " + asset);
    return nullptr;
  }
  try {
    auto loaded = std::make_unique<ShaderProgram>();
    loaded->program = std::make_unique<GlProgram>(kVertex, fragmentSource(*text, matrices));
    loaded->floatCount = declaredFloats(loaded->program->id());
    for (const auto& use : kShaderViewAssets) {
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
