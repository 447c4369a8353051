/*
 * Holds the table of built-in overlay templates and expands it into full compositions.
 * builtInOverlayTemplates fills one row per template with localized names, and builtInTemplate
 * turns each row into caption settings, an audio mix, text layers with their tracks, and a pattern
 * of segment settings. Texts in braces such as {judul} are slots; templateSlotLabel and
 * defaultSlotValue give the label and the initial value for a slot's bare name. Layers, tracks and
 * anchors are tied together by plain string ids, which have to agree.
 */
#include "timeline/built_in_templates.h"

#include <cctype>

#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

// Takes the whole preset and replaces only its size, so a later change to the preset reaches the
// template texts too.
CaptionStyle letteringOfSize(CaptionPreset preset, double size) {
  CaptionStyle style = captionPresetStyle(preset);
  style.size = size;
  return style;
}

struct TemplateTextSpec {
  const char* id;
  const char* text;
  int64_t start;
  int64_t end;
  CaptionStyle style;
  double y;
  TextAnimation animation;
  TextLoop loop;
};

// Rows fill this by position, so the field order is part of the table: swapping zoomStart and
// zoomEnd here would still compile and reverse every zoom.
struct TemplatePatternSpec {
  double zoomStart;
  double zoomEnd;
  TransitionType transition;
  int64_t transitionMs;
  FilterPreset filter;
  std::vector<ClipEffect> effects;
};

// One template as plain data, also filled by position. The anchors are keyed by layer id, not by
// track id, and ref is copied unchanged into the template.
struct TemplateLookRow {
  const char* id;
  std::string name;
  std::string desc;
  CaptionPreset captionLettering;
  CaptionHighlight highlight;
  int wordsPerLine;
  double captionY;
  TextAnimation lineAnimation;
  std::vector<TemplateTextSpec> texts;
  bool crossfade;
  double speechEnhance;
  std::vector<TemplatePatternSpec> pattern;
  std::map<std::string, TemplateAnchor> anchors;
  int64_t ref;
};

Track templateTrack(std::string id, TrackKind kind, std::string name) {
  Track track;
  track.id = std::move(id);
  track.kind = kind;
  track.name = std::move(name);
  return track;
}

// Expands one row. Values that the row has no field for, such as the centred x of 0.5, are the
// same in all templates and are set here.
OverlayTemplate builtInTemplate(const TemplateLookRow& row, const AppLocalizations& texts) {
  OverlayTemplate result;
  result.id = row.id;
  result.name = row.name;
  result.desc = row.desc;
  result.builtIn = true;
  result.ref = row.ref;
  result.anchors = row.anchors;

  ReelComposition& look = result.look;
  look.backgroundColor = 0xFF000000;
  look.captions.enabled = true;
  look.captions.synced = false;
  look.captions.edited = false;
  look.captions.style = captionPresetStyle(row.captionLettering);
  look.captions.highlight = row.highlight;
  look.captions.wordsPerLine = row.wordsPerLine;
  look.captions.x = 0.5;
  look.captions.y = row.captionY;
  look.captions.lineAnimation = row.lineAnimation;

  look.audioMix.mainVolume = 1;
  look.audioMix.muteMain = false;
  look.audioMix.ducking = false;
  look.audioMix.duckDepth = -9;
  look.audioMix.normalize = true;
  look.audioMix.denoise = false;
  // The row's crossfade flag ends up as cutFades, the short fades at cuts of the main sound; it
  // does not choose a transition.
  look.audioMix.cutFades = row.crossfade;
  look.audioMix.speechEnhance = row.speechEnhance;

  // All texts of a template share this one track. Its id has to equal the trackId given to each
  // layer below, or the layers would point to a track that is not in the list.
  std::vector<Track> tracks{
      templateTrack("tpl-text", TrackKind::text, texts.templateTextTrackName())};
  std::vector<TextOverlay> layers;
  for (const TemplateTextSpec& entry : row.texts) {
    TextOverlay text;
    text.id = entry.id;
    text.text = entry.text;
    text.trackId = "tpl-text";
    text.start = entry.start;
    text.end = entry.end;
    text.style = entry.style;
    text.x = 0.5;
    text.y = entry.y;
    text.rotation = 0;
    text.animation = entry.animation;
    text.loop = entry.loop;
    layers.push_back(std::move(text));
  }
  look.texts = std::move(layers);

  // Only this template has an image layer. The comparison goes through string_view because row.id
  // is a char pointer, and == on two pointers would compare addresses. Renaming the row's id
  // without this line would drop the logo and leave its anchor without a layer.
  if (std::string_view(row.id) == "podcast") {
    tracks.push_back(templateTrack("tpl-logo", TrackKind::sticker, "Logo"));
    ImageOverlay logo;
    logo.id = "tpl-logo";
    logo.path = "{logo}";
    logo.start = 0;
    logo.end = 1;
    logo.x = 0.86;
    logo.y = 0.07;
    logo.width = 0.16;
    logo.opacity = 0.9;
    logo.kenBurns = false;
    logo.trackId = "tpl-logo";
    look.images = std::vector<ImageOverlay>{std::move(logo)};
  }
  look.tracks = std::move(tracks);

  // One SegmentSettings per entry, in row order; fields that are not assigned here keep their
  // defaults.
  for (const TemplatePatternSpec& entry : row.pattern) {
    SegmentSettings settings;
    settings.zoomStart = entry.zoomStart;
    settings.zoomEnd = entry.zoomEnd;
    settings.transition = entry.transition;
    settings.transitionMs = entry.transitionMs;
    settings.filter = entry.filter;
    settings.effects = entry.effects;
    result.pattern.push_back(std::move(settings));
  }
  return result;
}

}  // namespace

