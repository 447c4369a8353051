/*
 * Shows one announcement's video in a box that holds either a cover or a player. The constructor
 * picks the first state from the video source; play() resolves the link on a worker, then hands
 * the address to startPlayer() or goes back to the cover with failed_ set. showCover() and
 * startPlayer() each rebuild the box, and view_ and frame_ are null while the cover is up.
 * toggleFullScreen() moves the one player view between frame_ and a separate window, and alive_
 * tells late callbacks whether the widget still exists.
 */
#include "account/ui/announcement_video.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include "account/ui/network_picture.h"
#include "account/ui/ratio_bin.h"
#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/container.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/open_link_provider.h"
#include "core/timer_clock.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/ytdlp_downloader_provider.h"
#include "preview/mpv_media_player.h"
#include "preview/ui/player_video_view.h"
#include "preview/ui/preview_transport_bar.h"

namespace tandrel {
namespace {

// The 40 % black veil over the thumbnail.
class Veil : public Gtk::DrawingArea {
 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    cr->set_source_rgba(0, 0, 0, 0.4);
    cr->paint();
    return true;
  }
};

Gtk::Label* whiteLabel(const std::string& text) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  styleLabel(*label, {14, 400, kWhite});
  return label;
}

}  // namespace

const Provider<MediaPlayerFactory> newsPlayerFactoryProvider{
    "newsPlayerFactoryProvider", [](ProviderRef&) {
      MpvMediaPlayerConfig config;
      config.network = true;
      return mpvMediaPlayers(mainLoopTimerClock(), config);
    }};

AnnouncementVideo::AnnouncementVideo(tandrel::Container& container, const Announcement& item)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      makePlayer_(container.read(newsPlayerFactoryProvider)),
      openLink_(container.read(openLinkProvider)),
      pictures_(container.read(networkPictureLoaderProvider)),
      item_(item) {
  set_name("announcement-video");
  auto downloader = container.read(ytDlpDownloaderProvider);
  // The downloader is captured by value, not reached through this, so the function can run on a
  // worker without touching the widget.
  resolveStream_ = [downloader](const std::string& link) {
    return downloader.resolveStreamUrl(link);
  };
  if (item_.videoSource == VideoSource::youtube) {
    showCover();
  } else {
    startPlayer(item_.videoUrl);
  }
}

AnnouncementVideo::~AnnouncementVideo() {
  // The view goes with the full-screen window that holds it.
  fullScreen_.reset();
  if (player_) {
    // The local copy holds the player for the whole of dispose(), whatever happens to player_
    // during the call.
    auto player = player_;
    player->dispose();
  }
}

// Moves the existing view instead of building a second one, so the player carries on. A set
// fullScreen_ means the video is in its own window; while the cover is up there is no view and the
// call does nothing.
void AnnouncementVideo::toggleFullScreen() {
  if (!view_ || !frame_) return;
  // The view changes parents; the reference keeps it alive in between.
  view_->reference();
  if (fullScreen_) {
    // The view has to leave the window before the reset, as a managed child still inside would be
    // destroyed with it.
    fullScreen_->remove();
    frame_->add(*view_);
    fullScreen_.reset();
  } else {
    frame_->remove();
    fullScreen_ = std::make_unique<Gtk::Window>();
    fullScreen_->set_name("news-full-screen-window");
    fullScreen_->get_style_context()->add_class("news-full-screen-window");
    if (auto* owner = dynamic_cast<Gtk::Window*>(get_toplevel())) {
      fullScreen_->set_transient_for(*owner);
    }
    fullScreen_->add(*view_);
    // Escape or closing the window brings the video back to the page.
    fullScreen_->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
          if (event->keyval != GDK_KEY_Escape) return false;
          // The move waits for an idle turn because it destroys the very window whose handler is
          // running. If two Escape presses queue two calls, the first clears fullScreen_ and the
          // second does nothing; without that check it would open the window again.
          Glib::signal_idle().connect_once([this, alive = std::weak_ptr<char>(alive_)] {
            if (alive.lock() && fullScreen_) toggleFullScreen();
          });
          return true;
        },
        false);
    fullScreen_->signal_delete_event().connect([this](GdkEventAny*) {
      Glib::signal_idle().connect_once([this, alive = std::weak_ptr<char>(alive_)] {
        if (alive.lock() && fullScreen_) toggleFullScreen();
      });
      // True stops GTK's own handling of the close request, so the window stays as it is until the
      // idle call has taken the view out.
      return true;
    });
    fullScreen_->fullscreen();
    fullScreen_->show_all();
    fullScreen_->present();
  }
  view_->unreference();
}

