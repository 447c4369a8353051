#pragma once

#include <gtkmm/glarea.h>

#include <memory>
#include <vector>

#include "app/listener_list.h"

namespace tandrel {

class MpvRenderContext;
class PreviewPlayer;
class VideoOutput;

// The current video output of a player, drawn by libmpv's OpenGL renderer
// into this area: fitted inside it (contain) on black. While realized the
// area holds the render context of every output of the player it has shown,
// so that a switch between the player's media players draws at once; it
// lets go of an output that is claimed elsewhere or closed.
class MpvVideoArea : public Gtk::GLArea {
 public:
  explicit MpvVideoArea(std::shared_ptr<PreviewPlayer> player);
  ~MpvVideoArea() override;

  // Frames drawn with a render context (for tests and diagnostics).
  int framesRendered() const { return framesRendered_; }
  bool hasRenderContext() const { return current() != nullptr; }

 protected:
  void on_realize() override;
  void on_unrealize() override;
  bool on_render(const Glib::RefPtr<Gdk::GLContext>& context) override;

 private:
  struct Claim {
    VideoOutput* output;
    // Owned by the output.
    MpvRenderContext* render;
  };

  void claimCurrent();
  void letGo(VideoOutput* output);
  void letGoAll();
  MpvRenderContext* current() const;

  std::shared_ptr<PreviewPlayer> player_;
  std::vector<Claim> claims_;
  Subscription switches_;
  int framesRendered_ = 0;
};

}  // namespace tandrel
