/*
 * Puts a player's video, inside a zoomable preview, above a transport bar and keeps both in step
 * with the player's current output. A scene callback works out the video's box from the zoom each
 * time the canvas asks for a scene, so zooming, resizing and switching outputs need just a redraw.
 * The output's video size goes separately into contentSize_ and on to the zoomable preview.
 */
#include "preview/ui/player_video_view.h"

#include <fmt/format.h>
#include <gtkmm.h>

#include "controls/ui/zoomable_preview.h"
#include "preview/media_player.h"
#include "preview/preview_scene.h"
#include "preview/ui/preview_canvas_area.h"
#include "preview/ui/preview_transport_bar.h"
#include "preview/video_output.h"

namespace tandrel {

// Members are initialised in the order of their declaration, which matters here: video_ must exist
// before the zoomable preview wraps it, and player_ before the transport bar gets it.
PlayerVideoView::PlayerVideoView(std::shared_ptr<PreviewPlayer> player, Gtk::Widget* overlay,
                                 const std::vector<Gtk::Widget*>& actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      player_(std::move(player)),
      video_(Gtk::manage(new PreviewCanvasArea())),
      zoomable_(Gtk::manage(new ZoomablePreview(overlay, std::nullopt, video_))),
      transport_(Gtk::manage(new PreviewTransportBar(player_, actions))) {
  zoomable_->get_style_context()->add_class("player-video-area");
  pack_start(*zoomable_, Gtk::PACK_EXPAND_WIDGET);
  // The current output's picture fitted inside the area, on black, scaled and
  // moved by the preview's zoom about the area's centre.
  video_->setScene([this](CanvasSize size) {
    const auto zoom = zoomable_->transform();
    const double cx = size.width / 2;
    const double cy = size.height / 2;
    // Scales about the centre: at width 800, scale 2 and no offset, x is 400 - 800 = -400 and the
    // width 1600, so the middle stays at 400.
    const CanvasRect box{cx + zoom.offset.x - zoom.scale * cx, cy + zoom.offset.y - zoom.scale * cy,
                         size.width * zoom.scale, size.height * zoom.scale};
    // The output is looked up on every build, so the scene needs no replacing after a switch.
    return sceneNode(VideoNode{.output = &player_->currentVideoOutput(),
                               .box = box,
                               .fit = VideoFit::contain,
                               .fillBlack = true});
  });
  video_->inhibitIdleWhile(player_->isPlaying());
  pack_start(*transport_, Gtk::PACK_SHRINK);
  zoomable_->signalTransformChanged().connect([this] { zoomVideo(); });
  zoomable_->signal_size_allocate().connect([this](Gtk::Allocation&) { zoomVideo(); });
  slotChanges_ = player_->playerSwitches().listen([this] {
    followCurrentSlot();
    video_->redraw();
  });
  followCurrentSlot();
}

void PlayerVideoView::followCurrentSlot() {
  auto& rect = player_->currentVideoOutput().videoRect();
  // Assigning replaces the subscription to the former output's size. The size known already is
  // taken over below, without waiting for a change.
  rectChanges_ = rect.listen([this, &rect] {
    contentSize_ = rect.state();
    showContentSize();
  });
  contentSize_ = rect.state();
  showContentSize();
}

void PlayerVideoView::showContentSize() {
  // Without a known video size the preview is told there is none, rather than keeping the former
  // output's.
  zoomable_->setSourceSize(contentSize_
                               ? std::optional<ZoomSize>(ZoomSize{double(contentSize_->width),
                                                                  double(contentSize_->height)})
                               : std::nullopt);
  zoomVideo();
}

void PlayerVideoView::zoomVideo() { video_->redraw(); }

}  // namespace tandrel
