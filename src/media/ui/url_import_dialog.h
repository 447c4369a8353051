#pragma once

#include <gtkmm/dialog.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ui/weak_widget.h"
#include "core/db/row_records.h"
#include "media/social_platform.h"
#include "media/video_link_info.h"
#include "media/ytdlp_arguments.h"

namespace Gtk {
class Box;
class Button;
class DrawingArea;
class Label;
class TextView;
}  // namespace Gtk

namespace tandrel {

class Container;
class MaterialIcon;

// Starts a one-shot timer of ms milliseconds on the main loop that calls
// fire; answers the function that cancels it.
using OneShotTimer = std::function<std::function<void()>(int ms, std::function<void()> fire)>;

// A timer of the GLib main loop.
OneShotTimer mainLoopOneShotTimer();

// Adds sources to a project from pasted links: shows their platforms, the
// metadata of a single link (fetched 600 ms after the last edit that
// changed it), the quality and the auto-transcribe switch, and queues one
// download job per link. Deletes itself when closed; onClosed follows.
// Main thread.
class UrlImportDialog : public Gtk::Dialog {
 public:
  static constexpr int kProbeDelayMs = 600;

  UrlImportDialog(Gtk::Widget& context, tandrel::Container& container, Project project,
                  std::function<void()> onClosed = {}, OneShotTimer timer = {});
  ~UrlImportDialog() override;

  Gtk::TextView& field() { return *field_; }
  Gtk::Button& pasteButton() { return *paste_; }
  Gtk::Button& downloadButton() { return *download_; }
  Gtk::Button& qualityChip(DownloadQuality quality) {
    return *qualityChips_.at(static_cast<int>(quality));
  }
  // The chip's text: the platform's name, and " ×" with the count when it
  // has more than one link.
  std::string platformChipText(SocialPlatform platform) const;
  bool platformChipActive(SocialPlatform platform) const;

  const std::optional<VideoLinkInfo>& info() const { return info_; }
  const std::optional<std::string>& error() const { return error_; }
  bool probing() const { return probing_; }
  DownloadQuality quality() const { return quality_; }

  // Sets the field's text as typing would.
  void setText(const std::string& text);
  // Fetches the single link's metadata at once.
  void submit();
  // Appends the clipboard's text to the field.
  void paste();
  // Queues the downloads and closes.
  void startDownloads();
  void close();

 private:
  struct Chip;

  std::string text() const;
  void onTextChanged();
  void cancelTimer();
  void probe();
  void showInfoCard();
  void loadThumbnail(const std::string& url);
  void refresh();
  void selectQuality(DownloadQuality quality);

  tandrel::Container& container_;
  Project project_;
  std::function<void()> onClosed_;
  OneShotTimer timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  WeakWidget context_;

  DownloadQuality quality_ = DownloadQuality::p1080;
  std::optional<VideoLinkInfo> info_;
  std::optional<std::string> error_;
  bool probing_ = false;
  std::function<void()> cancelPendingProbe_;
  std::optional<std::string> lastProbed_;
  // The answer for lastProbed_ once it came, shown again when the text
  // returns to that link.
  std::optional<VideoLinkInfo> probedInfo_;
  std::optional<std::string> probedError_;
  std::vector<std::string> links_;
  std::map<SocialPlatform, int> counts_;
  // Counts info cards shown, so a late thumbnail lands only on its own.
  int infoGeneration_ = 0;
  bool open_ = true;

  Gtk::TextView* field_ = nullptr;
  Gtk::Label* fieldHint_ = nullptr;
  Gtk::Button* paste_ = nullptr;
  Gtk::Button* download_ = nullptr;
  std::map<SocialPlatform, std::shared_ptr<Chip>> platformChips_;
  std::vector<Gtk::Button*> qualityChips_;
  std::vector<MaterialIcon*> qualityChecks_;
  Gtk::Box* probingNotice_ = nullptr;
  Gtk::Box* errorNotice_ = nullptr;
  Gtk::Label* errorText_ = nullptr;
  Gtk::Box* infoSlot_ = nullptr;
  Gtk::Box* linksNotice_ = nullptr;
  Gtk::Label* linksText_ = nullptr;
  Gtk::DrawingArea* thumbnail_ = nullptr;
  Glib::RefPtr<Gdk::Pixbuf> thumbnailImage_;
};

}  // namespace tandrel
