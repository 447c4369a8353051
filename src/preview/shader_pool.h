#pragma once

namespace tandrel {

// The two program caches of a GL share group: one for the shader views and
// one for the grade node previews.
enum class ShaderPool { views, gradePreviews };

}  // namespace tandrel