// Draws one of three states from preparing_ and failed_: spinner, play button, or play button with
// the error line and link. Both flags must therefore be set before the call, and preparing_ wins
// over failed_.
void AnnouncementVideo::showCover() {
  fullScreen_.reset();
  // Cleared before the widgets they point to go, since toggleFullScreen() takes null to mean that
  // there is no player view.
  view_ = nullptr;
  frame_ = nullptr;
  for (Gtk::Widget* child : get_children()) {
    remove(*child);
    delete child;
  }
  const auto& texts = currentTexts();
  auto* frame = Gtk::make_managed<RatioBin>(16.0 / 9.0);
  auto* overlay = Gtk::make_managed<Gtk::Overlay>();
  overlay->add(*Gtk::make_managed<NetworkPicture>(pictures_, item_.thumbnailUrl,
                                                  NetworkPicture::Mode::fillCover, 14, kTileBase));
  overlay->add_overlay(*Gtk::make_managed<Veil>());
  auto* middle = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
  middle->set_halign(Gtk::ALIGN_CENTER);
  middle->set_valign(Gtk::ALIGN_CENTER);
  middle->set_margin_start(24);
  middle->set_margin_end(24);
  if (preparing_) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_size_request(32, 32);
    spinner->start();
    middle->pack_start(*spinner, Gtk::PACK_SHRINK);
    auto* label = whiteLabel(texts.newsPreparingVideo());
    label->set_name("news-preparing");
    middle->pack_start(*label, Gtk::PACK_SHRINK);
  } else {
    auto* playButton = Gtk::make_managed<Gtk::Button>();
    playButton->set_name("news-play");
    playButton->get_style_context()->add_class("news-play-button");
    playButton->set_halign(Gtk::ALIGN_CENTER);
    playButton->add(*Gtk::make_managed<MaterialIcon>("play_arrow", 40, kWhite));
    nameIconButton(*playButton, texts.newsPlayVideo());
    playButton->signal_clicked().connect([this] { play(); });
    middle->pack_start(*playButton, Gtk::PACK_SHRINK);
    if (failed_) {
      auto* message = whiteLabel(texts.newsVideoCannotPlay());
      message->set_name("news-video-error");
      message->set_justify(Gtk::JUSTIFY_CENTER);
      message->set_line_wrap(true);
      middle->pack_start(*message, Gtk::PACK_SHRINK);
      auto* watch = Gtk::make_managed<Gtk::Button>();
      watch->set_name("news-watch-on-youtube");
      watch->set_relief(Gtk::RELIEF_NONE);
      watch->set_halign(Gtk::ALIGN_CENTER);
      auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
      content->pack_start(*Gtk::make_managed<MaterialIcon>("open_in_new", 18, kWhite),
                          Gtk::PACK_SHRINK);
      content->pack_start(*whiteLabel(texts.newsWatchOnYouTube()), Gtk::PACK_SHRINK);
      watch->add(*content);
      watch->signal_clicked().connect([this] {
        // Opens the announcement's own video address, not a resolved stream address, and only when
        // the link check passes and an opener is set.
        if (openLink_ && isOpenableLink(item_.videoUrl)) openLink_(item_.videoUrl);
      });
      middle->pack_start(*watch, Gtk::PACK_SHRINK);
    }
  }
  overlay->add_overlay(*middle);
  frame->add(*overlay);
  pack_start(*frame, Gtk::PACK_SHRINK);
  show_all();
}

// Does nothing while a resolution runs or once a player exists, so repeated clicks start a single
// job. The job gets copies of the resolver and the link and reads no members.
void AnnouncementVideo::play() {
  if (preparing_ || player_) return;
  preparing_ = true;
  failed_ = false;
  showCover();
  runInBackground([resolve = resolveStream_, link = item_.videoUrl] { return resolve(link); },
                  [this, alive = std::weak_ptr<char>(alive_)](Result<std::string> result) {
                    // The page was closed meanwhile: nothing starts, nothing changes.
                    if (!alive.lock()) return;
                    // Cleared before the outcome is handled, or the showCover() below would draw
                    // the spinner again instead of the error.
                    preparing_ = false;
                    if (result.ok()) {
                      try {
                        startPlayer(result.value());
                        return;
                      } catch (const std::exception& error) {
                        logger("News").warning(std::string("video not started: ") + error.what());
                      }
                    } else {
                      logger("News").warning("stream address not found", result.error());
                    }
                    failed_ = true;
                    showCover();
                  });
}

void AnnouncementVideo::startPlayer(const std::string& url) {
  fullScreen_.reset();
  view_ = nullptr;
  frame_ = nullptr;
  for (Gtk::Widget* child : get_children()) {
    remove(*child);
    delete child;
  }
  player_ = std::make_shared<PreviewPlayer>(PreviewPlayerOptions{.makePlayer = makePlayer_});
  auto* fullScreen = Gtk::make_managed<Gtk::Button>();
  fullScreen->set_name("news-full-screen");
  fullScreen->set_relief(Gtk::RELIEF_NONE);
  fullScreen->add(*Gtk::make_managed<MaterialIcon>("fullscreen", 20));
  nameIconButton(*fullScreen, currentTexts().fullScreen());
  fullScreen->signal_clicked().connect([this] { toggleFullScreen(); });
  auto* view =
      Gtk::make_managed<PlayerVideoView>(player_, nullptr, std::vector<Gtk::Widget*>{fullScreen});
  view_ = view;
  view->get_style_context()->add_class("news-player");
  // The callback reports the transport bar's natural height each time it is asked, so the frame
  // can allow for the bar besides the 16:9 ratio.
  auto* frame = Gtk::make_managed<RatioBin>(16.0 / 9.0, [view] {
    int minimum = 0;
    int natural = 0;
    view->transportBar().get_preferred_height(minimum, natural);
    return natural;
  });
  frame->add(*view);
  frame_ = frame;
  pack_start(*frame, Gtk::PACK_SHRINK);
  show_all();
  auto player = player_;
  // Player and address are parameters, not captures: a coroutine frame keeps its own copies of
  // parameters, while the lambda object is gone at the end of this statement. The copied pointer
  // keeps the player object alive across both awaits even if the widget is deleted. Errors are
  // caught inside because nothing here awaits the task.
  [](std::shared_ptr<PreviewPlayer> player, std::string url) -> Task<void> {
    try {
      co_await player->openSource(url);
      co_await player->play();
    } catch (const std::exception& error) {
      logger("News").warning(std::string("video not played: ") + error.what());
    }
  }(player, url);
}

}  // namespace tandrel
