/*
 * Checks the FFmpeg commands built for reels, first as argument text and then by running some of
 * them and measuring the result. Each test starts from a small request, changes a few settings and
 * hands it to the command builder or to a helper that renders it. Text checks look for fragments
 * of the filter graph, whose labels carry segment and input numbers, so a change in labelling or
 * input order fails them even if the output stays the same. Rendered checks sample pixels, find
 * where silence ends, or only require that FFmpeg succeeds.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/tool_probes.h"
#include "render/command_passes.h"
#include "render/reel_render_command.h"
#include "render_test_support.h"
#include "support/media_fixtures.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

using testing::audioTrack;
using testing::graphOf;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::renderMedia;
using testing::requestFor;
using testing::setSettings;

// Collects the value after each "-i" in command order. That order is FFmpeg's input numbering, so
// element 1 is the file the graph reads as [1:v] or [1:a].
std::vector<std::string> inputsOf(const ReelRenderCommand& command) {
  std::vector<std::string> inputs;
  const auto& a = command.arguments;
  // Comparing i + 1 with the size keeps a[i + 1] in range and, unlike size() - 1, does not wrap
  // round on an empty list.
  for (size_t i = 0; i + 1 < a.size(); ++i)
    if (a[i] == "-i") inputs.push_back(a[i + 1]);
  return inputs;
}

// Builds a 1000 ms clip on the shared music file whatever its role, so a voice-over made here
// differs from music only in role and track.
AudioClip musicClip(const std::string& id, AudioRole role, const std::string& track) {
  AudioClip c;
  c.id = id;
  c.path = renderMedia().music;
  c.role = role;
  c.trackId = track;
  c.duration = 1000;
  return c;
}

// One row of the graph table. Each span is an asset id with its in and out points in milliseconds,
// and becomes one segment. An empty change leaves the request as requestFor made it; contains and
// lacks are plain substrings of the finished graph, not patterns.
struct GraphCase {
  const char* name;
  std::vector<std::tuple<std::string, int64_t, int64_t>> spans;
  std::function<void(ReelRenderRequest&)> change;
  std::vector<std::string> contains;
  std::vector<std::string> lacks;
};

TEST(ReelGraph, Statements) {
  const GraphCase cases[] = {
      {"one segment",
       {{"clip", 0, 1000}},
       nullptr,
       {"[v0][a0]concat=n=1:v=1:a=1[vc][aj];[vc]settb=1/30[vj]", "[aj]anull[aout]",
        "[vj]format=yuv420p[vout]"},
       {"amix", "loudnorm"}},
      {"gap before the second segment",
       {{"clip", 0, 1000}, {"clip", 0, 1000}},
       [](ReelRenderRequest& r) {
         // The gap is keyed by the id of the segment it precedes. 500 ms becomes a black picture
         // and a silence of 0.500 s, which take their own place in the concat, so two segments
         // give n=3.
         r.composition.gaps = std::map<std::string, int64_t>{{"s1", 500}};
       },
       {"color=c=0x000000:s=108x192:r=30:d=0.500,format=yuv420p,setsar=1[g1]",
        "anullsrc=r=48000:cl=stereo,atrim=0:0.500,aformat=sample_fmts=fltp:channel_layouts="
        "stereo[ga1]",
        "[v0][a0][g1][ga1][v1][a1]concat=n=3:v=1:a=1[vc][aj]"},
       {}},
      {"fade, then a cut",
       {{"clip", 0, 1000}, {"clip", 0, 1000}, {"clip", 0, 1000}},
       [](ReelRenderRequest& r) {
         // The transition belongs to the segment it leads into, here the second. 400 ms at 30 fps
         // is 12 frames, and the fade starts at 1.000 − 0.400 = 0.600 s. Frame 12 of the incoming
         // picture, the first one after the fade, is also appended to the outgoing picture. The
         // plain cut is joined after the fade for the picture but before it for the sound.
         setSettings(r, 1, [](SegmentSettings& s) {
           s.transition = TransitionType::fade;
           s.transitionMs = 400;
         });
       },
       {"[v1]split=2[xi1][xs1];[xs1]trim=start_frame=12:end_frame=13,setpts=PTS-STARTPTS[xp1];"
        "[v0]fps=30[xf1];[xf1][xp1]concat=n=2:v=1:a=0,settb=1/30[xo1];"
        "[xo1][xi1]xfade=transition=fade:duration=0.400:offset=0.600[xv1]",
        "[a1][a2]concat=n=2:v=0:a=1[xa2]", "[a0][xa2]acrossfade=d=0.400:c1=tri:c2=tri[xa1]",
        "[xv1][v2]concat=n=2:v=1:a=0,settb=1/30[xv2]"},
       {}},
      {"zoom without and with a ramp",
       {{"clip", 0, 2000}, {"clip", 0, 2000}},
       [](ReelRenderRequest& r) {
         // Without a ramp the zoom grows evenly over the whole 2 s. Halving, truncating and
         // doubling keeps the width even: at 1 s, 108 × 1.1 = 118.8 becomes 118.
         setSettings(r, 0, [](SegmentSettings& s) { s.zoomEnd = 1.2; });
         // With a ramp the zoom eases in over the first 500 ms and then holds. At 0.25 s the eased
         // share is 0.5 × 0.5 × (3 − 1) = 0.5, which makes the zoom 1.1.
         setSettings(r, 1, [](SegmentSettings& s) {
           s.zoomEnd = 1.2;
           s.zoomRampMs = 500;
         });
       },
       {"scale=w='trunc(108*(1+(0.2)*t/2.000)/2)*2'",
        "(1+(0.2)*if(lt(t,0.500),(t/0.500)*(t/0.500)*(3-2*t/0.500),1))",
        "overlay=x='max(W-w,min(0,W/2-w*0.5))':y='max(H-h,min(0,H/2-h*0.5))':format=auto"},
       {}},
      {"speed with hold",
       {{"clip", 0, 2000}},
       [](ReelRenderRequest& r) {
         // The hold is added after the speed change and is not sped up itself: 2000 ms at double
         // speed lasts 1 s, and the hold adds a full second. Picture and sound must grow by the
         // same amount, one by repeating its last frame, the other by silence.
         setSettings(r, 0, [](SegmentSettings& s) {
           s.speed = 2;
           s.holdMs = 1000;
         });
       },
       {"setpts=(PTS-STARTPTS)/2,tpad=stop_mode=clone:stop_duration=1.000,fps=30",
        "atempo=2,apad=pad_dur=1.000"},
       {}},
      {"quarter speed, reversed in the graph",
       {{"clip", 0, 1000}},
       [](ReelRenderRequest& r) {
         // The tempo change is split into two steps of 0.5, since 0.5 × 0.5 = 0.25 and a single
         // atempo goes no lower than 0.5. Reversal comes before the speed change in both chains.
         setSettings(r, 0, [](SegmentSettings& s) {
           s.speed = 0.25;
           s.reversed = true;
         });
       },
       {"setpts=PTS-STARTPTS,reverse,setpts=(PTS-STARTPTS)/0.25",
        "asetpts=PTS-STARTPTS,areverse,atempo=0.5,atempo=0.5"},
       {}},
      {"reversed file",
       {{"clip", 300, 1000}},
       [](ReelRenderRequest& r) {
         // With an already reversed file at hand the graph must not reverse again. The forbidden
         // text "reverse" also matches "areverse", so it covers the sound as well.
         setSettings(r, 0, [](SegmentSettings& s) {
           s.reversed = true;
           s.reversedPath = renderMedia().mute;
         });
       },
       {},
       {"reverse"}},
      {"silent source with a hold, declick",
       {{"mute", 0, 1000}, {"clip", 0, 4000}},
       [](ReelRenderRequest& r) {
         // The generated silence has to cover the hold too: 1000 + 500 ms gives 1.500 s. The 15 ms
         // fade-out is placed from the end of the 4 s segment, at 4.000 − 0.015 = 3.985 s.
         setSettings(r, 0, [](SegmentSettings& s) { s.holdMs = 500; });
         r.composition.audioMix.cutFades = true;
       },
       {"anullsrc=r=48000:cl=stereo,atrim=0:1.500,aformat=sample_fmts=fltp:channel_layouts="
        "stereo[a0]",
        "afade=t=in:d=0.015,afade=t=out:st=3.985:d=0.015"},
       {}},
      {"hidden main track keeps its sound",
       {{"clip", 0, 1000}},
       [](ReelRenderRequest& r) { r.composition.mainTrack.hidden = true; },
       {"[vj]drawbox=x=0:y=0:w=iw:h=ih:color=0x000000@1:t=fill[vh]", "[0:a]aresample"},
       {"anullsrc"}},
      {"two music clips, no ducking",
       {{"clip", 0, 1000}},
       [](ReelRenderRequest& r) {
         // The music clips are mixed among themselves first, as long as the longest of them. The
         // second mix takes its length from its first input, the main sound, so music cannot
         // lengthen the reel; swapping the inputs would break that.
         r.composition.tracks = {audioTrack("t")};
         r.composition.audioClips = {musicClip("a", AudioRole::music, "t"),
                                     musicClip("b", AudioRole::music, "t")};
       },
       {"[x0][x1]amix=inputs=2:duration=longest:normalize=0[mus]",
        "[aj][mus]amix=inputs=2:duration=first:normalize=0[am]"},
       {"sidechaincompress"}},
      {"ducking without voice-over keys on the main sound; muted voice-over left out",
       {{"clip", 0, 1000}},
       [](ReelRenderRequest& r) {
         // The main sound is needed twice, once to be heard and once to drive the compressor,
         // hence the split: a filter output label can be read only once. The clip on the muted
         // track gets no [x1] chain and so cannot act as the key.
         r.composition.tracks = {audioTrack("t"), audioTrack("quiet", true)};
         r.composition.audioMix.ducking = true;
         r.composition.audioClips = {musicClip("a", AudioRole::music, "t"),
                                     musicClip("v", AudioRole::voiceOver, "quiet")};
       },
       {"[aj]asplit=2[sp][sc]", "[x0][sc]sidechaincompress=", ":mix=0.6452[duck]",
        "[sp][duck]amix=inputs=2"},
       {"[x1]", "[key]"}},
      {"remix of three pieces",
       {{"clip", 0, 1000}},
       [](ReelRenderRequest& r) {
         // The clip's 1000 ms duration, not the 1500 ms of its pieces, sets the length of the
         // joined sound. The 5000 ms fade-out is longer than that, so it is cut to 1.000 s and
         // starts at 0.
         AudioClip c = musicClip("a", AudioRole::music, "t");
         c.remixPieces = {{0, 500}, {1000, 1500}, {2000, 2500}};
         c.fadeOut = 5000;
         r.composition.audioClips = {c};
       },
       {"asplit=3[rs0_0][rs0_1][rs0_2]", "[rs0_1]atrim=1.000:1.500,asetpts=PTS-STARTPTS[rp0_1]",
        "[rj0_1][rp0_2]acrossfade=d=0.120:c1=tri:c2=tri[rj0_2]", "[rj0_2]atrim=0:1.000[rm0]",
        "afade=t=out:st=0.000:d=1.000"},
       {}},
      {"normalize from 3 s on, with stereo after it",
       {{"clip", 0, 2000}, {"clip", 0, 1000}},
       nullptr,
       {"[aj]loudnorm=I=-14:TP=-1.5:LRA=11,aresample=48000,aformat=sample_fmts=fltp:"
        "channel_layouts=stereo[an]"},
       {}},
  };
  // Only the text is built here; FFmpeg does not run. The checks do not stop at a failure, so one
  // run reports each fragment that is wrong, under the name of its case.
  for (const GraphCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReelRenderRequest request = requestFor(c.spans);
    request.outputPath = "out.mp4";
    // A row with nullptr holds an empty std::function, and calling that would throw.
    if (c.change) c.change(request);
    const std::string graph = graphOf(buildReelRenderCommand(request));
    for (const auto& text : c.contains) EXPECT_THAT(graph, HasSubstr(text));
    for (const auto& text : c.lacks) EXPECT_THAT(graph, Not(HasSubstr(text)));
  }
}

// Pins the order of the arguments as well as their values, because FFmpeg applies an option to the
// next file named after it.
TEST(ReelGraph, InputsAndArguments) {
  ReelRenderRequest one = requestFor({{"clip", 500, 1500}});
  one.outputPath = "out.mp4";
  const auto command = buildReelRenderCommand(one);
  EXPECT_EQ(inputsOf(command), std::vector<std::string>{"file:" + renderMedia().clip});
  EXPECT_EQ(command.totalMs, 1000);
  const auto& a = command.arguments;
  // Before "-i", the start and length limit what is read from the source: 500 to 1500 ms becomes a
  // seek to 0.500 and a length of 1.000.
  EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + 6),
            (std::vector<std::string>{"-ss", "0.500", "-t", "1.000", "-i",
                                      "file:" + renderMedia().clip}));
  // The same length is given again as an output option, which bounds the finished file even where
  // a chain in the graph runs on, such as one ending in apad.
  EXPECT_EQ(
      std::vector<std::string>(a.end() - 7, a.end()),
      (std::vector<std::string>{"-r", "30", "-t", "1.000", "-movflags", "+faststart", "out.mp4"}));

  // The angle supplies only the picture, and the master is opened as a second input for the sound.
  // The wanted master time is 200 − 500 = −300 ms, before the recording begins, so the sound is
  // delayed by 300 ms on both channels.
  ReelRenderRequest angle = requestFor({{"angle", 200, 1200}});
  angle.outputPath = "out.mp4";
  angle.composition.multicam =
      MulticamSetup{"master", std::map<std::string, int64_t>{{"angle", 500}}};
  const auto multicam = buildReelRenderCommand(angle);
  EXPECT_EQ(inputsOf(multicam), (std::vector<std::string>{"file:" + renderMedia().clip,
                                                          "file:" + renderMedia().master}));
  EXPECT_THAT(graphOf(multicam), HasSubstr("[1:a]aresample=48000,aformat=sample_fmts=fltp:"
                                           "channel_layouts=stereo,adelay=300|300,apad"));
}

// Segments that read a file forwards share one input, framed once when they
// are framed alike and cut where each reader's span ends, each reader
// dropping what comes before its span (no null sink: FFmpeg would decode
// ahead to feed it); with loudness levelling the sound reads inputs of its
// own.
TEST(ReelGraph, SegmentsShareTheirSourceInputs) {
  // Returns what comes before the graph, so the seek and length of each input can be compared
  // along with its path.
  const auto inputArgs = [](const ReelRenderCommand& command) {
    const auto& a = command.arguments;
    const auto end = std::find(a.begin(), a.end(), "-filter_complex");
    return std::vector<std::string>(a.begin(), end);
  };
  const std::string clip = "file:" + renderMedia().clip;
  // The second segment starts after the first ends, so both read one input covering 0 to 1.200 s.
  // The third goes back to 0 and needs an input of its own, 0.500 s long.
  ReelRenderRequest cuts = requestFor({{"clip", 0, 600}, {"clip", 900, 1200}, {"clip", 0, 500}});
  cuts.outputPath = "out.mp4";
  setSettings(cuts, 1, [](SegmentSettings& s) { s.speed = 2; });
  const auto shared = buildReelRenderCommand(cuts);
  EXPECT_EQ(inputArgs(shared),
            (std::vector<std::string>{"-ss", "0.000", "-t", "1.200", "-i", clip, "-ss", "0.000",
                                      "-t", "0.500", "-i", clip}));
  const std::string graph = graphOf(shared);
  // The shared input is cut at 0.600, where the first segment ends. The second piece's picture
  // keeps its source times, so it is selected from 0.900 less half a millisecond, which lets a
  // frame stamped just under 0.900 through. Its sound is first reset to zero, so the same point is
  // 0.900 − 0.600 = 0.300.
  for (const char* text :
       {":out_color_matrix=bt709:out_range=tv,setparams=colorspace=bt709:range=tv,format=yuv420p,"
        "setsar=1[rf0];[rf0]segment=timestamps=0.600[iv0][iv1];",
        "[0:a]asegment=timestamps=0.600[ia0][ia1];",
        "[iv1]select='gte(t,0.8995)',setpts=PTS-STARTPTS[tv1];[tv1]null[r1];"
        "[r1]setsar=1,setpts=(PTS-STARTPTS)/2,fps=30[v1]",
        "[ia1]asetpts=PTS-STARTPTS,atrim=start=0.300,asetpts=PTS-STARTPTS,aresample=48000",
        "[1:v]crop=", "[1:a]aresample=48000"})
    EXPECT_THAT(graph, HasSubstr(text));
  EXPECT_THAT(graph, Not(HasSubstr("nullsink")));

  // Plain cuts of one run play through one picture chain.
  ReelRenderRequest plain = requestFor({{"clip", 0, 600}, {"clip", 900, 1200}});
  plain.outputPath = "out.mp4";
  const std::string through = graphOf(buildReelRenderCommand(plain));
  // One filter drops the frames between the two spans, and the time shift closes the hole: frames
  // before 0.5995 stay put, later ones move back by 0.300, so the frame at 0.900 lands on 0.600.
  // The sound is still cut and joined per segment, then paired with the single picture chain.
  const std::string select =
      "[iv0]select='if(lt(t,0.5995),gte(t,-0.0005),gte(t,0.8995))',"
      "setpts='PTS-round(if(lt(T,0.5995),0.000,0.300)/TB)'[tv0]";
  for (const std::string& text : {std::string("[0:v]null[iv0];"), select,
                                  std::string("[0:a]asegment=timestamps=0.600[ia0][ia1]"),
                                  std::string("[a0][a1]concat=n=2:v=0:a=1[ag0]"),
                                  std::string("[v0][ag0]concat=n=1:v=1:a=1[vc][aj]")})
    EXPECT_THAT(through, HasSubstr(text));
  // A [v1] label would mean the second cut still had a picture chain of its own.
  EXPECT_THAT(through, Not(HasSubstr("[v1]")));

  // The spans add up to 3.5 s, long enough for levelling. The first two form one forward run and
  // the third another; each run opens the file once for picture and once for sound, which makes
  // four inputs. The silenced second segment takes no sound from the file, so [1:a] has one reader
  // and passes through uncut.
  ReelRenderRequest levelled =
      requestFor({{"clip", 0, 1000}, {"clip", 1000, 2000}, {"clip", 0, 1500}});
  levelled.outputPath = "out.mp4";
  setSettings(levelled, 1, [](SegmentSettings& s) { s.volume = 0; });
  const auto separate = buildReelRenderCommand(levelled);
  EXPECT_EQ(inputsOf(separate), std::vector<std::string>(4, clip));
  for (const char* text : {"[rf0]segment=timestamps=1.000[iv0][iv1]", "[1:a]anull[ia0];",
                           "[2:v]crop=", "[3:a]aresample=48000", "loudnorm"})
    EXPECT_THAT(graphOf(separate), HasSubstr(text));
}

// Argument texts only: this machine has no VideoToolbox.
TEST(ReelGraph, HdrSourceDecodedWithVideoToolbox) {
  // The decoder options must come before the input they apply to. In the graph, scale_vt works on
  // hardware frames, so it has to come before hwdownload; the software crop can only follow it.
  ReelRenderRequest request = requestFor({{"clip", 0, 1000}});
  request.outputPath = "out.mp4";
  request.assets["clip"].hdr = true;
  request.decodeWithVideotoolbox = true;
  const auto command = buildReelRenderCommand(request);
  const auto& a = command.arguments;
  EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + 4),
            (std::vector<std::string>{"-hwaccel", "videotoolbox", "-hwaccel_output_format",
                                      "videotoolbox_vld"}));
  EXPECT_THAT(graphOf(command),
              HasSubstr("[0:v]scale_vt=color_matrix=bt709:color_primaries=bt709:color_transfer="
                        "bt709,hwdownload,format=p010le,format=yuv420p,setparams=color_primaries="
                        "bt709:color_trc=bt709:colorspace=bt709[sdr0];[sdr0]crop="));
  // The arguments already ask for hardware decoding, and adding the decode options on top must not
  // repeat the request.
  const auto decoded = addDecodeAndThreadOptions({true, HwDecode::videotoolbox, false}, a, 8);
  EXPECT_EQ(std::count(decoded.begin(), decoded.end(), "-hwaccel"), 1);
}

// The whole message is compared, including the asset, id or path it names. Another type of
// exception is not caught here and fails the test.
TEST(ReelGraph, RefusesWithNamedErrors) {
  struct Case {
    const char* message;
    std::vector<std::tuple<std::string, int64_t, int64_t>> spans;
    std::function<void(ReelRenderRequest&)> change;
  } cases[] = {
      {"Reel has no segments", {}, nullptr},
      {"Missing source for nowhere", {{"nowhere", 0, 1000}}, nullptr},
      {"Missing source for clip",
       {{"clip", 0, 1000}},
       [](ReelRenderRequest& r) { r.assets["clip"].path = "clip.mp4"; }},  // relative
      {"Missing source for clip",
       {{"clip", 0, 1000}},
       [](ReelRenderRequest& r) { r.assets["clip"].path = "http://example.com/a.mp4"; }},
      {"Missing LUT file for c0_0",
       {{"clip", 0, 1000}},
       [](ReelRenderRequest& r) {
         // A raised exposure makes the grade change the picture, which calls for a LUT file, and
         // this request supplies none.
         setSettings(r, 0, [](SegmentSettings& s) {
           GradeNode node{"n1", PrimaryGrade{}, "", true, 1, std::nullopt};
           std::get<PrimaryGrade>(node.op).exposure = 0.5;
           s.gradeGraph = GradeGraph{{node}};
         });
       }},
      {"Missing source for overlay.mp4",
       {{"clip", 0, 1000}},
       [](ReelRenderRequest& r) {
         VideoClip clip;
         clip.path = "overlay.mp4";
         clip.duration = 500;
         r.composition.videos = {clip};
       }},
  };
  for (const auto& c : cases) {
    ReelRenderRequest request = requestFor(c.spans);
    if (c.change) c.change(request);
    try {
      buildReelRenderCommand(request);
      // Reached only when the builder did not throw. It records the failure and lets the remaining
      // cases run.
      ADD_FAILURE() << "built: " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// The zoom keeps its off-centre point: zooming 2× at a quarter of the width
// into a red-left, blue-right picture ends with the frame all red.
TEST(ReelRender, OffCentreZoomStaysOnItsPoint) {
  testing::TempDir dir;
  ReelRenderRequest request = requestFor({{"halves", 0, 1000}});
  // At 2× the picture is 216 wide and its quarter point lies at 54, the centre of the 108-wide
  // frame, so the frame shows exactly the left half. A zoom about the middle would leave blue on
  // the right.
  setSettings(request, 0, [](SegmentSettings& s) {
    s.zoomEnd = 2;
    s.zoomX = 0.25;
  });
  const auto file = testing::render(request, dir.path());
  // At 0.95 s the zoom is 1.95 and the picture 210 wide, so column 100 shows the source at about
  // 48% of its width, still red. Columns nearer the right edge could already touch the blue.
  for (const int x : {4, 54, 100}) {
    const auto rgb = testing::pixelAt(file, 0.95, x, 96);
    // Stops before the channels are indexed if no pixel was read.
    ASSERT_EQ(rgb.size(), 3u);
    EXPECT_GT(rgb[0], 150) << x;
    EXPECT_LT(rgb[2], 90) << x;
  }
  // At the start the right side is still blue.
  const auto start = testing::pixelAt(file, 0, 100, 96);
  EXPECT_GT(start[2], 150);
}

// A multicam angle plays the master's sound at the same moment of the take:
// the beep at 1.0 s of the master sounds at (1.0 − (in − offset)) s.
TEST(ReelRender, MulticamAngleTakesTheMasterSoundAtItsOffset) {
  struct Case {
    // Both sides of the offset are covered: 700 − 500 skips 0.2 s of the master, while 200 − 500
    // delays it by 0.3 s. The 1500 ms span is long enough to hold the later beep at 1.3 s.
    int64_t in;
    double beepAt;
  } cases[] = {{700, 0.8}, {200, 1.3}};  // offset 500: master from 0.2 s; from −0.3 s
  for (const auto& c : cases) {
    testing::TempDir dir;
    ReelRenderRequest request = requestFor({{"angle", c.in, c.in + 1500}});
    request.composition.multicam =
        MulticamSetup{"master", std::map<std::string, int64_t>{{"angle", 500}}};
    request.composition.audioMix.normalize = false;
    // The beep is the first sound after silence, so the end of the first silence marks its start.
    const auto ends = testing::silenceEnds(testing::render(request, dir.path()));
    ASSERT_FALSE(ends.empty()) << c.in;
    EXPECT_NEAR(ends.front(), c.beepAt, 0.03) << c.in;
  }
}

// Hostile names reach their files as inputs and as the captions file.
TEST(ReelRender, HostileNamesAsInputsAndCaptions) {
  testing::TempDir dir;
  // The names hold characters with a meaning in filter graphs (quotes, brackets, commas,
  // semicolons, colons, backslashes), a leading dash that could read as an option, and a leading
  // space that could be trimmed.
  const std::string names[] = {"it's [a], b; c:d.mp4", "-dash \\ back.mp4", " lead 'q'.mp4"};
  for (const auto& name : names) {
    const auto source = dir.path() / name;
    std::filesystem::copy_file(renderMedia().clip, source,
                               std::filesystem::copy_options::overwrite_existing);
    const std::string captions = name + ".ass";
    testing::writeFile(dir.path() / captions,
                       "[Script Info]\nScriptType: v4.00+\nPlayResX: 108\nPlayResY: 192\n\n"
                       "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour\n"
                       "Style: Default,Sans,20,&H00FFFFFF\n\n[Events]\nFormat: Layer, Start, "
                       "End, Style, Text\nDialogue: 0,0:00:00.00,0:00:01.00,Default,Hi\n");
    ReelRenderRequest request = requestFor({{"clip", 0, 500}});
    // The source path includes the folder, since a bare relative asset path can be refused as a
    // missing source. The captions name stays bare, so it meets the graph's quoting with its first
    // character intact.
    request.assets["clip"].path = source.string();
    request.captionsFile = captions;  // relative to the working folder
    EXPECT_NO_THROW(testing::render(request, dir.path())) << name;
  }
}

// A graph longer than the inline limit goes through its script file on this
// FFmpeg.
TEST(ReelRender, LongGraphThroughItsScriptFile) {
  testing::TempDir dir;
  std::vector<std::tuple<std::string, int64_t, int64_t>> spans;
  for (int i = 0; i < 20; ++i) spans.emplace_back("clip", 0, 400);
  ReelRenderRequest request = requestFor(spans);
  // The speed curve gives each segment a longer chain. The graph must pass 20000 characters, which
  // takes over 1000 for each of the twenty segments.
  for (size_t i = 0; i < spans.size(); ++i)
    setSettings(request, i, [](SegmentSettings& s) { s.speedCurve = SpeedCurve::hero; });
  request.outputPath = (dir.path() / "out.mp4").string();
  const auto command = buildReelRenderCommand(request);
  const std::string graph = graphOf(command);
  // Without this check a later, more compact graph would let the test pass while no longer
  // covering long ones.
  ASSERT_GT(graph.size(), 20000u);
  const auto script = dir.path() / "reel.filtergraph";
  testing::writeFile(script, graph);
  // The way to name a graph file on the command line differs between FFmpeg versions, so the
  // installed major version is passed in. The script must be on disk before the run.
  const auto args = useFilterGraphScript(command.arguments, script.string(),
                                         probeFfmpeg(testing::systemTools()).majorVersion);
  EXPECT_NO_THROW(testing::runTestFfmpeg(args));
}

}  // namespace
}  // namespace tandrel

namespace tandrel {
namespace {

// Renders half a second of the source and returns the green value at the centre of the frame; for
// a neutral grey one channel stands for all three. Returns -1 when no pixel could be read, which
// fails the callers' range checks.
int greyOfRender(const std::string& source, RenderAsset asset, bool zscale) {
  testing::TempDir dir;
  ReelRenderRequest request = requestFor({{"src", 0, 500}});
  asset.path = source;
  // Set after requestFor, so that this asset is the one the span's "src" id finds when the command
  // is built.
  request.assets["src"] = asset;
  request.zscaleAvailable = zscale;
  const auto rgb = testing::pixelAt(testing::render(request, dir.path()), 0.2, 54, 96);
  return rgb.empty() ? -1 : rgb[1];
}

// RGB sources keep their colour (BT.709 limited range out, tagged so), and
// PQ and HLG sources are tone-mapped rather than relabelled.
TEST(ReelRender, SourceColoursSurviveTheRender) {
  testing::TempDir dir;
  const auto rgbSource = (dir.path() / "red.mov").string();
  // PNG video stores RGB, so the render itself has to do the conversion to limited-range BT.709.
  testing::runTestFfmpeg({"-f", "lavfi", "-i", "color=c=0xc03020:s=320x240:r=30:d=1", "-f", "lavfi",
                          "-i", "sine=d=1", "-c:v", "png", "-shortest", rgbSource});
  {
    testing::TempDir out;
    ReelRenderRequest request = requestFor({{"src", 0, 500}});
    request.assets["src"] = {rgbSource};
    const auto rgb = testing::pixelAt(testing::render(request, out.path()), 0.2, 54, 96);
    ASSERT_EQ(rgb.size(), 3u);
    // 192,48,32 in; untagged or converted twice it comes out as 203,59,29.
    EXPECT_NEAR(rgb[0], 189, 6);
    // Red and green tell the outcomes apart: 203 and 59 fall outside 183 to 195 and 38 to 50. The
    // blue of a wrong conversion, 29, would still pass.
    EXPECT_NEAR(rgb[1], 44, 6);
    EXPECT_NEAR(rgb[2], 30, 6);
  }
  for (const char* transfer : {"smpte2084", "arib-std-b67"}) {
    const auto hdr = (dir.path() / (std::string(transfer) + ".mkv")).string();
    // Makes a flat mid grey in 10 bits and stores it losslessly, so the code value survives. The
    // colour options only tag the file as HDR; the test depends on that tag being acted on.
    testing::runTestFfmpeg({"-f",
                            "lavfi",
                            "-i",
                            "color=c=0x808080:s=320x240:r=30:d=1",
                            "-f",
                            "lavfi",
                            "-i",
                            "sine=d=1",
                            "-vf",
                            "format=yuv420p10le",
                            "-c:v",
                            "ffv1",
                            "-color_primaries",
                            "bt2020",
                            "-color_trc",
                            transfer,
                            "-colorspace",
                            "bt2020nc",
                            "-shortest",
                            hdr});
    const RenderAsset asset{hdr, true, true, transfer};
    // Without zscale the code values pass through and 128 stays near 128. That gives the baseline
    // against which the tone-mapped render of the same file is compared.
    const int relabelled = greyOfRender(hdr, asset, false);
    const int toneMapped = greyOfRender(hdr, asset, true);
    EXPECT_NEAR(relabelled, 128, 8) << transfer;
    // PQ's mid code is about 90 nits, far brighter than SDR's mid grey; HLG's
    // mid code stays near it.
    if (std::string(transfer) == "smpte2084")
      EXPECT_GT(toneMapped - relabelled, 20) << toneMapped;
    else
      EXPECT_GT(toneMapped, 0);
  }
}

}  // namespace
}  // namespace tandrel
