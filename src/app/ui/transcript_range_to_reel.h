#pragma once

#include <gtkmm/dialog.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/reel_summary.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

class Container;

// Asks where a range goes: the first entry (a new reel) answers the empty
// text, each reel's entry its id; closing the dialog answers nothing. The
// answer is given once; the dialog deletes itself after it. The window is
// titled "Add to reel"; heading (the range) stands above the entries.
class ReelChoiceDialog : public Gtk::Dialog {
 public:
  static constexpr int kWidth = 400;

  ReelChoiceDialog(Gtk::Widget& context, const std::string& heading,
                   const std::vector<ReelSummary>& reels,
                   std::function<void(std::optional<std::string>)> onResult);
  ~ReelChoiceDialog() override;
  // Answers as if the entry at `index` (0: new reel) was chosen.
  void choose(std::size_t index);

 private:
  void answer(std::optional<std::string> choice);
  std::vector<std::string> answers_;
  std::function<void(std::optional<std::string>)> onResult_;
};

// A range of the asset picked in a transcript becomes a hook or clip at the
// end of a reel the user picks, or of a new reel named by the user; the reel
// is saved at once and a message names it. `done` gets the reel's id, or
// none when the user cancelled, the reel is gone or the context was
// unmounted. Store failures reach `done` as none and show in the context's
// message bar.
void addTranscriptRangeToReel(Gtk::Widget& context, tandrel::Container& container,
                              const std::string& projectId, const std::string& assetId,
                              SegmentType type, int64_t startMs, int64_t endMs,
                              const std::string& text,
                              std::function<void(std::optional<std::string>)> done = {});

}  // namespace tandrel
