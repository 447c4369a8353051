#include "transcribe/transcript_editor_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tandrel {
namespace {

// Words 0-2 in 0..3000 ms, a gap, words 3-5 in 4000..7000 ms; each word
// lasts a second.
Transcript sample() {
  Transcript transcript;
  transcript.segments = {TranscriptSegment::fromText(0, 3000, "one two one"),
                         TranscriptSegment::fromText(4000, 7000, "two One two")};
  return transcript;
}

TEST(TranscriptEditorState, SearchStepsThroughMatchesAndWraps) {
  TranscriptEditorState state(sample());
  EXPECT_EQ(state.search("one"), (PhraseMatch{0, 0}));
  EXPECT_EQ(state.matches().size(), 3u);
  EXPECT_EQ(state.previousMatch(), (PhraseMatch{4, 4}));  // the first wraps to the third
  EXPECT_EQ(state.currentMatch(), 2u);
  EXPECT_EQ(state.nextMatch(), (PhraseMatch{0, 0}));
  EXPECT_EQ(state.selection(), (PhraseMatch{0, 0}));  // going to a match selects it
  EXPECT_TRUE(state.isMatched(2));
  EXPECT_FALSE(state.isMatched(1));

  // A new transcript keeps the search and the current index.
  state.nextMatch();
  Transcript edited = sample();
  edited = edited.replaceSegmentText(0, "one two three");
  state.setTranscript(edited);
  EXPECT_EQ(state.matches().size(), 2u);
  EXPECT_EQ(state.currentMatch(), 1u);

  EXPECT_EQ(state.search(""), std::nullopt);
  EXPECT_EQ(state.nextMatch(), std::nullopt);  // arrows disabled
  EXPECT_EQ(state.previousMatch(), std::nullopt);
}

TEST(TranscriptEditorState, FollowsPlaybackAndScrollsOnlyWhenAsked) {
  TranscriptEditorState state(sample());
  EXPECT_EQ(state.followPosition(1500, true).scrollTo, 1u);
  EXPECT_FALSE(state.followPosition(1600, true).activeWordChanged);  // same word: no repaint
  const auto gap = state.followPosition(3500, true);  // in the gap: highlight cleared, no scroll
  EXPECT_TRUE(gap.activeWordChanged);
  EXPECT_EQ(gap.scrollTo, std::nullopt);
  EXPECT_EQ(state.activeWord(), -1);
  EXPECT_EQ(state.followPosition(4500, false).scrollTo, std::nullopt);  // paused
  state.followPlayback = false;
  const auto still = state.followPosition(5500, true);
  EXPECT_EQ(state.activeWord(), 4);
  EXPECT_EQ(still.scrollTo, std::nullopt);
  EXPECT_EQ(state.segmentOfWord(2), 0u);
  EXPECT_EQ(state.segmentOfWord(3), 1u);
  EXPECT_EQ(state.firstWordOf(1), 3u);
}

TEST(TranscriptEditorState, TapsSelectFromTheAnchor) {
  TranscriptEditorState state(sample());
  EXPECT_EQ(state.tapWord(4, true), 5000);  // shift without anchor: the word alone
  EXPECT_EQ(state.selection(), (PhraseMatch{4, 4}));
  state.tapWord(1, true);  // before the anchor
  EXPECT_EQ(state.selection(), (PhraseMatch{1, 4}));
  const auto range = state.selectedRange();
  ASSERT_TRUE(range);
  EXPECT_EQ(range->start, 1000);
  EXPECT_EQ(range->end, 6000);
  EXPECT_EQ(range->label, "two one two One");
  state.tapWord(5, false);
  EXPECT_EQ(state.selection(), (PhraseMatch{5, 5}));
  state.clearSelection();
  state.tapWord(2, true);
  EXPECT_EQ(state.selection(), (PhraseMatch{2, 2}));
}

TEST(TranscriptEditorState, SavesOnlyAChangedEditOfTheEditedSegment) {
  TranscriptEditorState state(sample());
  EXPECT_EQ(state.beginEdit(0), "one two one");
  EXPECT_EQ(state.saveSegmentEdit(1, "other"), std::nullopt);           // not the edited one
  EXPECT_EQ(state.saveSegmentEdit(0, "  one two one "), std::nullopt);  // same trimmed text
  EXPECT_EQ(state.editedSegment(), std::nullopt);
  EXPECT_EQ(state.saveSegmentEdit(0, "won too won"), std::nullopt);  // editing has ended
  state.beginEdit(0);
  const auto same = state.saveSegmentEdit(0, "won too won");
  ASSERT_TRUE(same);
  EXPECT_EQ(same->segments[0].words[1], (TranscriptWord{1000, 2000, "too", std::nullopt}));
  state.beginEdit(1);
  const auto fewer = state.saveSegmentEdit(1, "two");
  ASSERT_TRUE(fewer);
  EXPECT_EQ(fewer->segments[1].words.size(), 1u);
  EXPECT_EQ(fewer->segments[1].words[0].end, 7000);
}

}  // namespace
}  // namespace tandrel
