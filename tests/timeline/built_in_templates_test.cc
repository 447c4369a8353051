/*
 * Pins every built-in template to a table written out by hand, so that a changed value in the
 * product shows up as a failed comparison. Each table row is expanded into a full composition,
 * with whatever the row does not mention left at its default or set to one value shared by all
 * looks. The template's look is compared with that composition, first part by part and then as a
 * whole, followed by its pattern of segment settings. Names and descriptions come from the same
 * localization object that the templates are built with, so their wording is not pinned.
 */
#include "timeline/built_in_templates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

// The six letterings, written out.
CaptionStyle lettering(int n, std::optional<double> size = std::nullopt) {
  // n runs from 1 to 6 and picks row n - 1 without a range check. A size passed by the caller
  // replaces the row's size and nothing else: lettering(2, 54) is the second row with 54 in place
  // of 66.
  struct Row {
    const char* font;
    double size;
    bool bold;
    int64_t color, highlight, outline;
    double outlineWidth;
    int64_t shadow;
    double shadowDistance;
    std::optional<int64_t> box;
    bool upper;
  };
  const Row rows[] = {
      {"Arial Black", 80, true, 0xFFFFFFFF, 0xFFFFD60A, 0xFF000000, 8, 0x80000000, 2, {}, true},
      {"Arial", 66, true, 0xFF111111, 0xFFD7263D, 0xFF000000, 12, 0x80000000, 0, 0xFFFFD60A, false},
      {"Impact", 90, false, 0xFFFFFFFF, 0xFFFF3B30, 0xFF000000, 6, 0x80000000, 2, {}, true},
      {"Arial", 64, true, 0xFFFFFFFF, 0xFFFF4D6D, 0xFF000000, 12, 0x80000000, 0, 0xCC000000, false},
      {"Arial", 72, true, 0xFFFFFFFF, 0xFFFFD60A, 0xFF000000, 6, 0x80000000, 2, {}, false},
      {"Arial", 52, false, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 3, 0x80000000, 1, {}, false},
  };
  const Row& r = rows[n - 1];
  // The style is filled by position, so the values must stay in the order of its fields. The
  // literal false after the bold flag holds for all six letterings and therefore has no column in
  // the table.
  return CaptionStyle{r.font,   size.value_or(r.size), r.bold,    false,
                      r.color,  r.highlight,           r.outline, r.outlineWidth,
                      r.shadow, r.shadowDistance,      r.box,     r.upper};
}

// In the table a text anchored as whole has the span 0 .. 1, and a text anchored to the end has a
// span that closes at the template's ref, such as 7500 .. 10000 with ref 10000.
struct ExpectedText {
  std::string id, text;
  int64_t start, end;
  CaptionStyle style;
  double y;
  TextAnimation animation;
  TextLoop loop;
};

// Holds just what differs between the looks. crossfade is expected as the mix's cutFades and sp as
// its speechEnhance; the other mix settings are the same for all looks and are written once in the
// loop.
struct ExpectedLook {
  std::string id, name, desc;
  CaptionStyle captionStyle;
  CaptionHighlight highlight;
  int wordsPerLine;
  double captionY;
  TextAnimation lineAnimation;
  std::vector<ExpectedText> texts;
  bool crossfade;
  double sp;
  // Zoom start, zoom end, transition, transition length, filter, effects. The tuple is unpacked by
  // position further down, so swapping the two zoom values here would still compile and quietly
  // change what is expected.
  std::vector<
      std::tuple<double, double, TransitionType, int64_t, FilterPreset, std::vector<ClipEffect>>>
      pattern;
  std::map<std::string, TemplateAnchor> anchors;
  int64_t ref;
};

