/*
 * Follows overlay templates through saving, storing and applying. createOverlayTemplate turns a
 * composition and its reel into a look with anchors, a reference length and a pattern of segment
 * settings; applyOverlayTemplate puts that look on another reel, moving layers by their anchors,
 * filling placeholders and replacing the layers of an earlier application. toJson and fromRow
 * carry a template to a database row and back, with older rows that hold a bare composition
 * accepted too. Most of the apply tests build templates directly from the helpers, with "tpl-" ids
 * already in place, and so do not depend on saving.
 */
#include "timeline/overlay_template.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/json_parse.h"
#include "core/json_read.h"
#include "l10n/app_localizations.h"
#include "timeline/built_in_templates.h"
#include "timeline/timeline_fixtures.h"

namespace tandrel {
namespace {

using testing::reelOf;
using testing::seg;

// The default track is one that templateWith declares, so a layer made without naming a track
// still points at a track its template has. imageLayer does the same with "tpl-logo".
TextOverlay textLayer(std::string id, std::string text, int64_t start, int64_t end,
                      std::string track = "tpl-text") {
  TextOverlay layer;
  layer.id = std::move(id);
  layer.text = std::move(text);
  layer.start = start;
  layer.end = end;
  layer.trackId = std::move(track);
  return layer;
}

ImageOverlay imageLayer(std::string id, std::string path, int64_t start, int64_t end,
                        std::string track = "tpl-logo") {
  ImageOverlay layer;
  layer.id = std::move(id);
  layer.path = std::move(path);
  layer.start = start;
  layer.end = end;
  layer.trackId = std::move(track);
  return layer;
}

Track trackOf(std::string id, TrackKind kind) {
  Track track;
  track.id = std::move(id);
  track.kind = kind;
  return track;
}

// A template with text layers on "tpl-text" and the given anchors.
OverlayTemplate templateWith(std::vector<TextOverlay> texts,
                             std::map<std::string, TemplateAnchor> anchors = {}, int64_t ref = 0,
                             std::vector<ImageOverlay> images = {}) {
  OverlayTemplate t;
  // The id and name are not part of the JSON but come from the row, so the round-trip test has to
  // pass this same "t1" and "T" to fromRow.
  t.id = "t1";
  t.name = "T";
  t.look.texts = std::move(texts);
  t.look.images = std::move(images);
  t.look.tracks = std::vector<Track>{trackOf("tpl-text", TrackKind::text),
                                     trackOf("tpl-logo", TrackKind::sticker)};
  t.anchors = std::move(anchors);
  t.ref = ref;
  return t;
}

// Returns null for a layer that was dropped. The pointer leads into c, so c has to be a named
// composition that outlives it.
const TextOverlay* textById(const ReelComposition& c, const std::string& id) {
  for (const TextOverlay& text : c.texts) {
    if (text.id == id) return &text;
  }
  return nullptr;
}

TEST(OverlayTemplates, PlaceholdersAreAsciiWordsInBraces) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
  };
  // A name is made of ASCII letters, digits and underscores. An accented letter, a space, an empty
  // pair or a missing brace makes the text ordinary, and in "{{a}}" the inner pair still matches.
  const Case cases[] = {
      {"{judul} - {sub}", {"judul", "sub"}},
      {"{júdul}", {}},
      {"{}", {}},
      {"{{a}}", {"a"}},
      {"{a b} {c_1}", {"c_1"}},
      {"{open", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const auto& match : templatePlaceholders(c.text)) names.push_back(match.name);
    EXPECT_EQ(names, c.names) << c.text;
  }
  // The whole string has to be the placeholder. Image paths depend on this: "{logo}" can be
  // replaced by a path, "{logo}.png" cannot.
  EXPECT_EQ(wholePlaceholder("{logo}"), "logo");
  EXPECT_EQ(wholePlaceholder("{logo}.png"), std::nullopt);
  EXPECT_EQ(wholePlaceholder("x{logo}"), std::nullopt);
}

