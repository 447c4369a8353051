/*
 * Builds one fixed composition filled with sample values. Helpers make the nested records from the
 * inside out: richKeyframes() and richReframe() feed richSettings(), and richComposition() puts
 * the parts together. Ids tie the parts to one another, so renaming one means renaming its
 * partners: track ids match the tracks list, link-a joins segment settings, video and audio, and
 * the group names the text and the image. Many records are initialised by position, so their
 * values depend on the member order of the types.
 */
#include "rich_composition.h"

namespace tandrel::testing {

namespace {

// Three easings are covered: a preset, a custom one with a value above 1, and the default from
// empty braces. Segment settings, video, text and image share this list, so an edit here changes
// all of them.
KeyframeList richKeyframes() {
  return std::vector<Keyframe>{{0, 0.4, 0.6, 0.8, 0.9, 10, Easing::forPreset(EasePreset::easeIn)},
                               {500, 0.5, 0.5, 0.7, 1, 0, Easing::custom(0.2, 0.3, 0.7, 1.2)},
                               {1200, 0.6, 0.4, 0.6, 0.5, -5, {}}};
}

ReframeSettings richReframe() {
  ReframeSettings reframe;
  reframe.mode = ReframeMode::autoFaceMulti;
  // 0.6123 has four decimals, so a writer that rounds to three would give back 0.612 and show up
  // in a comparison.
  reframe.keyframes = std::vector<CropKeyframe>{{0, 0.25}, {900, 0.6123}};
  reframe.y = 0.4;
  // One panel has a keyframe and the other none, so a filled and an empty list occur side by side.
  SplitPanel top{0.45, 0.3, std::vector<CropKeyframe>{{100, 0.2}}};
  SplitPanel bottom{0.55, 0.7, {}};
  reframe.split =
      SplitScreenLayout{std::vector<std::pair<int64_t, int64_t>>{{0, 800}}, top, bottom};
  reframe.aspect = 0.5625;
  return reframe;
}

SegmentSettings richSettings() {
  SegmentSettings s;
  s.keyframes = richKeyframes();
  s.volume = 0.8;
  s.linkId = "link-a";
  s.voiceEffect = {VoicePreset::deep, 0.7};
  s.beauty = {40, 10, 100};
  s.stabilization = StabilizationData{0.7, 1.1, std::vector<StabilizationPoint>{{0, 1.5, -2.5}}};
  s.reframe = richReframe();
  // Empty braces inside the node leave those members at their defaults and hold the place for the
  // values after them.
  s.gradeGraph = GradeGraph{std::vector<GradeNode>{
      {"node-1", PrimaryGrade{{}, {}, {}, 0.3, 1.1, 0.435, 1.2, 0.1, 0}, "Base", false, 0.8, {}}}};
  s.canvasBackground = CanvasBackground{CanvasFill::image, 30, "bg.png"};
  s.speedCurve = SpeedCurve::hero;
  s.holdMs = 500;
  s.reversed = true;
  s.reversedPath = "reversed.mp4";
  s.denoise = 0.3;
  s.sharpen = 1.2;
  s.levels = std::vector<double>{0.1, 0.9, 0, 1, 0.05, 0.95};
  s.shadows = -0.2;
  s.highlights = 0.3;
  s.scale = 1.2;
  s.scaleY = 0.9;
  s.offsetX = 0.1;
  s.offsetY = -0.1;
  s.rotation = 15;
  s.opacity = 0.7;
  s.speed = 1.5;
  s.zoomStart = 1.1;
  s.zoomEnd = 1.4;
  s.zoomX = 0.3;
  s.zoomY = 0.6;
  s.zoomRampMs = 800;
  s.transition = TransitionType::circleOpen;
  s.transitionMs = 600;
  s.brightness = 0.1;
  s.contrast = 1.2;
  s.saturation = 0.8;
  s.filter = FilterPreset::tealOrange;
  s.temperature = -0.4;
  s.effects = std::vector<ClipEffect>{{EffectType::vhs, 0.6}, {EffectType::blur, 1}};
  return s;
}

VideoClip richVideo() {
  VideoClip v;
  v.reframe = ReframeSettings{ReframeMode::fitBlur, {}, 0.5, {}, {}};
  v.voiceEffect = {VoicePreset::robot, 0.5};
  v.linkId = "link-a";
  v.mask = PowerWindow{MaskShape::ellipse, 0.4, 0.6, 0.5, 0.3, 20, 0.1, true};
  v.id = "video-a";
  v.trackId = "video-1";
  v.path = "/media/b-roll.mp4";
  v.backgroundMatte = BackgroundMatte{"/cache/matte.mp4", 1000, 4000};
  // 0xFF0000FF is 4,278,190,335, more than a signed 32-bit integer can hold, so the colour has to
  // travel in a wider or unsigned type.
  v.chromaKey = ChromaKey{0xFF0000FF, 0.2, 0.1, false};
  v.speed = 2;
  v.filter = FilterPreset::vintage;
  v.animationIn = OverlayAnimation::fade;
  v.animationOut = OverlayAnimation::slide;
  v.disabled = true;
  v.scaleY = 1.3;
  v.blend = OverlayBlend::screen;
  v.clipEffects = std::vector<ClipEffect>{{EffectType::glitch, 0.5}};
  v.keyframes = richKeyframes();
  v.start = 1000;
  v.duration = 3000;
  v.sourceIn = 250;
  v.x = 0.3;
  v.y = 0.7;
  v.width = 0.6;
  v.rotation = 5;
  v.opacity = 0.9;
  v.volume = 0.5;
  v.keepAudio = false;
  v.assetId = "asset-b";
  return v;
}

}  // namespace

ReelComposition richComposition() {
  ReelComposition c;
  c.mainTrack.name = "Main";
  c.mainTrack.locked = true;
  c.mainTrack.gain = 1.5;
  c.mainTrack.pan = -0.5;
  c.gaps = std::map<std::string, int64_t>{{"seg-2", 750}};
  const ReelSegment folded{"seg-9", "asset-a", SegmentType::hook, 100, 2100, "Look", 0.4,
                           0.6,     true};
  // seg-9 lives only inside the compound clip of seg-3, and its settings sit in that clip's own
  // map, not in settingsBySegment below. This covers nesting: a clip holds segments that carry
  // full settings of their own.
  c.compoundClips = std::map<std::string, CompoundClip>{
      {"seg-3", CompoundClip{std::vector<ReelSegment>{folded},
                             std::map<std::string, SegmentSettings>{{"seg-9", richSettings()}}}}};
  c.groups = std::vector<SharedList<std::string>>{std::vector<std::string>{"text-a", "image-a"}};
  c.multicam = MulticamSetup{"asset-a", std::map<std::string, int64_t>{{"asset-c", -120}}};
  c.colorAdjustments.lift = {0.1, -0.05, 0.02};
  c.gradeGraph = GradeGraph{};
  // 2500 stands twice: the list keeps duplicates, and a conversion that went through a set would
  // return two markers instead of three.
  c.markers = std::vector<int64_t>{100, 2500, 2500};

  CaptionWord word{"hello", 0, 400, 1000, 1400, false};
  CaptionLine line;
  line.id = "line-1";
  line.start = 0;
  line.end = 900;
  line.words = std::vector<CaptionWord>{word};
  c.captions.enabled = true;
  c.captions.wordsPerLine = 3;
  c.captions.lines = SharedList<CaptionLine>(std::vector<CaptionLine>{line});
  c.captions.edited = true;

  TextOverlay text;
  text.disabled = true;
  text.keyframes = richKeyframes();
  text.id = "text-a";
  text.text = "Big news";
  text.trackId = "text-1";
  text.start = 200;
  text.end = 2200;
  text.style.size = 60;
  text.style.boxColor = 0xFFFFFFFF;
  text.x = 0.4;
  text.y = 0.3;
  text.rotation = -3;
  text.animation = TextAnimation::none;
  text.loop = TextLoop::wiggle;
  c.texts = std::vector<TextOverlay>{text};

  ImageOverlay image;
  // Present but default-built, while richVideo() gives its mask and key explicit values.
  image.mask = PowerWindow{};
  image.chromaKey = ChromaKey{};
  image.id = "image-a";
  image.path = "/stickers/star.png";
  image.disabled = true;
  image.scaleY = 0.8;
  image.blend = OverlayBlend::colorBurn;
  image.keyframes = richKeyframes();
  image.rotation = 12;
  image.animationIn = OverlayAnimation::pop;
  image.animationOut = OverlayAnimation::fade;
  image.trackId = "sticker-1";
  image.start = 1000;
  image.end = 4000;
  image.x = 0.2;
  image.y = 0.8;
  image.width = 0.25;
  image.opacity = 0.6;
  image.kenBurns = true;
  c.images = std::vector<ImageOverlay>{image};

  // Each trackId used in this function and in richVideo() has its entry here. The text and effect
  // tracks stop after the name and leave the rest at the defaults.
  c.tracks = std::vector<Track>{
      {"video-1", TrackKind::video, "Video 1", true, false, false, false, 1, 0},
      {"sticker-1", TrackKind::sticker, "Stickers", false, true, false, false, 1, 0},
      {"text-1", TrackKind::text, "Teks 1"},
      {"audio-music", TrackKind::audio, "Musik", false, false, true, true, 0.5, 0.25},
      {"effect-1", TrackKind::effect, "Efek 1"}};
  c.videos = std::vector<VideoClip>{richVideo()};
  c.effects =
      std::vector<EffectClip>{{"effect-a", "effect-1", EffectType::letterbox, 0, 1500, 0.4}};
  // seg-2 maps to default settings next to the filled seg-1: an entry without changes is still an
  // entry.
  c.settingsBySegment = std::map<std::string, SegmentSettings>{{"seg-1", richSettings()},
                                                               {"seg-2", SegmentSettings{}}};

  AudioClip audio;
  audio.voiceEffect = {VoicePreset::megaphone, 0.9};
  audio.linkId = "link-a";
  audio.volumeKeyframes = std::vector<VolumeKeyframe>{{0, 0.5}, {1500, 1}};
  audio.disabled = true;
  // Read as start and end, the two pieces are 4000 each; together they give the 8000 set as
  // duration below.
  audio.remixPieces = std::vector<std::pair<int64_t, int64_t>>{{0, 4000}, {8000, 12000}};
  audio.id = "audio-a";
  audio.path = "/music/theme.mp3";
  audio.role = AudioRole::music;
  audio.trackId = "audio-music";
  audio.start = 300;
  audio.duration = 8000;
  audio.sourceOffset = 2000;
  audio.volume = 0.7;
  audio.fadeIn = 500;
  audio.fadeOut = 1200;
  audio.label = "Theme";
  c.audioClips = std::vector<AudioClip>{audio};

  c.audioMix = {true, 0.7, 0.8, true, true, -12, false, true};
  c.lutPath = "/luts/film.cube";
  // All 32 bits are set: 4,294,967,295, which a signed 32-bit type would turn into -1.
  c.backgroundColor = 0xFFFFFFFF;
  c.canvasBackground = CanvasBackground{CanvasFill::blur, 70, {}};
  return c;
}

}  // namespace tandrel::testing
