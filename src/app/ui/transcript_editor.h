#pragma once

#include <gtkmm/box.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/db/row_records.h"
#include "core/listener_list.h"
#include "timeline/timeline_enums.h"
#include "transcribe/transcript_editor_state.h"
#include "transcribe/transcript_export.h"

namespace Gtk {
class Entry;
class Label;
class ScrolledWindow;
class Button;
class ToggleButton;
class MenuButton;
}  // namespace Gtk

namespace tandrel {

class Container;
class PreviewPlayer;

// Where the selected words go instead of the reel picker: segment type,
// start and end (ms of the source) and the label.
using AddTranscriptRange =
    std::function<void(SegmentType type, int64_t startMs, int64_t endMs, const std::string&)>;

// One asset's transcript beside its player: the word under the playhead is
// highlighted and followed, phrases are searched, a range of words is
// selected and played or added as a hook or clip, a segment's text is
// edited, and the transcript is exported or discarded. Segment rows are
// built only once they come into view. Main thread only.
class TranscriptEditor : public Gtk::Box {
 public:
  TranscriptEditor(tandrel::Container& container, MediaAsset asset, Transcript transcript,
                   std::shared_ptr<PreviewPlayer> player, AddTranscriptRange onAddRange = {});
  ~TranscriptEditor() override;

  // The stored transcript changed: the index and the search are rebuilt.
  void setTranscript(Transcript transcript);
  // The asset's record changed (its title names exported files).
  void setAsset(MediaAsset asset) { asset_ = std::move(asset); }
  // Moves the keyboard focus to the search field.
  void focusSearch();

  // The selection as a hook or clip: to the add-range callback (then the
  // selection is cleared) or, without one, to a reel the user picks.
  void addSelectionAs(SegmentType type);
  // Ends editing the segment and stores its new text when it changed.
  void saveSegmentEdit(std::size_t segment, const std::string& text);
  void beginSegmentEdit(std::size_t segment);
  void exportAs(TranscriptFormat format);
  // Asks first; when confirmed the stored transcript is deleted.
  void discardTranscript();
  // A tap on word i, with or without Shift.
  void tapWord(std::size_t word, bool shift);

  const TranscriptEditorState& state() const { return state_; }
  Gtk::Entry& searchField() { return *search_; }
  Gtk::ScrolledWindow& segmentList() { return *scroller_; }
  // Whether the row of the segment has been built (it came into view).
  bool isRowBuilt(std::size_t segment) const;
  // How often the words of any row were restyled since the editor was made.
  int rowRestyles() const { return restyles_; }

 private:
  struct Row;
  void buildToolBar();
  void buildChips();
  void buildRows();
  void buildVisibleRows();
  void buildRow(std::size_t segment);
  void restyleRow(std::size_t segment);
  void restyleWord(int word);
  // The rows of the words first..last.
  void restyleWords(std::size_t first, std::size_t last);
  void restyleAll();
  void positionChanged();
  void scrollToWord(std::size_t word);
  void animateScrollTo(double target);
  void runSearch();
  void showMatch(const std::optional<PhraseMatch>& match);
  void updateSearchControls();
  void updateSelectionBar();
  void clearSelection();
  void seek(int64_t ms);
  void endEdit();

  tandrel::Container& container_;
  MediaAsset asset_;
  std::shared_ptr<PreviewPlayer> player_;
  AddTranscriptRange onAddRange_;
  TranscriptEditorState state_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  Gtk::Box* chips_ = nullptr;
  Gtk::Entry* search_ = nullptr;
  Gtk::Label* counter_ = nullptr;
  Gtk::Button* previous_ = nullptr;
  Gtk::Button* next_ = nullptr;
  Gtk::ToggleButton* follow_ = nullptr;
  Gtk::ScrolledWindow* scroller_ = nullptr;
  Gtk::Box* rowsBox_ = nullptr;
  Gtk::Box* selectionBar_ = nullptr;
  Gtk::Label* selectionText_ = nullptr;
  std::vector<std::unique_ptr<Row>> rows_;
  int restyles_ = 0;
  unsigned scrollTick_ = 0;

  Subscription position_;
};

}  // namespace tandrel
