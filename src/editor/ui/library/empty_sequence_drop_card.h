#pragma once

#include <gtkmm/aspectframe.h>

#include <functional>
#include <optional>

#include "timeline/ops/library_items.h"

namespace tandrel {

// What the editor shows in place of the preview while the reel's main
// sequence is empty: a black card of the reel's aspect, centred, with the
// video-collection icon, a title by the reel's kind and the hint. It takes
// only a source dragged from the library (other items are refused while
// they hover) and hands it to `onDrop`. Its border is 1 px white at 12 %,
// 2 px in the primary colour while an acceptable item hovers.
class EmptySequenceDropCard : public Gtk::AspectFrame {
 public:
  using OnDrop = std::function<void(const AssetDropItem&)>;

  // `aspect` is the reel frame's width over its height.
  EmptySequenceDropCard(double aspect, bool isVideoReel, OnDrop onDrop);

  // The drag's item arriving over the card (none: not a library item):
  // answers whether the card takes it, and highlights while it does.
  bool hoverItem(const std::optional<LibraryDropItem>& item);
  void leaveHover();
  // Drops the item: a source goes to the callback (true); anything else is
  // refused.
  bool dropItem(const std::optional<LibraryDropItem>& item);
  bool highlighted() const { return highlighted_; }
  // The black card inside the centring frame.
  Gtk::Widget& face();

 private:
  class Face;
  OnDrop onDrop_;
  Face* face_;
  bool highlighted_ = false;
};

}  // namespace tandrel