std::vector<OverlayTemplate> builtInOverlayTemplates(const AppLocalizations& texts) {
  using A = TextAnimation;
  using P = CaptionPreset;
  using T = TransitionType;
  // Built anew on each call because names and descriptions come from the given localization. The
  // order here is the order of the result. A layer anchored whole has the token span 0 to 1, while
  // rows with an end anchor set ref to 10000, the time at which that layer ends: in energik the
  // call to action runs from 7500 to 10000. An anchor key that matches no layer id still compiles,
  // so check both when renaming.
  const TemplateLookRow looks[] = {
      {"podcast",
       texts.templatePodcastName(),
       texts.templatePodcastDescription(),
       P::kervosh,
       CaptionHighlight::activeWord,
       4,
       0.72,
       A::none,
       {{"tpl-judul", "{judul}", 0, 3500, letteringOfSize(P::yellowBox, 54), 0.14, A::pop,
         TextLoop::none}},
       true,
       0.5,
       {{1.0, 1.0, T::fade, 300, FilterPreset::none, {}}},
       {{"tpl-logo", TemplateAnchor::whole}},
       0},
      {"energik",
       texts.templateEnergeticName(),
       texts.templateEnergeticDescription(),
       P::impact,
       CaptionHighlight::popWord,
       3,
       0.72,
       A::pop,
       {{"tpl-judul", "{judul}", 0, 3000, letteringOfSize(P::impact, 64), 0.16, A::wordPop,
         TextLoop::none},
        {"tpl-ajakan", "{ajakan}", 7500, 10000, letteringOfSize(P::yellowBox, 56), 0.45, A::pop,
         TextLoop::pulse}},
       true,
       0,
       {{1.0, 1.12, T::zoomIn, 250, FilterPreset::vivid, {}},
        {1.12, 1.0, T::slideLeft, 250, FilterPreset::vivid, {}}},
       {{"tpl-ajakan", TemplateAnchor::end}},
       10000},
      {"edukasi",
       texts.templateEducationName(),
       texts.templateEducationDescription(),
       P::yellowBox,
       CaptionHighlight::none,
       4,
       0.72,
       A::fade,
       {{"tpl-judul", "{judul}", 0, 1, letteringOfSize(P::boxed, 48), 0.10, A::fade,
         TextLoop::none},
        {"tpl-ajakan", "{ajakan}", 8000, 10000, letteringOfSize(P::clean, 52), 0.45, A::slideUp,
         TextLoop::none}},
       true,
       0.3,
       {{1.0, 1.0, T::wipeLeft, 350, FilterPreset::none, {}}},
       {{"tpl-judul", TemplateAnchor::whole}, {"tpl-ajakan", TemplateAnchor::end}},
       10000},
      {"sinematik",
       texts.templateCinematicName(),
       texts.templateCinematicDescription(),
       P::minimal,
       CaptionHighlight::none,
       4,
       0.80,
       A::fade,
       {{"tpl-judul", "{judul}", 0, 3000, letteringOfSize(P::clean, 60), 0.50, A::fade,
         TextLoop::none}},
       false,
       0,
       {{1.0,
         1.06,
         T::fadeBlack,
         600,
         FilterPreset::cinematic,
         {ClipEffect{EffectType::vignette, 0.6}}}},
       {},
       0},
      {"minimal",
       texts.templateMinimalName(),
       texts.templateMinimalDescription(),
       P::clean,
       CaptionHighlight::none,
       4,
       0.72,
       A::none,
       {{"tpl-nama", "{nama}", 0, 1, letteringOfSize(P::clean, 34), 0.93, A::fade, TextLoop::none}},
       true,
       0,
       {{1.0, 1.0, T::cut, 400, FilterPreset::none, {}}},
       {{"tpl-nama", TemplateAnchor::whole}},
       0},
  };
  std::vector<OverlayTemplate> result;
  for (const TemplateLookRow& look : looks) result.push_back(builtInTemplate(look, texts));
  return result;
}

std::string templateSlotLabel(const AppLocalizations& texts, const std::string& name) {
  // Expects the name without braces; judul and title are two names for the same slot.
  if (name == "judul" || name == "title") return texts.title();
  if (name == "ajakan") return texts.templateSlotCta();
  if (name == "nama") return texts.templateSlotName();
  if (name == "logo") return texts.templateSlotLogo();
  if (name == "foto") return texts.templateSlotPhoto();
  std::string label = name;
  // An unknown slot shows its own name with the first byte in upper case, so harga becomes Harga.
  // The cast is needed because toupper is undefined for negative char values, and the check keeps
  // an empty name from being indexed.
  if (!label.empty()) label[0] = char(std::toupper(static_cast<unsigned char>(label[0])));
  return label;
}

std::string defaultSlotValue(const AppLocalizations& texts, const std::string& name,
                             const std::string& defaultTitle) {
  if (name == "judul" || name == "title") return defaultTitle;
  if (name == "ajakan") return texts.templateCtaDefaultText();
  // Other slots, among them nama, logo and foto, start out empty.
  return {};
}

}  // namespace tandrel
