#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/db/row_records.h"
#include "core/listener_list.h"

namespace Gtk {
class Label;
}

namespace tandrel {

class AsyncValueFrame;
class Container;
class PreviewPlayer;
class TranscriptPanel;

// The page of one source: its player on the left and its transcript on the
// right, under a bar with a back button and the source's title. Follows the
// stored asset; plays its proxy when it has one. The keys of the transcript
// scope are active on it. Main thread only.
class AssetScreen : public Gtk::Box {
 public:
  using NavigateTo = std::function<void(const std::string& location)>;
  AssetScreen(tandrel::Container& container, std::string projectId, std::string assetId,
              NavigateTo navigate, std::shared_ptr<PreviewPlayer> player = {});
  ~AssetScreen() override;

  PreviewPlayer& player() { return *player_; }
  // The media file last opened in the player; empty before the first.
  const std::string& loadedPath() const { return loadedPath_; }
  TranscriptPanel* panel() { return panel_; }
  AsyncValueFrame& frame() { return *frame_; }

 private:
  void assetChanged(const std::optional<MediaAsset>& asset);
  Gtk::Widget* buildPage(const MediaAsset& asset);

  tandrel::Container& container_;
  std::string projectId_;
  std::string assetId_;
  NavigateTo navigate_;
  std::shared_ptr<PreviewPlayer> player_;
  std::string loadedPath_;
  AsyncValueFrame* frame_ = nullptr;
  Gtk::Label* title_ = nullptr;
  TranscriptPanel* panel_ = nullptr;
  Subscription asset_;
};

}  // namespace tandrel
