#include "app/ui/player_video_view.h"

#include <gtkmm/overlay.h>

#include "app/ui/preview_transport_bar.h"
#include "preview/preview_scene.h"
#include "preview/ui/preview_canvas_area.h"
#include "preview/video_output.h"

namespace tandrel {

PlayerVideoView::PlayerVideoView(std::shared_ptr<PreviewPlayer> player, Gtk::Widget* overlay,
                                 const std::vector<Gtk::Widget*>& actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      player_(std::move(player)),
      video_(Gtk::manage(new PreviewCanvasArea())),
      transport_(Gtk::manage(new PreviewTransportBar(player_, actions))) {
  auto* area = Gtk::manage(new Gtk::Overlay());
  area->get_style_context()->add_class("player-video-area");
  // The picture stays left-to-right whatever the language.
  area->set_direction(Gtk::TEXT_DIR_LTR);
  area->add(*video_);
  if (overlay) area->add_overlay(*overlay);
  pack_start(*area, Gtk::PACK_EXPAND_WIDGET);
  // The current output's picture fitted inside the area, on black.
  video_->setScene([player = player_.get()](CanvasSize size) {
    return sceneNode(VideoNode{.output = &player->currentVideoOutput(),
                               .box = {0, 0, size.width, size.height},
                               .fit = VideoFit::contain,
                               .fillBlack = true});
  });
  video_->inhibitIdleWhile(player_->isPlaying());
  pack_start(*transport_, Gtk::PACK_SHRINK);
  slotChanges_ = player_->playerSwitches().listen([this] {
    followCurrentSlot();
    video_->redraw();
  });
  followCurrentSlot();
}

void PlayerVideoView::followCurrentSlot() {
  auto& rect = player_->currentVideoOutput().videoRect();
  contentSize_ = rect.state();
  rectChanges_ = rect.listen([this, &rect] { contentSize_ = rect.state(); });
}

}  // namespace tandrel
