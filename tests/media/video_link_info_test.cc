/*
 * Checks how the JSON answer of a video metadata run is turned into a VideoLinkInfo. The parser is
 * lenient about single fields, which fall back to their defaults when missing or of the wrong
 * type, and strict about the answer as a whole. A playlist raises ValidationFailure, and text that
 * is no JSON object raises ProcessFailure.
 */
#include "media/video_link_info.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/app_failure.h"
#include "l10n/current_texts.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

TEST(ParseVideoLinkInfoTest, ReadsTheAnswerOfTheMetadataRun) {
  const auto info = parseVideoLinkInfo(testing::readFile(testing::fixturePath("ytdlp/video.json")));
  // The whole struct is compared, so a field that is read wrongly or left out fails the test.
  const VideoLinkInfo expected{.title = "T",
                               .extractor = "Youtube",
                               .durationMs = 12346,
                               .thumbnailUrl = "https://i.invalid/x.jpg",
                               .uploader = "Someone",
                               .maxHeight = 720,
                               .subtitleLanguages = {"en", "en-US", "fr"},
                               .automaticCaptionLanguages = {"id"},
                               .isLive = false};
  EXPECT_EQ(info, expected);
}

TEST(ParseVideoLinkInfoTest, MissingNullOrOddFieldsAreAbsent) {
  struct Case {
    const char* json;
    VideoLinkInfo expected;
  };
  // What an empty object yields: these two texts, with the other fields at their defaults.
  const VideoLinkInfo bare{.title = "Untitled", .extractor = "generic"};
  // Copies bare and applies one change, so each case states only what differs from an empty
  // answer.
  auto with = [&bare](auto change) {
    VideoLinkInfo info = bare;
    change(info);
    return info;
  };
  // Durations are seconds rounded to milliseconds: 0.0004 is 0.4 ms and gives 0, 0.0006 is 0.6 ms
  // and gives 1. A value such as 1e300, too large for the result, counts as absent. Heights are
  // cut, not rounded, so 1080.9 gives 1080, while the text "720" and the oversized 2e19 are passed
  // over.
  const std::vector<Case> cases = {
      {"{}", bare},
      // The generic extractor's answer for a plain file.
      {R"({"title": "clip", "extractor": "generic", "extractor_key": "Generic", "duration": null,
           "thumbnail": null, "uploader": null, "formats": [{"height": null}],
           "subtitles": {}, "automatic_captions": null, "is_live": null, "_type": "video"})",
       with([](VideoLinkInfo& i) {
         i.title = "clip";
         // extractor_key wins over extractor when both are given; the "twitter" case below shows
         // the fallback.
         i.extractor = "Generic";
       })},
      {R"({"extractor": "twitter"})", with([](VideoLinkInfo& i) { i.extractor = "twitter"; })},
      {R"({"title": 5, "extractor_key": [], "thumbnail": {}, "uploader": false, "is_live": "yes"})",
       bare},
      {R"({"duration": 0.0004})", with([](VideoLinkInfo& i) { i.durationMs = 0; })},
      {R"({"duration": 0.0006})", with([](VideoLinkInfo& i) { i.durationMs = 1; })},
      {R"({"duration": 61})", with([](VideoLinkInfo& i) { i.durationMs = 61000; })},
      {R"({"duration": "12"})", bare},
      {R"({"duration": 1e300})", bare},
      {R"({"formats": "none"})", bare},
      {R"({"formats": [3, "x", {"height": "720"}, {"height": 1080.9}, {"height": 2e19}]})",
       with([](VideoLinkInfo& i) { i.maxHeight = 1080; })},
      {R"({"subtitles": {"live_chat": [], "zh-Hans": [], "de": []}, "automatic_captions": []})",
       with([](VideoLinkInfo& i) {
         // The languages come out sorted, and live_chat is dropped because it is not a subtitle
         // language.
         i.subtitleLanguages = {"de", "zh-Hans"};
       })},
      {R"({"is_live": true, "_type": "video"})", with([](VideoLinkInfo& i) { i.isLive = true; })},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseVideoLinkInfo(c.json), c.expected) << c.json;
  }
}

TEST(ParseVideoLinkInfoTest, RefusesPlaylistsAndAnswersThatAreNoObject) {
  // Proves that a playlist is refused at all; the try block below relies on this and compares only
  // the message.
  EXPECT_THROW(parseVideoLinkInfo(R"({"_type": "playlist", "entries": []})"), ValidationFailure);
  try {
    parseVideoLinkInfo(R"({"_type": "playlist"})");
  } catch (const ValidationFailure& failure) {
    EXPECT_EQ(failure.message(), currentTexts().downloadUrlIsPlaylist());
  }
  struct Case {
    const char* text;
    // True where the text cannot be parsed as JSON, false where it parses but is not an object.
    // 1e400 belongs to the first group because it exceeds the range of a double, unlike the 1e300
    // above.
    bool hasDetail;
  };
  for (const Case& c : std::vector<Case>{{"", true},
                                         {"not json", true},
                                         {"{\"title\": ", true},
                                         {"{} trailing", true},
                                         {"{\"duration\": 1e400}", true},
                                         {"null", false},
                                         {"[{\"title\": \"T\"}]", false},
                                         {"\"text\"", false}}) {
    try {
      parseVideoLinkInfo(c.text);
      // Reached only when the text was accepted. A failure of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << c.text;
    } catch (const ProcessFailure& failure) {
      EXPECT_EQ(failure.message(), currentTexts().invalidVideoInfo()) << c.text;
      EXPECT_EQ(failure.details().has_value(), c.hasDetail) << c.text;
    }
  }
}

}  // namespace
}  // namespace tandrel
