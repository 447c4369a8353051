/*
 * Pins the exact argument lists built for yt-dlp downloads, metadata and stream addresses. Each
 * builder is called with plain values and its whole vector is compared, so a wrong flag, value or
 * position fails, not just a missing one. One download is spelled out literally; a second test
 * assembles the expected list from named groups for each combination of request fields. The lists
 * share a frame: --no-playlist and --no-warnings come first, and "--" followed by the link comes
 * last.
 */
#include "media/ytdlp_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tandrel {
namespace {

using Args = std::vector<std::string>;

// Taking the left list by value gives the function its own copy to extend, so groups such as merge
// and progress stay unchanged for the next combination.
Args operator+(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Adjacent literals join into one argument, so the space that ends the first one matters: without
// it the second and third fields would run together.
const char* kProgressTemplate =
    "download:[tandrel] %(progress.downloaded_bytes)s %(progress.total_bytes)s "
    "%(progress.total_bytes_estimate)s %(progress.speed)s %(progress.eta)s";

TEST(YtDlpArgumentsTest, OneDownloadGivesTheWholeListWithTheLinkAfterTheEndOfOptions) {
  const YtDlpDownloadRequest request{.link = "https://youtu.be/abc",
                                     .cookieBrowser = "firefox",
                                     .quality = DownloadQuality::p720,
                                     .ffmpegPath = "/usr/bin/ffmpeg",
                                     .subtitleLanguages = {"id", "en"}};
  // The two languages become one argument: each gets ".*" and a comma joins them, so "id" and "en"
  // give "id.*,en.*". The 720 limit applies to the separate streams and to the single file, while
  // the final "/b" is a fallback without a limit.
  const Args expected = {"--no-playlist",
                         "--no-warnings",
                         "--cookies-from-browser",
                         "firefox",
                         "--newline",
                         "--continue",
                         "--no-mtime",
                         "--progress",
                         "--progress-template",
                         kProgressTemplate,
                         "-f",
                         "bv*[height<=720]+ba/b[height<=720]/b",
                         "-S",
                         "res,fps,vcodec:h264,acodec:m4a",
                         "--merge-output-format",
                         "mp4",
                         "--remux-video",
                         "mp4",
                         "--ffmpeg-location",
                         "/usr/bin/ffmpeg",
                         "--write-subs",
                         "--write-auto-subs",
                         "--sub-langs",
                         "id.*,en.*",
                         "--sub-format",
                         "vtt/best",
                         "--convert-subs",
                         "vtt",
                         "--trim-filenames",
                         "120",
                         "-o",
                         "%(title).90B [%(id)s].%(ext)s",
                         "--print",
                         "after_move:[tandrel-file]%(filepath)s",
                         "--",
                         "https://youtu.be/abc"};
  EXPECT_EQ(ytDlpDownloadArguments(request), expected);
}

// Every quality, with and without FFmpeg, cookies (none, empty, a browser)
// and subtitles: the optional groups come and go in their fixed places.
TEST(YtDlpArgumentsTest, EveryCombinationGivesTheExactList) {
  // The height limit is part of the -f expression, so best has none. Audio-only has no -S sort and
  // extracts into m4a with -x instead.
  const std::vector<std::pair<DownloadQuality, Args>> qualities = {
      {DownloadQuality::best, {"-f", "bv*+ba/b", "-S", "res,fps,vcodec:h264,acodec:m4a"}},
      {DownloadQuality::p1080,
       {"-f", "bv*[height<=1080]+ba/b[height<=1080]/b", "-S", "res,fps,vcodec:h264,acodec:m4a"}},
      {DownloadQuality::p720,
       {"-f", "bv*[height<=720]+ba/b[height<=720]/b", "-S", "res,fps,vcodec:h264,acodec:m4a"}},
      {DownloadQuality::audioOnly, {"-f", "ba/b", "-x", "--audio-format", "m4a"}},
  };
  const Args merge = {"--merge-output-format", "mp4", "--remux-video", "mp4"};
  const Args subtitles = {"--write-subs", "--write-auto-subs", "--sub-langs",    "id.*,en.*",
                          "--sub-format", "vtt/best",          "--convert-subs", "vtt"};
  const Args progress = {"--newline",  "--continue",          "--no-mtime",
                         "--progress", "--progress-template", kProgressTemplate};
  const Args tail = {"--trim-filenames",
                     "120",
                     "-o",
                     "%(title).90B [%(id)s].%(ext)s",
                     "--print",
                     "after_move:[tandrel-file]%(filepath)s",
                     "--",
                     "https://x.com/a/status/1"};
  for (const auto& [quality, format] : qualities) {
    // 4 qualities × 2 FFmpeg states × 3 cookie states × 2 subtitle states give 48 lists.
    for (const std::optional<std::string>& ffmpeg :
         {std::optional<std::string>(), std::optional<std::string>("/opt/ff/ffmpeg")}) {
      for (const std::optional<std::string>& cookies :
           {std::optional<std::string>(), std::optional<std::string>(""),
            std::optional<std::string>("chrome")}) {
        for (const bool withSubtitles : {false, true}) {
          const YtDlpDownloadRequest request{
              .link = "https://x.com/a/status/1",
              .cookieBrowser = cookies,
              .quality = quality,
              .ffmpegPath = ffmpeg,
              .subtitleLanguages = withSubtitles ? Args{"id", "en"} : Args{}};
          Args expected = {"--no-playlist", "--no-warnings"};
          // An empty browser name counts as no cookies; otherwise --cookies-from-browser would be
          // given an empty value.
          if (cookies && !cookies->empty())
            expected = expected + Args{"--cookies-from-browser", *cookies};
          expected = expected + progress + format;
          // The mp4 merge and remux flags belong to video only. They don't depend on ffmpegPath,
          // which adds nothing but the program's location.
          if (quality != DownloadQuality::audioOnly) expected = expected + merge;
          if (ffmpeg) expected = expected + Args{"--ffmpeg-location", *ffmpeg};
          if (withSubtitles) expected = expected + subtitles;
          expected = expected + tail;
          EXPECT_EQ(ytDlpDownloadArguments(request), expected)
              << static_cast<int>(quality) << " ffmpeg " << ffmpeg.has_value() << " cookies "
              << cookies.value_or("(none)") << " subtitles " << withSubtitles;
        }
      }
    }
  }
}

TEST(YtDlpArgumentsTest, MetadataAndStreamRunsEndWithTheLinkAfterTheEndOfOptions) {
  // A link shaped like an option must still come after "--", where yt-dlp reads it as a link. An
  // empty browser, as in the next check, gives the same list as none.
  EXPECT_EQ(ytDlpInfoArguments("--version", std::nullopt),
            (Args{"--no-playlist", "--no-warnings", "-J", "--", "--version"}));
  EXPECT_EQ(ytDlpInfoArguments("https://youtu.be/a", std::string("")),
            (Args{"--no-playlist", "--no-warnings", "-J", "--", "https://youtu.be/a"}));
  EXPECT_EQ(ytDlpInfoArguments("https://youtu.be/a", std::string("brave")),
            (Args{"--no-playlist", "--no-warnings", "--cookies-from-browser", "brave", "-J", "--",
                  "https://youtu.be/a"}));
  // The stream list takes no cookies. Its format asks for a single file with both picture and
  // sound: mp4 up to 720 first, then another container up to 720.
  EXPECT_EQ(
      ytDlpStreamUrlArguments("--config-locations=/tmp/evil.conf"),
      (Args{"--no-playlist", "--no-warnings", "-f", "b[ext=mp4][height<=720]/b[height<=720]/b",
            "-g", "--", "--config-locations=/tmp/evil.conf"}));
}

}  // namespace
}  // namespace tandrel
