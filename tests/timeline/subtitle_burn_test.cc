// Scripts and SRT files read and burned by the real FFmpeg (libass).
#include <glib.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "captions/caption_cue.h"
#include "captions/caption_track.h"
#include "captions/srt_writer.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"
#include "timeline/ass_subtitle_writer.h"
#include "timeline/overlay_items.h"

namespace tandrel {
namespace {

using testing::TempDir;
using testing::writeFile;

// Runs the program in the folder (the subtitles filter then takes a plain
// file name, free of filter escaping) and returns its output.
std::string run(const std::vector<std::string>& args, const TempDir* folder = nullptr) {
  // The array borrows the characters of args, which outlive this synchronous call, and its closing
  // null pointer tells GLib where the arguments end.
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  int status = 0;
  GError* error = nullptr;
  // Kept in a named string so that the pointer from c_str() stays valid during the spawn. Without
  // a folder a null pointer is passed and the child inherits the current directory.
  const std::string cwd = folder ? folder->path().string() : std::string();
  // The exit status is only checked once the spawn itself succeeded. A program that starts but
  // exits with an error thus also fails, and error is filled by whichever of the two calls failed.
  const bool ok =
      g_spawn_sync(folder ? cwd.c_str() : nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH,
                   nullptr, nullptr, &out, &err, &status, &error) &&
      g_spawn_check_wait_status(status, &error);
  // Both buffers can still be null when the spawn fails. Their text is copied before they are
  // freed, and the throw comes last so that no path leaks them.
  std::string text = out ? out : "";
  const std::string message = error ? error->message + std::string(": ") + (err ? err : "") : "";
  g_free(out);
  g_free(err);
  g_clear_error(&error);
  if (!ok) throw std::runtime_error(args[0] + " failed: " + message);
  return text;
}

// One raw rgb24 picture: three bytes per pixel without header or padding, so 1080x1920 gives
// 6,220,800 bytes. An empty buffer gives 0 for each measure.
struct Frame {
  std::vector<unsigned char> rgb;
  // Pixels with any channel above 64.
  int lit() const {
    int n = 0;
    // Adding 2 to i avoids size() - 2, which would wrap around for an empty vector since the type
    // is unsigned.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
      if (rgb[i] > 64 || rgb[i + 1] > 64 || rgb[i + 2] > 64) ++n;
    }
    return n;
  }
  // Pixels drawn in the default highlight yellow (red and green high, blue low).
  int yellow() const {
    int n = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
      // The blue limit separates the highlight from white text: (255, 255, 255) passes the first
      // two tests but fails the third.
      if (rgb[i] > 160 && rgb[i + 1] > 120 && rgb[i + 2] < 90) ++n;
    }
    return n;
  }
  // Sums the channels instead of counting pixels, so a half faded text measures lower than a
  // settled one. A fully white frame gives 6,220,800 * 255 = 1,586,304,000, which still fits a
  // 32-bit long.
  long brightness() const {
    long sum = 0;
    for (unsigned char v : rgb) sum += v;
    return sum;
  }
};

// The frame at `ms` of a black 1080x1920 video with the script burned in.
Frame burn(const TempDir& dir, const std::string& script, int64_t ms) {
  // The counter lives across calls, so several burns in one folder get their own script and output
  // files.
  static int n = 0;
  const std::string name = "s" + std::to_string(++n) + ".ass";
  writeFile(dir / name, script);
  const std::string raw = (dir / (name + ".rgb")).string();
  // The source runs 0.2 s (five frames at 25 fps) past the wanted time, so that a frame exists
  // there: 500 ms gives a 0.7 s video. Placing -ss after the input decodes from the start and
  // drops the earlier frames, so the subtitles filter still sees the script's own times.
  run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
       "color=c=black:s=1080x1920:r=25:d=" + std::to_string(double(ms) / 1000 + 0.2), "-vf",
       "subtitles=" + name, "-ss", std::to_string(double(ms) / 1000), "-frames:v", "1", "-f",
       "rawvideo", "-pix_fmt", "rgb24", raw},
      &dir);
  const std::string bytes = testing::readFile(raw);
  return Frame{std::vector<unsigned char>(bytes.begin(), bytes.end())};
}

