#pragma once

#include <gtkmm/glarea.h>

#include <memory>

#include "app/listener_list.h"

namespace tandrel {

class MpvRenderContext;
class PreviewPlayer;

// The video output of a player's current media slot, drawn by libmpv's
// OpenGL renderer into this area: fitted inside it (contain) on black. The
// render context lives while the area is realized and follows the current
// slot; it is freed before the player's cores, which the area keeps alive.
class MpvVideoArea : public Gtk::GLArea {
 public:
  explicit MpvVideoArea(std::shared_ptr<PreviewPlayer> player);
  ~MpvVideoArea() override;

  // Frames drawn with a render context (for tests and diagnostics).
  int framesRendered() const { return framesRendered_; }
  bool hasRenderContext() const { return render_ != nullptr; }

 protected:
  void on_realize() override;
  void on_unrealize() override;
  bool on_render(const Glib::RefPtr<Gdk::GLContext>& context) override;

 private:
  void attach();

  std::shared_ptr<PreviewPlayer> player_;
  std::unique_ptr<MpvRenderContext> render_;
  Subscription slotChanges_;
  int framesRendered_ = 0;
};

}  // namespace tandrel
