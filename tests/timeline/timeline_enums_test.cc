/*
 * Checks the tables that link the timeline enums to names. A template walks a whole table in both
 * directions for each enum, and single expectations then pin the names used for FFmpeg filters,
 * labels and stored keys.
 */
#include <gtest/gtest.h>

#include "timeline/timeline_enums.h"

namespace tandrel {
namespace {

// Every value of a table is found again by its own name, in declaration order.
template <class E>
void expectNamesRoundTrip(std::size_t count) {
  const EnumNames<E> names = enumNames(E{});
  // The expected count is written out by the caller, so adding or removing an entry fails here
  // until the test is updated. The assert also ends the walk before a table of the wrong size is
  // read.
  ASSERT_EQ(names.size(), count);
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Position i must hold the enum value i, so the values have to run from 0 without gaps and the
    // table has to follow their order.
    EXPECT_EQ(names[i].first, static_cast<E>(i));
    EXPECT_EQ(enumFromName(names, names[i].second), static_cast<E>(i));
  }
}

TEST(TimelineEnums, NameTablesAndRenderNames) {
  expectNamesRoundTrip<TrackKind>(5);
  expectNamesRoundTrip<TransitionType>(20);
  expectNamesRoundTrip<EasePreset>(5);
  expectNamesRoundTrip<OverlayBlend>(12);
  expectNamesRoundTrip<SegmentType>(2);
  expectNamesRoundTrip<EffectType>(20);
  expectNamesRoundTrip<AudioRole>(3);
  expectNamesRoundTrip<OverlayAnimation>(4);
  expectNamesRoundTrip<TextLoop>(3);
  expectNamesRoundTrip<CanvasFill>(3);
  expectNamesRoundTrip<ReframeMode>(6);
  expectNamesRoundTrip<SpeedCurve>(6);

  EXPECT_EQ(nameOf(TransitionType::fadeBlack), "fadeBlack");
  EXPECT_EQ(xfadeName(TransitionType::fadeBlack), "fadeblack");
  EXPECT_EQ(xfadeName(TransitionType::squeeze), "squeezeh");
  EXPECT_EQ(xfadeName(TransitionType::zoomIn), "zoomin");
  // A cut has no xfade name and the normal blend below has no FFmpeg mode; both give an empty
  // string.
  EXPECT_EQ(xfadeName(TransitionType::cut), "");
  EXPECT_EQ(ffmpegBlendMode(OverlayBlend::add), "addition");
  EXPECT_EQ(ffmpegBlendMode(OverlayBlend::colorBurn), "burn");
  EXPECT_EQ(ffmpegBlendMode(OverlayBlend::normal), "");
  EXPECT_EQ(builtInLabel(TransitionType::zoomIn), "Zoom");
  EXPECT_EQ(builtInLabel(OverlayBlend::colorBurn), "Burn warna");
  EXPECT_EQ(builtInLabel(TrackKind::effect), "Efek");
  EXPECT_EQ(builtInLabel(AudioRole::voiceOver), "Voice-over");
  EXPECT_EQ(storedKey(EasePreset::easeInOut), "io");
}

}  // namespace
}  // namespace tandrel