// Each tuple is start, end and text of a word in milliseconds. The cue's own start and lineId keep
// their defaults; tests that need them set them afterwards.
CaptionCue cueOf(std::vector<std::tuple<int64_t, int64_t, std::string>> words) {
  CaptionCue cue;
  for (auto& [s, e, t] : words) cue.words.push_back({s, e, t});
  return cue;
}

// Returned by value, so a test can add keywords or a line animation without touching another
// test's track.
CaptionTrack shownTrack(CaptionHighlight highlight) {
  CaptionTrack track;
  track.enabled = true;
  track.highlight = highlight;
  track.style.font = "Open Sans";
  return track;
}

// The size equals that of the black video in burn(), so script coordinates and pixels agree. The
// pixel thresholds below depend on both staying the same.
const AssSubtitleWriter kWriter(1080, 1920);

// Passes no text overlays, so the lit pixels of a burned caption script come from the cues.
std::string captionScript(const CaptionTrack& track, const std::vector<CaptionCue>& cues) {
  return kWriter.build(track, cues, std::nullopt, {}, {});
}

TEST(SubtitleFiles, FfprobeReadsTheCueTimes) {
  const TempDir dir;
  std::vector<CaptionCue> cues{cueOf({{500, 900, "one"}, {900, 1400, "two"}}),
                               cueOf({{1600, 2000, "three"}}), cueOf({{3000, 3500, "four"}})};
  cues[2].lineId = "cap3";
  writeFile(dir / "k.ass", captionScript(shownTrack(CaptionHighlight::karaoke), cues));
  // The first derived cue is bridged to the next one's start.
  const std::vector<std::pair<int64_t, int64_t>> expected{{500, 1600}, {1600, 2000}, {3000, 3500}};
  // The 200 ms gap after the first cue is closed, moving its end from 1400 to 1600. The 1000 ms
  // gap after the second cue stays open, so that one still ends at 2000.
  EXPECT_EQ(testing::probePacketTimes((dir / "k.ass").string()), expected);

  // Active word mode writes one event per word, so the first cue splits at 900. The bridge to 1600
  // goes to its last word.
  writeFile(dir / "w.ass", captionScript(shownTrack(CaptionHighlight::activeWord), cues));
  EXPECT_EQ(testing::probePacketTimes((dir / "w.ass").string()),
            (std::vector<std::pair<int64_t, int64_t>>{
                {500, 900}, {900, 1600}, {1600, 2000}, {3000, 3500}}));

  writeFile(dir / "c.srt", writeSrt(cues));
  EXPECT_EQ(testing::probePacketTimes((dir / "c.srt").string()), expected);
}

TEST(SubtitleBurn, KaraokeHighlightsOnlyFromEachWordsTime) {
  const TempDir dir;
  CaptionTrack track = shownTrack(CaptionHighlight::karaoke);
  CaptionCue late = cueOf({{1000, 1500, "HELLO"}, {1500, 2000, "WORLD"}});
  // An explicit start puts the line on screen 1000 ms before its first word, which opens a time
  // where text shows but no word is reached.
  late.start = 0;
  late.lineId = "cap1";
  // Before its first word nothing is highlighted; once reached it is.
  EXPECT_EQ(burn(dir, captionScript(track, {late}), 500).yellow(), 0);
  // Proves that the text is drawn at 500 ms; otherwise the zero above could come from an empty
  // frame.
  EXPECT_GT(burn(dir, captionScript(track, {late}), 500).lit(), 1000);
  EXPECT_GT(burn(dir, captionScript(track, {late}), 1200).yellow(), 1000);

  // A keyword shows its colour before its time too, like in the preview.
  const CaptionCue cue = cueOf({{0, 1000, "HELLO"}, {1000, 2000, "WORLD"}});
  // At 200 ms only HELLO is reached, so this count is the baseline. The keyword must add WORLD's
  // pixels to it, and its lower case spelling must match the upper case word.
  const int plain = burn(dir, captionScript(track, {cue}), 200).yellow();
  EXPECT_GT(plain, 0);  // HELLO is reached
  track.keywords = {"world"};
  EXPECT_GT(burn(dir, captionScript(track, {cue}), 200).yellow(), plain + 1000);
}