TEST(BuiltInTemplates, MatchTheirTablesFieldByField) {
  const AppLocalizations texts = AppLocalizations::forLocale("en");
  using A = TextAnimation;
  using H = CaptionHighlight;
  using T = TransitionType;
  using L = TextLoop;
  using F = FilterPreset;
  // Rows are matched to the templates by index, so they must stand in the order in which the
  // templates are returned.
  const std::vector<ExpectedLook> expected = {
      {"podcast",
       texts.templatePodcastName(),
       texts.templatePodcastDescription(),
       lettering(1),
       H::activeWord,
       4,
       0.72,
       A::none,
       {{"tpl-judul", "{judul}", 0, 3500, lettering(2, 54), 0.14, A::pop, L::none}},
       true,
       0.5,
       {{1.0, 1.0, T::fade, 300, F::none, {}}},
       {{"tpl-logo", TemplateAnchor::whole}},
       0},
      {"energik",
       texts.templateEnergeticName(),
       texts.templateEnergeticDescription(),
       lettering(3),
       H::popWord,
       3,
       0.72,
       A::pop,
       {{"tpl-judul", "{judul}", 0, 3000, lettering(3, 64), 0.16, A::wordPop, L::none},
        {"tpl-ajakan", "{ajakan}", 7500, 10000, lettering(2, 56), 0.45, A::pop, L::pulse}},
       true,
       0,
       {{1.0, 1.12, T::zoomIn, 250, F::vivid, {}}, {1.12, 1.0, T::slideLeft, 250, F::vivid, {}}},
       {{"tpl-ajakan", TemplateAnchor::end}},
       10000},
      {"edukasi",
       texts.templateEducationName(),
       texts.templateEducationDescription(),
       lettering(2),
       H::none,
       4,
       0.72,
       A::fade,
       {{"tpl-judul", "{judul}", 0, 1, lettering(4, 48), 0.10, A::fade, L::none},
        {"tpl-ajakan", "{ajakan}", 8000, 10000, lettering(5, 52), 0.45, A::slideUp, L::none}},
       true,
       0.3,
       {{1.0, 1.0, T::wipeLeft, 350, F::none, {}}},
       {{"tpl-judul", TemplateAnchor::whole}, {"tpl-ajakan", TemplateAnchor::end}},
       10000},
      {"sinematik",
       texts.templateCinematicName(),
       texts.templateCinematicDescription(),
       lettering(6),
       H::none,
       4,
       0.80,
       A::fade,
       {{"tpl-judul", "{judul}", 0, 3000, lettering(5, 60), 0.50, A::fade, L::none}},
       false,
       0,
       {{1.0, 1.06, T::fadeBlack, 600, F::cinematic, {ClipEffect{EffectType::vignette, 0.6}}}},
       {},
       0},
      {"minimal",
       texts.templateMinimalName(),
       texts.templateMinimalDescription(),
       lettering(5),
       H::none,
       4,
       0.72,
       A::none,
       {{"tpl-nama", "{nama}", 0, 1, lettering(5, 34), 0.93, A::fade, L::none}},
       true,
       0,
       {{1.0, 1.0, T::cut, 400, F::none, {}}},
       {{"tpl-nama", TemplateAnchor::whole}},
       0},
  };
  const auto templates = builtInOverlayTemplates(texts);
  // Ends the test on a wrong count, because the loops below index the templates by the size of
  // their own tables.
  ASSERT_EQ(templates.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ExpectedLook& e = expected[i];
    const OverlayTemplate& t = templates[i];
    SCOPED_TRACE(e.id);
    EXPECT_EQ(t.id, e.id);
    EXPECT_EQ(t.name, e.name);
    EXPECT_EQ(t.desc, e.desc);
    EXPECT_TRUE(t.builtIn);
    EXPECT_EQ(t.ref, e.ref);
    EXPECT_EQ(t.anchors, e.anchors);

    // Everything else of the look at its default.
    ReelComposition look;
    // These values are the same for every look; a template that departs from one of them needs a
    // new column in the table.
    look.backgroundColor = 0xFF000000;
    look.captions.enabled = true;
    look.captions.style = e.captionStyle;
    look.captions.highlight = e.highlight;
    look.captions.wordsPerLine = e.wordsPerLine;
    look.captions.x = 0.5;
    look.captions.y = e.captionY;
    look.captions.lineAnimation = e.lineAnimation;
    look.audioMix = AudioMixSettings{.cutFades = e.crossfade,
                                     .speechEnhance = e.sp,
                                     .mainVolume = 1,
                                     .muteMain = false,
                                     .ducking = false,
                                     .duckDepth = -9,
                                     .normalize = true,
                                     .denoise = false};
    std::vector<TextOverlay> layers;
    for (const ExpectedText& x : e.texts) {
      TextOverlay text;
      text.id = x.id;
      text.text = x.text;
      text.trackId = "tpl-text";
      text.start = x.start;
      text.end = x.end;
      text.style = x.style;
      text.x = 0.5;
      text.y = x.y;
      text.animation = x.animation;
      text.loop = x.loop;
      layers.push_back(text);
    }
    look.texts = layers;
    // Tracks are compared in order: the text track comes first, and the podcast look adds its logo
    // track after it. That look is also the one with an image; in the others the images stay at
    // their default.
    std::vector<Track> tracks{Track{"tpl-text", TrackKind::text, texts.templateTextTrackName()}};
    if (e.id == "podcast") {
      tracks.push_back(Track{"tpl-logo", TrackKind::sticker, "Logo"});
      ImageOverlay logo;
      logo.id = "tpl-logo";
      logo.path = "{logo}";
      logo.start = 0;
      logo.end = 1;
      logo.x = 0.86;
      logo.y = 0.07;
      logo.width = 0.16;
      logo.opacity = 0.9;
      logo.trackId = "tpl-logo";
      look.images = std::vector<ImageOverlay>{logo};
    }
    look.tracks = tracks;
    // The parts are compared before the whole so that a failure names the part that differs. The
    // comparison of the whole look then catches a field that a template sets and this test does
    // not know of.
    EXPECT_EQ(t.look.mainTrack, (Track{"__main__", TrackKind::video}));
    EXPECT_EQ(t.look.captions, look.captions);
    EXPECT_EQ(t.look.texts, look.texts);
    EXPECT_EQ(t.look.images, look.images);
    EXPECT_EQ(t.look.tracks, look.tracks);
    EXPECT_EQ(t.look.audioMix, look.audioMix);
    EXPECT_EQ(t.look, look);

    // The lengths must agree before both lists are read with the same index.
    ASSERT_EQ(t.pattern.size(), e.pattern.size());
    for (std::size_t j = 0; j < e.pattern.size(); ++j) {
      SegmentSettings s;
      std::vector<ClipEffect> effects;
      // The effects are unpacked into a plain vector because that is the type the tuple holds; the
      // settings receive them in a separate assignment.
      std::tie(s.zoomStart, s.zoomEnd, s.transition, s.transitionMs, s.filter, effects) =
          e.pattern[j];
      s.effects = effects;
      EXPECT_EQ(t.pattern[j], s) << j;
    }
  }
  // The slots the chooser offers for each.
  const std::vector<std::vector<TemplateSlot>> slots = {{{"judul", false}, {"logo", true}},
                                                        {{"judul", false}, {"ajakan", false}},
                                                        {{"judul", false}, {"ajakan", false}},
                                                        {{"judul", false}},
                                                        {{"nama", false}}};
  // Rows follow the order of the templates. The flag is true for the slot that an image path
  // fills, {logo}, and false for those that stand in a text, such as {judul}.
  for (std::size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(templates[i].slots(), slots[i]) << i;
}

}  // namespace
}  // namespace tandrel
