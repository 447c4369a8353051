/*
 * Traverses a scene depth first, visiting a node before it recurses into a stack's children or a
 * wrapper's single child. A null pointer ends its branch, and videosIn lists an output twice when
 * two nodes draw it.
 */
#include "scene_walk.h"

namespace tandrel::testing {

void walk(const SceneNodePtr& node, const std::function<void(const SceneNode&)>& visit) {
  if (!node) return;
  visit(*node);
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, StackNode>) {
          for (const auto& child : value.children) walk(child, visit);
        } else if constexpr (requires { value.child; }) {
          walk(value.child, visit);
        }
      },
      node->value);
}

std::vector<VideoOutput*> videosIn(const SceneNodePtr& node) {
  std::vector<VideoOutput*> outputs;
  for (const VideoNode* video : nodesOf<VideoNode>(node)) outputs.push_back(video->output);
  return outputs;
}

}  // namespace tandrel::testing
