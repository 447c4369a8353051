#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <memory>
#include <string>

#include "account/announcement.h"

namespace tandrel {

class NetworkPictureLoader;
class AppLocalizations;

// "/news/" followed by the id (percent-encoded, so any id stays one path
// segment).
std::string newsItemPath(const std::string& id);

// The kind badge: "Video" (pink, play-circle) for items with a video, else
// "Announcement" (blue, campaign).
Gtk::Widget* newsKindBadge(const Announcement& item, const AppLocalizations& texts);

// One announcement in the news grid; the whole card is one button (Tab and
// Enter reach it) that opens the item.
class NewsCard : public Gtk::Button {
 public:
  NewsCard(const Announcement& item, std::shared_ptr<NetworkPictureLoader> pictures,
           std::function<void(const std::string& id)> open);

  const std::string& itemId() const { return id_; }

 private:
  std::string id_;
};

// The 16:9 media area of cards and pages: the thumbnail covering the dark
// fill, and for video items the play badge in the middle.
Gtk::Widget* newsMedia(const Announcement& item, std::shared_ptr<NetworkPictureLoader> pictures,
                       double cornerRadius, bool playBadge);

}  // namespace tandrel
