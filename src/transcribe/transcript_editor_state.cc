/*
 * Holds the transcript being edited and what follows from it: the word index, each segment's first
 * word and the search matches. rebuild derives these anew and must run whenever the transcript or
 * the search text changes. Search, taps and playback then work on word numbers in that index, and
 * wordLook combines their results. An edit goes from beginEdit to saveSegmentEdit, which returns a
 * new transcript without taking it over; setTranscript does that.
 */
#include "transcribe/transcript_editor_state.h"

#include <algorithm>

#include "core/trim_white_space.h"

namespace tandrel {

TranscriptEditorState::TranscriptEditorState(Transcript transcript)
    : transcript_(std::move(transcript)) {
  rebuild();
}

void TranscriptEditorState::setTranscript(Transcript transcript) {
  transcript_ = std::move(transcript);
  rebuild();
}

void TranscriptEditorState::rebuild() {
  index_ = WordIndex(transcript_);
  firstWords_.clear();
  std::size_t words = 0;
  for (const auto& segment : transcript_.segments) {
    // Segments of 3 and 2 words give first words 0 and 3.
    firstWords_.push_back(words);
    words += segment.words.size();
  }
  // Sized and cleared before the early return, so an emptied search leaves no word marked.
  matched_.assign(index_.size(), false);
  matches_.clear();
  if (searchText_.empty()) return;
  matches_ = findPhraseMatches(index_, searchText_);
  for (const auto& match : matches_) {
    // last is the match's final word itself, hence the + 1 for the end of the range.
    std::fill(matched_.begin() + std::ptrdiff_t(match.first),
              matched_.begin() + std::ptrdiff_t(match.last) + 1, true);
  }
}

std::size_t TranscriptEditorState::segmentOfWord(std::size_t word) const {
  // With first words 0 and 3, word 2 gives segment 0 and word 3 gives segment 1. Without segments
  // the result is 0.
  const auto after = std::upper_bound(firstWords_.begin(), firstWords_.end(), word);
  return after == firstWords_.begin() ? 0 : std::size_t(after - firstWords_.begin() - 1);
}

std::optional<PhraseMatch> TranscriptEditorState::search(std::string text) {
  searchText_ = std::move(text);
  rebuild();
  currentMatch_ = 0;
  if (matches_.empty()) return std::nullopt;
  return goTo(matches_.front());
}

std::optional<PhraseMatch> TranscriptEditorState::previousMatch() {
  if (matches_.empty()) return std::nullopt;
  // Adding the size first keeps the unsigned value from going below zero: at 0 of 3 matches, (0 +
  // 3 - 1) % 3 is 2.
  currentMatch_ = (currentMatch_ + matches_.size() - 1) % matches_.size();
  return goTo(matches_[currentMatch_]);
}

std::optional<PhraseMatch> TranscriptEditorState::nextMatch() {
  if (matches_.empty()) return std::nullopt;
  currentMatch_ = (currentMatch_ + 1) % matches_.size();
  return goTo(matches_[currentMatch_]);
}

PhraseMatch TranscriptEditorState::goTo(const PhraseMatch& match) {
  selection_ = match;
  // A later tap with Shift extends from the start of the match.
  anchor_ = match.first;
  return match;
}

bool TranscriptEditorState::isMatched(std::size_t word) const {
  return word < matched_.size() && matched_[word];
}

TranscriptEditorState::PositionChange TranscriptEditorState::followPosition(int64_t positionMs,
                                                                            bool playing) {
  const int word = index_.indexAt(positionMs);
  // Repeated positions within one word report no change, so scrolling is asked for once per word
  // entered.
  if (word == activeWord_) return {};
  activeWord_ = word;
  PositionChange change{true, std::nullopt};
  if (followPlayback && playing && word >= 0) change.scrollTo = std::size_t(word);
  return change;
}

int64_t TranscriptEditorState::tapWord(std::size_t word, bool shift) {
  if (shift && anchor_) {
    // With the anchor at 5, a Shift tap on 2 selects 2 to 5, and the anchor stays 5 for the next
    // one.
    selection_ = PhraseMatch{std::min(*anchor_, word), std::max(*anchor_, word)};
  } else {
    anchor_ = word;
    selection_ = PhraseMatch{word, word};
  }
  return index_.words().at(word).start;
}

void TranscriptEditorState::clearSelection() {
  selection_.reset();
  anchor_.reset();
}

std::optional<TranscriptEditorState::SelectedRange> TranscriptEditorState::selectedRange() const {
  // setTranscript keeps the selection, so it may reach past a shorter transcript's words.
  if (!selection_ || selection_->last >= index_.size()) return std::nullopt;
  const auto& words = index_.words();
  return SelectedRange{words[selection_->first].start, words[selection_->last].end,
                       transcriptRangeLabel(index_, selection_->first, selection_->last)};
}

std::string TranscriptEditorState::beginEdit(std::size_t segment) {
  if (segment >= transcript_.segments.size()) return {};
  editedSegment_ = segment;
  return transcript_.segments[segment].text();
}

std::optional<Transcript> TranscriptEditorState::saveSegmentEdit(std::size_t segment,
                                                                 std::string_view text) {
  // A save for another segment leaves the current edit open; a matching one ends it even when
  // nothing changed.
  if (editedSegment_ != segment) return std::nullopt;
  editedSegment_.reset();
  if (segment >= transcript_.segments.size() ||
      trimWhiteSpace(text) == transcript_.segments[segment].text()) {
    return std::nullopt;
  }
  return transcript_.replaceSegmentText(segment, text);
}

WordLook TranscriptEditorState::wordLook(std::size_t word) const {
  if (selection_ && word >= selection_->first && word <= selection_->last) {
    return WordLook::selected;
  }
  if (activeWord_ >= 0 && std::size_t(activeWord_) == word) return WordLook::active;
  if (isMatched(word)) return WordLook::matched;
  const auto& confidence = index_.words().at(word).confidence;
  // A word without a confidence counts as certain, and exactly 0.5 is still plain.
  return confidence.value_or(1.0) < 0.5 ? WordLook::unsure : WordLook::plain;
}

}  // namespace tandrel
