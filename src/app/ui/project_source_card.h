#pragma once

#include <gdkmm/pixbuf.h>

#include <functional>
#include <optional>
#include <string>

#include "controls/ui/clickable_card.h"
#include "core/db/row_records.h"

namespace Gtk {
class Box;
class Button;
class Label;
class Overlay;
}  // namespace Gtk

namespace tandrel {

class Container;
class AssetTranscriptionStatus;

// What the card knows of a source's files; checked off the main loop.
struct SourceFileFacts {
  bool fileExists = false;
  bool thumbnailExists = false;
  bool operator==(const SourceFileFacts&) const = default;
};

// One source of the sources panel: picture with duration or analysis
// progress, title with the source menu, badges, and the transcription line.
// Clicking opens the source only while it has a duration and its file.
class ProjectSourceCard : public ClickableCard {
 public:
  struct Actions {
    std::function<void(const MediaAsset&)> open;
    std::function<void(const MediaAsset&, const std::string& action)> menu;
    std::function<void(const MediaAsset&)> startCutting;
  };
  ProjectSourceCard(tandrel::Container& container, Actions actions);

  // Shows the source; facts none while they are being checked. Only what
  // changed is rebuilt.
  void show(const MediaAsset& asset, bool hasTranscript, std::optional<SourceFileFacts> facts);
  void setThumbnail(Glib::RefPtr<Gdk::Pixbuf> thumbnail);
  // The message of the source's failed analysis, or none: while it has one
  // and no duration, the picture shows the failure and a retry in place of
  // the progress indicator.
  void setAnalysisFailure(std::optional<std::string> message);
  const std::optional<std::string>& analysisFailure() const { return analysisFailure_; }
  // The failure's retry button; null while no failure is shown.
  Gtk::Button* retryButton() { return retry_; }

  const MediaAsset& asset() const { return asset_; }
  bool clickable() const;
  // The badge texts in order, for tests.
  std::vector<std::string> badgeTexts() const { return badges_; }
  bool showsProgress() const { return showsProgress_; }
  bool showsThumbnail() const {
    return static_cast<bool>(thumbnail_) && facts_ && facts_->thumbnailExists;
  }
  AssetTranscriptionStatus* footer() { return footer_; }

 protected:
  bool onCardClicked() override;

 private:
  void rebuildPicture();
  Gtk::Widget* failureView();
  void rebuildDetails();

  tandrel::Container& container_;
  Actions actions_;
  MediaAsset asset_;
  bool hasTranscript_ = false;
  std::optional<SourceFileFacts> facts_;
  Glib::RefPtr<Gdk::Pixbuf> thumbnail_;
  Gtk::Overlay* picture_;
  Gtk::Box* details_;
  Gtk::Label* title_ = nullptr;
  Gtk::Button* retry_ = nullptr;
  std::optional<std::string> analysisFailure_;
  AssetTranscriptionStatus* footer_ = nullptr;
  std::vector<std::string> badges_;
  bool showsProgress_ = false;
  bool built_ = false;
};

// The media origin badge text of a source.
std::string sourceOriginBadge(const MediaAsset& asset, const class AppLocalizations& texts);

}  // namespace tandrel