TEST(SubtitleBurn, NamesAndBreaksCannotBreakTheScript) {
  const TempDir dir;
  TextOverlay overlay;
  // Commas separate the fields of ASS style and event lines, so one copied unchanged from the id
  // or the font name would shift the fields after it.
  overlay.id = "a,b";
  overlay.start = 0;
  overlay.end = 1000;
  overlay.animation = TextAnimation::none;
  overlay.style.font = "Open Sans, Condensed";
  overlay.text = "HELLO";
  // Captures the overlay by reference, so each call builds the script from the fields as they are
  // then.
  const auto script = [&] {
    return kWriter.build(CaptionTrack{}, {}, std::nullopt, {}, std::vector<TextOverlay>{overlay});
  };
  EXPECT_GT(burn(dir, script(), 500).lit(), 1000);

  overlay.style.font = "Open Sans";
  overlay.text = "AB\nCD";
  const Frame lf = burn(dir, script(), 500);
  overlay.text = "AB\r\nCD";
  EXPECT_EQ(burn(dir, script(), 500).rgb, lf.rgb);
  // A lone carriage return must break the line like a line feed, and the control byte must leave
  // no mark: the frame has to match the first one byte for byte.
  overlay.text = std::string("AB\rCD\x01", 6);
  EXPECT_EQ(burn(dir, script(), 500).rgb, lf.rgb);
  // The explicit length keeps the zero byte and the text after it; a plain literal would stop at
  // HELLO. More lit pixels than HELLO alone show that WORLD is drawn as well.
  overlay.text = std::string("HELLO\0WORLD", 11);
  const int joined = burn(dir, script(), 500).lit();
  overlay.text = "HELLO";
  EXPECT_GT(joined, burn(dir, script(), 500).lit());
}

TEST(SubtitleBurn, BoldDrawsTheExtraBoldWeight) {
  const TempDir dir;
  TextOverlay overlay;
  overlay.id = "b";
  overlay.start = 0;
  overlay.end = 1000;
  overlay.animation = TextAnimation::none;
  overlay.style.font = "Open Sans";
  overlay.text = "HEAVY";
  const std::string bold =
      kWriter.build(CaptionTrack{}, {}, std::nullopt, {}, std::vector<TextOverlay>{overlay});
  std::string plainBold = bold;
  // Takes out just the five characters of the weight tag, so the two scripts differ in nothing
  // else. If the tag were missing, find() would return npos and erase() would throw.
  plainBold.erase(plainBold.find("\\b800"), 5);
  // Integer arithmetic for at least a tenth more lit pixels, a margin that slight edge differences
  // should not reach.
  EXPECT_GT(burn(dir, bold, 500).lit(), burn(dir, plainBold, 500).lit() * 11 / 10);
}

TEST(SubtitleBurn, LaterWordEventsCarryTheFadeOn) {
  const TempDir dir;
  CaptionTrack track = shownTrack(CaptionHighlight::activeWord);
  track.lineAnimation = TextAnimation::fade;
  // The second word starts at 120 ms, in the middle of the line's fade, so a new event takes over
  // there. The later sample at 600 ms lies in the same word and thus has the same highlight.
  const CaptionCue cue = cueOf({{0, 120, "FADING"}, {120, 1000, "WORDS"}, {1000, 2000, "HERE"}});
  const std::string script = captionScript(track, {cue});
  const long midway = burn(dir, script, 120).brightness();
  const long settled = burn(dir, script, 600).brightness();
  // A fade restarted by the new event would be almost black here, and a dropped one would be as
  // bright as the settled text. The two bounds rule out both.
  EXPECT_LT(midway, settled * 7 / 10);
  EXPECT_GT(midway, settled * 3 / 10);
}

}  // namespace
}  // namespace tandrel
