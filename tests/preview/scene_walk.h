#pragma once

#include <functional>
#include <variant>
#include <vector>

#include "preview/preview_scene.h"

namespace tandrel::testing {

// Every node of a scene, parents before children, back to front.
void walk(const SceneNodePtr& node, const std::function<void(const SceneNode&)>& visit);

// The nodes of one kind in a scene, in walking order.
template <typename T>
std::vector<const T*> nodesOf(const SceneNodePtr& node) {
  std::vector<const T*> found;
  walk(node, [&](const SceneNode& n) {
    if (const auto* value = std::get_if<T>(&n.value)) found.push_back(value);
  });
  return found;
}

template <typename T>
int countOf(const SceneNodePtr& node) {
  return static_cast<int>(nodesOf<T>(node).size());
}

// The outputs of the scene's video nodes, in walking order.
std::vector<VideoOutput*> videosIn(const SceneNodePtr& node);

}  // namespace tandrel::testing
