#pragma once

#include <map>
#include <string>

namespace tandrel {

// The side of a resizable pane that carries its handle.
enum class PaneEdge { left, right, top };

// A resizable pane: sizes are logical pixels (width for left and right
// edges, height for top).
struct PaneDefinition {
  std::string id;
  PaneEdge edge = PaneEdge::left;
  double defaultSize = 0;
  double minSize = 0;
  double maxSize = 0;
};

// The panes of the application's screens.
namespace panes {
inline const PaneDefinition clippingReel{"clipping.reel", PaneEdge::left, 440, 340, 900};
inline const PaneDefinition editorLibrary{"editor.library", PaneEdge::right, 520, 220, 720};
inline const PaneDefinition editorColorNodes{"editor.color.nodes", PaneEdge::right, 460, 300, 760};
inline const PaneDefinition editorProperties{"editor.properties", PaneEdge::left, 340, 280, 640};
inline const PaneDefinition editorColorSide{"editor.color.side", PaneEdge::left, 340, 280, 640};
inline const PaneDefinition editorTimeline{"editor.timeline", PaneEdge::top, 280, 160, 640};
}  // namespace panes

// Pane sizes the user dragged, by pane id, for as long as the application
// runs (never saved). One per container (paneSizesProvider).
class PaneSizes {
 public:
  const double* find(const std::string& id) const;
  void set(const std::string& id, double size) { sizes_[id] = size; }
  void forget(const std::string& id) { sizes_.erase(id); }

 private:
  std::map<std::string, double> sizes_;
};

// The size rules of one shown pane. windowWidth and windowHeight are the
// toplevel's size in logical pixels.
class PaneLayout {
 public:
  // Starts from the remembered size of the pane's id, else its default.
  PaneLayout(PaneDefinition definition, PaneSizes& sizes);

  const PaneDefinition& definition() const { return definition_; }
  // 60 % of the window along the pane's axis, within maxSize, never below
  // minSize.
  double effectiveMax(double windowWidth, double windowHeight) const;
  // The current size clamped to minSize..effectiveMax.
  double shown(double windowWidth, double windowHeight) const;
  // A drag update moved the handle by movement along the pane's axis
  // (positive right or down): the pane grows away from its content, and the
  // clamped size is remembered at once.
  void drag(double movement, double windowWidth, double windowHeight);
  // Back to the default size; the remembered size is forgotten.
  void reset();

 private:
  PaneDefinition definition_;
  PaneSizes& sizes_;
  double size_;
};

}  // namespace tandrel