TEST(OverlayTemplates, SavingAnchorsLayersByTheirTimes) {
  ReelComposition c;
  // On a 30,000 reel the first layer counts as whole though it stops 20 short, so a small gap at
  // the end is tolerated. The second touches just the start, the third just the end.
  c.texts = std::vector<TextOverlay>{textLayer("tpl-whole", "a", 0, 29'980, "t1"),
                                     textLayer("tpl-start", "b", 0, 3000, "t1"),
                                     textLayer("tpl-end", "c", 25'000, 30'000, "t1")};
  c.tracks = std::vector<Track>{trackOf("t1", TrackKind::text)};
  const OverlayTemplate t = createOverlayTemplate("id", "name", c, reelOf({seg("s", 0, 30'000)}));
  EXPECT_EQ(t.ref, 30'000);
  // Ids that already begin with "tpl-" are not prefixed again, while track "t1" becomes "tpl-t1"
  // and the layers are pointed at the new id.
  EXPECT_EQ(t.anchors, (std::map<std::string, TemplateAnchor>{{"tpl-whole", TemplateAnchor::whole},
                                                              {"tpl-start", TemplateAnchor::start},
                                                              {"tpl-end", TemplateAnchor::end}}));
  ASSERT_EQ(t.look.tracks.size(), 1u);
  EXPECT_EQ(t.look.tracks[0].id, "tpl-t1");
  EXPECT_EQ(t.look.texts[0].trackId, "tpl-t1");
}

TEST(OverlayTemplates, AReelWithoutPlaceholdersSavesItsImagesAndLook) {
  ReelComposition c;
  c.texts = std::vector<TextOverlay>{textLayer("plain", "Hello", 0, 1000, "t1")};
  c.images = std::vector<ImageOverlay>{imageLayer("img", "/a.png", 0, 1000, "s1")};
  c.tracks = std::vector<Track>{trackOf("t1", TrackKind::text), trackOf("s1", TrackKind::sticker)};
  c.captions.enabled = true;
  // Keywords, lines and the edited flag belong to this reel's speech, so they must not travel with
  // the caption look.
  c.captions.keywords = std::vector<std::string>{"kw"};
  c.captions.edited = true;
  c.captions.lines = std::vector<CaptionLine>{CaptionLine{}};
  c.backgroundColor = 0xFF112233;
  c.audioMix.ducking = true;
  // Settings are stored by segment id but saved by position: "b" is the second segment, so its
  // fade turns up in pattern[1], and "a", which has no settings, gives a default entry.
  c = testing::withSettings(c, "b", [](SegmentSettings& s) {
    s.transition = TransitionType::fade;
    s.volume = 0.2;
  });
  const Reel reel = reelOf({seg("a", 0, 2000), seg("b", 0, 2000)});
  const OverlayTemplate t = createOverlayTemplate("id", "name", c, reel);
  // "Hello" has no placeholder and its id has no "tpl-" prefix, so it stays with the reel.
  EXPECT_TRUE(t.look.texts.empty());
  ASSERT_EQ(t.look.images.size(), 1u);
  EXPECT_EQ(t.look.images[0].id, "tpl-img");
  EXPECT_EQ(t.look.images[0].trackId, "tpl-s1");
  // The text track is gone along with its one layer; only the sticker track is still used.
  ASSERT_EQ(t.look.tracks.size(), 1u);
  EXPECT_EQ(t.look.tracks[0].kind, TrackKind::sticker);
  EXPECT_TRUE(t.look.captions.enabled);
  EXPECT_FALSE(t.look.captions.edited);
  EXPECT_FALSE(t.look.captions.lines.has_value());
  EXPECT_TRUE(t.look.captions.keywords.empty());
  EXPECT_EQ(t.look.backgroundColor, 0xFF112233);
  EXPECT_TRUE(t.look.audioMix.ducking);
  ASSERT_EQ(t.pattern.size(), 2u);
  EXPECT_EQ(t.pattern[0], SegmentSettings{});
  EXPECT_EQ(t.pattern[1].transition, TransitionType::fade);
  EXPECT_EQ(t.pattern[1].volume, 1);  // only the clip look travels
}

TEST(OverlayTemplates, EndAnchoredLayersKeepTheirDistanceToTheEnd) {
  // The layer starts 2500 before the end of a 10,000 reference. On a 20,000 reel it shifts by
  // +10,000 to 17,500, on a 5000 reel by -5000 to 2500.
  const OverlayTemplate t = templateWith({textLayer("tpl-cta", "Go", 7500, 10'000)},
                                         {{"tpl-cta", TemplateAnchor::end}}, 10'000);
  for (const auto& [length, start, end] :
       {std::tuple{20'000, 17'500, 20'000}, std::tuple{5000, 2500, 5000}}) {
    const ReelComposition out = applyOverlayTemplate(t, {}, reelOf({seg("s", 0, length)}), {});
    const TextOverlay* text = textById(out, "tpl-cta");
    ASSERT_NE(text, nullptr) << length;
    EXPECT_EQ(text->start, start);
    EXPECT_EQ(text->end, end);
  }
}

TEST(OverlayTemplates, SpansAreCutToTheReelAndShortOnesDropped) {
  // On a 10,000 reel, A is cut from 12,000 to 10,000 and B would keep just 50, too little, so it
  // is dropped. W is 1 long but anchored whole, so it must be stretched before its length is
  // judged.
  const OverlayTemplate t =
      templateWith({textLayer("tpl-a", "A", 8000, 12'000), textLayer("tpl-b", "B", 9950, 12'000),
                    textLayer("tpl-w", "W", 0, 1)},
                   {{"tpl-w", TemplateAnchor::whole}});
  const ReelComposition out = applyOverlayTemplate(t, {}, reelOf({seg("s", 0, 10'000)}), {});
  ASSERT_NE(textById(out, "tpl-a"), nullptr);
  EXPECT_EQ(textById(out, "tpl-a")->start, 8000);
  EXPECT_EQ(textById(out, "tpl-a")->end, 10'000);
  EXPECT_EQ(textById(out, "tpl-b"), nullptr);
  ASSERT_NE(textById(out, "tpl-w"), nullptr);
  EXPECT_EQ(textById(out, "tpl-w")->end, 10'000);
}

TEST(OverlayTemplates, APatternRepeatsOverTheSegments) {
  OverlayTemplate t = templateWith({});
  SegmentSettings first;
  first.transition = TransitionType::fade;
  first.zoomEnd = 1.1;
  SegmentSettings second;
  second.transition = TransitionType::wipeLeft;
  t.pattern = {first, second};
  // The volume is the reel's own setting, which the pattern must leave alone while it sets the
  // transition and zoom of the same segment.
  ReelComposition c = testing::withSettings({}, "s3", [](SegmentSettings& s) { s.volume = 0.5; });
  const Reel reel = reelOf({seg("s1", 0, 1000), seg("s2", 0, 1000), seg("s3", 0, 1000),
                            seg("s4", 0, 1000), seg("s5", 0, 1000)});
  const ReelComposition out = applyOverlayTemplate(t, c, reel, {});
  std::vector<TransitionType> got;
  for (const char* id : {"s1", "s2", "s3", "s4", "s5"}) {
    got.push_back(out.segmentSettings(id).transition);
  }
  using T = TransitionType;
  // The entry is the segment's index modulo the pattern length: s3 has index 2, and 2 % 2 is 0, so
  // it gets the first entry again, as does s5.
  EXPECT_EQ(got, (std::vector{T::fade, T::wipeLeft, T::fade, T::wipeLeft, T::fade}));
  EXPECT_EQ(out.segmentSettings("s3").volume, 0.5);
  EXPECT_EQ(out.segmentSettings("s3").zoomEnd, 1.1);
}

TEST(OverlayTemplates, PlaceholdersAreFilledAndEmptyLayersDropped) {
  const OverlayTemplate t = templateWith(
      {textLayer("tpl-t", "{judul} - {sub}", 0, 3000), textLayer("tpl-empty", "{sub}", 0, 3000)},
      {}, 0,
      {imageLayer("tpl-logo", "{logo}", 0, 3000),
       imageLayer("tpl-part", "/x/{logo}.png", 0, 3000)});
  // "sub" and "logo" have no value here. A missing text value becomes empty, so a layer of "{sub}"
  // alone has nothing to show and is dropped.
  const std::map<std::string, std::string> values{{"judul", "Halo"}};
  const ReelComposition out = applyOverlayTemplate(t, {}, reelOf({seg("s", 0, 5000)}), values);
  ASSERT_EQ(out.texts.size(), 1u);
  // Filling gives "Halo - " with a trailing space, which is trimmed; the dash is plain text and
  // stays.
  EXPECT_EQ(out.texts[0].text, "Halo -");
  ASSERT_EQ(out.images.size(), 1u);
  EXPECT_EQ(out.images[0].id, "tpl-part");
  // The path is not a placeholder as a whole, so it is neither filled nor dropped, even though it
  // contains "{logo}".
  EXPECT_EQ(out.images[0].path, "/x/{logo}.png");

  const ReelComposition withLogo =
      applyOverlayTemplate(t, {}, reelOf({seg("s", 0, 5000)}), {{"logo", "/l.png"}});
  ASSERT_EQ(withLogo.images.size(), 2u);
  EXPECT_EQ(withLogo.images[0].path, "/l.png");
}

TEST(OverlayTemplates, ApplyingTwiceLeavesOneSetOfLayers) {
  const OverlayTemplate t = templateWith({textLayer("tpl-judul", "{judul}", 0, 3000)}, {}, 0,
                                         {imageLayer("tpl-logo", "{logo}", 0, 3000)});
  ReelComposition own;
  // The reel's own layer and track have no "tpl-" prefix, which sets them apart from what the
  // template brings and has to replace the second time.
  own.texts = std::vector<TextOverlay>{textLayer("mine", "Mine", 0, 1000, "t-own")};
  own.tracks = std::vector<Track>{trackOf("t-own", TrackKind::text)};
  const Reel reel = reelOf({seg("s", 0, 5000)});
  const std::map<std::string, std::string> values{{"judul", "A"}, {"logo", "/l.png"}};
  const ReelComposition once = applyOverlayTemplate(t, own, reel, values);
  const ReelComposition twice = applyOverlayTemplate(t, once, reel, values);
  EXPECT_EQ(twice.texts.size(), 2u);
  EXPECT_EQ(twice.images.size(), 1u);
  std::vector<std::string> trackIds;
  for (const Track& track : twice.tracks) trackIds.push_back(track.id);
  EXPECT_EQ(trackIds, (std::vector<std::string>{"t-own", "tpl-text", "tpl-logo"}));
  // Full equality also covers what the counts miss, such as times, paths and the order of layers.
  EXPECT_EQ(twice, once);
}

TEST(OverlayTemplates, TheLookReplacesTheReelsButKeepsItsOwnSound) {
  OverlayTemplate t = templateWith({});
  t.look.captions.enabled = true;
  t.look.captions.wordsPerLine = 2;
  t.look.audioMix.ducking = true;
  t.look.audioMix.duckDepth = -20;
  t.look.audioMix.normalize = false;
  // An empty LUT is part of the look as well: it clears the reel's "/old.cube" instead of leaving
  // it in place.
  t.look.lutPath = std::nullopt;
  ReelComposition c;
  c.captions.keywords = std::vector<std::string>{"kw"};
  c.captions.synced = true;
  c.audioMix.mainVolume = 0.4;
  c.audioMix.muteMain = true;
  c.lutPath = "/old.cube";
  const ReelComposition out = applyOverlayTemplate(t, c, reelOf({seg("s", 0, 1000)}), {});
  EXPECT_TRUE(out.captions.enabled);
  EXPECT_EQ(out.captions.wordsPerLine, 2);
  // Keywords and the synced flag describe this reel's captions, and main volume and mute its
  // sound, so they outlive the new look.
  EXPECT_TRUE(out.captions.synced);
  EXPECT_EQ(out.captions.keywords.size(), 1u);
  EXPECT_EQ(out.audioMix.mainVolume, 0.4);
  EXPECT_TRUE(out.audioMix.muteMain);
  EXPECT_TRUE(out.audioMix.ducking);
  // The ducking switch is taken over but the look's depth of -20 is not; the reel ends up at -9.
  EXPECT_EQ(out.audioMix.duckDepth, -9);
  EXPECT_FALSE(out.audioMix.normalize);
  EXPECT_EQ(out.lutPath, std::nullopt);
}

TEST(OverlayTemplates, StoredFormRoundTripsInItsKeyOrder) {
  OverlayTemplate t = templateWith({textLayer("tpl-a", "{judul}", 0, 3000)},
                                   {{"tpl-a", TemplateAnchor::end}}, 12'345);
  t.desc = "About";
  t.pattern = {SegmentSettings{}};
  t.pattern[0].transition = TransitionType::fade;
  const std::string text = t.toJson();
  const auto keysOf = [](const std::string& json) {
    const Json document = parseJsonDocument(json);
    std::vector<std::string> keys;
    for (const auto& [key, value] : document.items()) keys.push_back(key);
    return keys;
  };
  // The order is compared, not just the set of keys, so moving a key in toJson fails here.
  EXPECT_EQ(keysOf(text),
            (std::vector<std::string>{"tpl", "desc", "look", "pattern", "anchors", "ref"}));
  EXPECT_EQ(OverlayTemplate::fromRow({"t1", "T", text, {}}), t);

  const OverlayTemplate bare = templateWith({});
  // An empty description, pattern and anchor map are left out; the other three keys are written
  // even at their defaults.
  EXPECT_EQ(keysOf(bare.toJson()), (std::vector<std::string>{"tpl", "look", "ref"}));

  // Reading is lenient where a value can still be used: the absent look becomes a default one, 9.7
  // is cut to 9, and the unknown anchor "sideways" falls back to start.
  const OverlayTemplate read = OverlayTemplate::fromRow(
      {"x", "X", R"({"tpl":0,"anchors":{"a":"whole","b":"sideways"},"ref":9.7})", {}});
  EXPECT_EQ(read.look, ReelComposition{});
  EXPECT_EQ(read.ref, 9);
  EXPECT_EQ(read.anchors.at("a"), TemplateAnchor::whole);
  EXPECT_EQ(read.anchors.at("b"), TemplateAnchor::start);
  EXPECT_FALSE(read.builtIn);
}

TEST(OverlayTemplates, UnreadableRowsThrow) {
  // A wrong type, an unusable number or broken JSON is an error, unlike the unknown anchor word
  // above. These failures share one exception type, so a caller has a single thing to catch.
  for (const char* data : {R"({"tpl":1,"ref":1e300})", R"({"tpl":1,"ref":"10"})", "[1]", "not json",
                           R"({"tpl":1,"pattern":{}})", R"({"tpl":1,"anchors":[1]})"}) {
    EXPECT_THROW(OverlayTemplate::fromRow({"x", "X", data, {}}), JsonReadError) << data;
  }
}

TEST(OverlayTemplates, ALegacyRowAppliesItsLayersAtTheirOwnTimes) {
  ReelComposition saved;
  saved.texts = std::vector<TextOverlay>{textLayer("t1", "Hello", 1000, 2000, "text-1")};
  saved.tracks = std::vector<Track>{trackOf("text-1", TrackKind::text)};
  // The data is an encoded composition rather than a template's JSON, so all of it is taken as the
  // look, with no description and a ref of 0.
  const OverlayTemplate t = OverlayTemplate::fromRow({"old", "Old", encode(saved), {}});
  EXPECT_TRUE(t.desc.empty());
  EXPECT_EQ(t.ref, 0);
  const ReelComposition out = applyOverlayTemplate(t, {}, reelOf({seg("s", 0, 10'000)}), {});
  ASSERT_EQ(out.texts.size(), 1u);
  EXPECT_EQ(out.texts[0].id, "tpl-t1");
  EXPECT_EQ(out.texts[0].start, 1000);
  EXPECT_EQ(out.texts[0].end, 2000);
  // The layer has been given a "tpl-" id, so its track id must still lead to a track in the
  // result.
  EXPECT_TRUE(out.trackById(out.texts[0].trackId).has_value());
}

TEST(OverlayTemplates, SlotsListTextsThenWholePathImagesOnce) {
  OverlayTemplate t = templateWith(
      {textLayer("tpl-a", "{Produk} {harga}", 0, 1), textLayer("tpl-b", "{harga}{logo}", 0, 1)}, {},
      0,
      {imageLayer("tpl-l", "{logo}", 0, 1), imageLayer("tpl-f", "{foto}", 0, 1),
       imageLayer("tpl-g", "{gambar}.png", 0, 1)});
  // Names come in order of first use, texts before images, and the flag marks an image slot.
  // "harga" is used twice and listed once; "logo" is met first in a text, so it stays a text slot.
  // "{gambar}.png" is not a whole placeholder and gives no slot.
  EXPECT_EQ(t.slots(), (std::vector<TemplateSlot>{
                           {"Produk", false}, {"harga", false}, {"logo", false}, {"foto", true}}));
  const AppLocalizations texts = AppLocalizations::forLocale("en");
  // Names without a label of their own are shown as they are, with the first letter in upper case;
  // "judul" and "ajakan" have translated labels.
  EXPECT_EQ(templateSlotLabel(texts, "Produk"), "Produk");
  EXPECT_EQ(templateSlotLabel(texts, "harga"), "Harga");
  EXPECT_EQ(templateSlotLabel(texts, "judul"), texts.title());
  EXPECT_EQ(templateSlotLabel(texts, "ajakan"), texts.templateSlotCta());
  EXPECT_EQ(defaultSlotValue(texts, "title", "My reel"), "My reel");
  EXPECT_EQ(defaultSlotValue(texts, "ajakan", "My reel"), texts.templateCtaDefaultText());
  // A slot without a known default starts empty.
  EXPECT_EQ(defaultSlotValue(texts, "logo", "My reel"), "");
}

}  // namespace
}  // namespace tandrel
