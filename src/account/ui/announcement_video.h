#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <string>

#include "account/announcement.h"
#include "core/open_link.h"
#include "core/provider.h"
#include "preview/preview_player.h"

namespace Gtk {
class Bin;
class Window;
}  // namespace Gtk

namespace tandrel {

class Container;
class NetworkPictureLoader;
class PlayerVideoView;

// Makes the media players of news videos: libmpv players that open https
// addresses only (tests allow http on 127.0.0.1 instead).
extern const Provider<MediaPlayerFactory> newsPlayerFactoryProvider;

// The video of an announcement. An uploaded video plays at once; a YouTube
// video shows its thumbnail under a veil with a play button, and Play asks
// yt-dlp (on a worker) for a stream address, then plays it, or shows the
// fallback line with "Watch on YouTube" and keeps the button. A resolution
// that ends after the view is gone starts nothing. The player is disposed
// with the view.
class AnnouncementVideo : public Gtk::Box {
 public:
  AnnouncementVideo(tandrel::Container& container, const Announcement& item);
  ~AnnouncementVideo() override;

  void play();
  bool preparing() const { return preparing_; }
  bool failed() const { return failed_; }
  // The player once playback started; null before.
  const std::shared_ptr<PreviewPlayer>& player() const { return player_; }
  // Moves the video to a window of its own that fills the screen, or back.
  void toggleFullScreen();
  // The full-screen window while the video is in it.
  Gtk::Window* fullScreenWindow() const { return fullScreen_.get(); }

 private:
  void startPlayer(const std::string& url);
  void showCover();

  MediaPlayerFactory makePlayer_;
  std::function<std::string(const std::string&)> resolveStream_;
  OpenLink openLink_;
  std::shared_ptr<NetworkPictureLoader> pictures_;
  Announcement item_;
  std::shared_ptr<PreviewPlayer> player_;
  PlayerVideoView* view_ = nullptr;
  Gtk::Bin* frame_ = nullptr;
  std::unique_ptr<Gtk::Window> fullScreen_;
  bool preparing_ = false;
  bool failed_ = false;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace tandrel
