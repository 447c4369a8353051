#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transcribe/transcript.h"
#include "transcribe/transcript_search.h"
#include "transcribe/word_index.h"

namespace tandrel {

// How a word is drawn, the first that applies: selected, under the playhead,
// found by the search, recognised with a confidence below 0.5, plain.
enum class WordLook { selected, active, matched, unsure, plain };

// What the transcript editor knows apart from its widgets: the word index,
// search matches, the active word, the selection and the edited segment.
// Main thread only; the widget asks it and then seeks, scrolls or stores.
class TranscriptEditorState {
 public:
  explicit TranscriptEditorState(Transcript transcript);

  // A new transcript value: the index is rebuilt and, with a search text,
  // the matches found again; the current match index stays.
  void setTranscript(Transcript transcript);
  const Transcript& transcript() const { return transcript_; }
  const WordIndex& index() const { return index_; }
  // The segment of a word: the last one whose first word is at or before it.
  std::size_t segmentOfWord(std::size_t word) const;
  std::size_t firstWordOf(std::size_t segment) const { return firstWords_.at(segment); }

  // Enter in the search field: the matches anew, the first one current and
  // gone to. None without matches.
  std::optional<PhraseMatch> search(std::string text);
  // The arrows: the previous or next match (wrapping), gone to; none (and
  // the arrows disabled) without matches.
  std::optional<PhraseMatch> previousMatch();
  std::optional<PhraseMatch> nextMatch();
  const std::vector<PhraseMatch>& matches() const { return matches_; }
  std::size_t currentMatch() const { return currentMatch_; }
  bool isMatched(std::size_t word) const;
  WordLook wordLook(std::size_t word) const;

  // A new playback position. Gives the word to scroll to when following
  // and playing inside a word; the active word is -1 in a gap.
  struct PositionChange {
    bool activeWordChanged = false;
    std::optional<std::size_t> scrollTo;
  };
  PositionChange followPosition(int64_t positionMs, bool playing);
  int activeWord() const { return activeWord_; }
  bool followPlayback = true;

  // A tap on a word: with Shift and an anchor, the range from the anchor
  // (which stays); otherwise the word alone, which becomes the anchor.
  // Returns the time to seek to (the word's start).
  int64_t tapWord(std::size_t word, bool shift);
  const std::optional<PhraseMatch>& selection() const { return selection_; }
  void clearSelection();
  // The selection's start, end and label (transcriptRangeLabel).
  struct SelectedRange {
    int64_t start = 0;
    int64_t end = 0;
    std::string label;
  };
  std::optional<SelectedRange> selectedRange() const;

  // Starts editing a segment; gives the text for the edit field (nothing
  // for an index past the segments).
  std::string beginEdit(std::size_t segment);
  void cancelEdit() { editedSegment_.reset(); }
  const std::optional<std::size_t>& editedSegment() const { return editedSegment_; }
  // Ends editing that segment when it is still the edited one. Gives the
  // transcript to store when the trimmed text differs from the segment's.
  std::optional<Transcript> saveSegmentEdit(std::size_t segment, std::string_view text);

 private:
  void rebuild();
  PhraseMatch goTo(const PhraseMatch& match);

  Transcript transcript_;
  WordIndex index_;
  std::vector<std::size_t> firstWords_;
  std::string searchText_;
  std::vector<PhraseMatch> matches_;
  std::vector<bool> matched_;
  std::size_t currentMatch_ = 0;
  int activeWord_ = -1;
  std::optional<PhraseMatch> selection_;
  std::optional<std::size_t> anchor_;
  std::optional<std::size_t> editedSegment_;
};

}  // namespace tandrel
