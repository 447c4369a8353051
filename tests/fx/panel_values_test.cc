/*
 * Checks the plain functions that turn stored clip values into what the side panels show, and
 * entered values back into clip values. An edit leaves its input alone and returns the changed
 * value together with a short key naming the change; an absent value stands for no chroma key or
 * no mask. panelUndoKey joins such a key to the owner's id and the kind of panel. Labels are read
 * from the process-wide current texts, so a test that compares labels first sets the locale.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "fx/chroma_key_values.h"
#include "fx/effect_list_edits.h"
#include "fx/mask_values.h"
#include "fx/panel_undo_keys.h"
#include "fx/transform_panel_values.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// The scale is the item's width as a fraction of the canvas, so 0.4 shows as 40 %.
TransformSample transformOf(double width, double x = 0.5, double y = 0.5) {
  TransformSample t;
  t.scale = width;
  t.x = x;
  t.y = y;
  return t;
}

TEST(TransformPanelValues, ShowsAndReadsScaleStretchAndPosition) {
  const auto t = transformOf(0.4, 0.75);
  EXPECT_DOUBLE_EQ(scalePercentOf(t), 40);
  // The second row: width × stretch × 100, and its value back as a stretch.
  EXPECT_DOUBLE_EQ(stretchedScalePercentOf(t, 1.5), 60);
  EXPECT_DOUBLE_EQ(*stretchForPercent(t, 60), 1.5);
  // A width of 0 read from a file: the row shows 0 % and sends nothing.
  EXPECT_EQ(stretchedScalePercentOf(transformOf(0), 1.5), 0);
  // With a width of 0 or less no stretch could produce the percentage, so the answer is empty and
  // not an infinite or negative stretch.
  EXPECT_EQ(stretchForPercent(transformOf(0), 50), std::nullopt);
  EXPECT_EQ(stretchForPercent(transformOf(-0.2), 50), std::nullopt);

  struct Uniform {
    double stretch;
    bool uniform;
  };
  // Stretches within a small tolerance of 1 count as uniform, so rounding noise doesn't unlink the
  // two scales: 5e-7 away passes and 2e-6 doesn't.
  for (const auto& c : std::vector<Uniform>{
           {1, true}, {1 + 5e-7, true}, {1 - 5e-7, true}, {1 + 2e-6, false}, {1.5, false}}) {
    EXPECT_EQ(isUniformStretch(c.stretch), c.uniform) << c.stretch;
  }

  // Pixels from the canvas centre on 1080 × 1920.
  EXPECT_EQ(pixelsFromCentre(0.75, 1080), 270);
  EXPECT_EQ(pixelsFromCentre(0.5, 1080), 0);
  // Positions are fractions from the top left and the panel shows pixels from the centre: (0.1 -
  // 0.5) * 1920 = -768. The setters below reverse this, 0.5 - 270 / 1080 = 0.25.
  EXPECT_EQ(pixelsFromCentre(0.1, 1920), -768);
  EXPECT_DOUBLE_EQ(withPixelsX(t, -270, 1080).transform.x, 0.25);
  EXPECT_DOUBLE_EQ(withPixelsY(t, 192, 1920).transform.y, 0.6);
  // A canvas without size gives the centre and no division by zero.
  EXPECT_DOUBLE_EQ(fractionFromCentre(40, 0), 0.5);
}

TEST(TransformPanelValues, EachChangeKeepsTheRestAndNamesItsKey) {
  // No field is left at a neutral value, so a change that resets one of the others is noticed.
  TransformSample t = transformOf(0.4, 0.3, 0.6);
  t.rotation = 12;
  t.opacity = 0.8;
  struct Case {
    const char* what;
    TransformChange change;
    TransformSample expected;
    const char* key;
  };
  // Builds the expected result from a copy of t with one edit. All five fields are compared later,
  // which proves that the others were kept.
  auto with = [&](auto edit) {
    TransformSample e = t;
    edit(e);
    return e;
  };
  // Aligning puts the item's edge on the canvas edge, so the centre ends half a size away. The
  // width is t's scale of 0.4, giving x = 0.2 and 0.8; the height is passed in as 0.3, giving y =
  // 0.15 and 0.85. The six alignments share one key.
  const std::vector<Case> cases{
      {"scale", withScalePercent(t, 300), with([](auto& e) { e.scale = 3.0; }), "w"},
      {"x", withPixelsX(t, 0, 1080), with([](auto& e) { e.x = 0.5; }), "x"},
      {"y", withPixelsY(t, -960, 1920), with([](auto& e) { e.y = 0; }), "y"},
      {"rotation", withRotation(t, -90), with([](auto& e) { e.rotation = -90; }), "rot"},
      {"opacity", withOpacityPercent(t, 25), with([](auto& e) { e.opacity = 0.25; }), "op"},
      {"align left", aligned(t, TransformAlignment::left, 0.3), with([](auto& e) { e.x = 0.2; }),
       "align"},
      {"center h", aligned(t, TransformAlignment::centerHorizontally, 0.3),
       with([](auto& e) { e.x = 0.5; }), "align"},
      {"align right", aligned(t, TransformAlignment::right, 0.3), with([](auto& e) { e.x = 0.8; }),
       "align"},
      {"align top", aligned(t, TransformAlignment::top, 0.3), with([](auto& e) { e.y = 0.15; }),
       "align"},
      {"center v", aligned(t, TransformAlignment::centerVertically, 0.3),
       with([](auto& e) { e.y = 0.5; }), "align"},
      {"align bottom", aligned(t, TransformAlignment::bottom, 0.3),
       with([](auto& e) { e.y = 0.85; }), "align"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.change.key, c.key);
    EXPECT_NEAR(c.change.transform.scale, c.expected.scale, 1e-12);
    EXPECT_NEAR(c.change.transform.x, c.expected.x, 1e-12);
    EXPECT_NEAR(c.change.transform.y, c.expected.y, 1e-12);
    EXPECT_NEAR(c.change.transform.rotation, c.expected.rotation, 1e-12);
    EXPECT_NEAR(c.change.transform.opacity, c.expected.opacity, 1e-12);
  }
}

TEST(TransformPanelValues, BlendOptionsAreTheTwelveModesWithCatalogueLabels) {
  setCurrentTexts(AppLocalizations::forLocale("en"));
  // The checks by position pin the order of the list as well as its labels.
  const auto options = overlayBlendOptions();
  ASSERT_EQ(options.size(), 12u);
  EXPECT_EQ(options.front().first, OverlayBlend::normal);
  EXPECT_EQ(options.front().second, "Normal");
  EXPECT_EQ(options[3].second, "Overlay");
  EXPECT_EQ(options.back().first, OverlayBlend::colorBurn);
  EXPECT_EQ(options.back().second, currentTexts().overlayBlendColorBurn());
}

TEST(ChromaKeyValues, SwitchChipsAndSliders) {
  // Off then on gives the defaults, never the last colour.
  EXPECT_EQ(chromaKeySwitched(false), (ChromaKeyChange{std::nullopt, "on"}));
  const auto on = chromaKeySwitched(true);
  // Stops the test here if there is no key, since the lines below dereference it.
  ASSERT_TRUE(on.key);
  EXPECT_EQ(on.key->color, 0xFF00FF00);
  EXPECT_DOUBLE_EQ(on.key->similarity, 0.12);
  EXPECT_DOUBLE_EQ(on.key->blend, 0.08);
  EXPECT_TRUE(on.key->despill);

  // Chips match on the full ARGB value: another alpha is another colour.
  struct Chip {
    int64_t argb;
    std::optional<ChromaChip> chip;
  };
  for (const auto& c : std::vector<Chip>{{0xFF00FF00, ChromaChip::green},
                                         {0xFF00B140, ChromaChip::studioGreen},
                                         {0xFF0047BB, ChromaChip::blue},
                                         {0x8000FF00, std::nullopt},
                                         {0x0000FF00, std::nullopt},
                                         {0xFF123456, std::nullopt}}) {
    EXPECT_EQ(chipOfColor(c.argb), c.chip) << std::hex << c.argb;
  }

  ChromaKey custom = *on.key;
  // A colour that no chip has, so the slider checks below can tell a kept colour from one reset to
  // the default.
  custom.color = 0xFF123456;
  // A chip replaces the colour only; similarity keeps its value.
  const auto chip = chromaKeyWithChip(custom, ChromaChip::blue);
  EXPECT_EQ(chip.changeKey, "color");
  EXPECT_EQ(chip.key->color, 0xFF0047BB);
  EXPECT_DOUBLE_EQ(chip.key->similarity, 0.12);
  const auto sim = chromaKeyWithSimilarity(custom, 0.3);
  EXPECT_EQ(sim.changeKey, "sim");
  EXPECT_EQ(sim.key->color, 0xFF123456);
  EXPECT_DOUBLE_EQ(sim.key->similarity, 0.3);
  const auto feather = chromaKeyWithFeather(custom, 0.2);
  EXPECT_EQ(feather.changeKey, "blend");
  EXPECT_DOUBLE_EQ(feather.key->blend, 0.2);
  const auto spill = chromaKeyWithSpillRemoval(custom, false);
  EXPECT_EQ(spill.changeKey, "spill");
  EXPECT_FALSE(spill.key->despill);
}

TEST(MaskValues, ShapesKeepValuesAndNoneStartsOver) {
  // The field order is shape, x, y, w, h, angle, feather, inverted: a centred rectangle over 0.6
  // of each side with a slight feather.
  const PowerWindow d = defaultMask();
  EXPECT_EQ(d, (PowerWindow{MaskShape::rect, 0.5, 0.5, 0.6, 0.6, 0, 0.05, false}));

  // No mask, then a shape: the default with that shape.
  const auto first = maskWithShape(std::nullopt, MaskShape::ellipse);
  EXPECT_EQ(first.changeKey, "shape");
  PowerWindow expected = d;
  expected.shape = MaskShape::ellipse;
  EXPECT_EQ(first.mask, expected);

  // rect -> line keeps the size it hides; back to rect shows the same.
  PowerWindow sized = d;
  sized.w = 1.2;
  sized.h = 0.3;
  const auto line = maskWithShape(sized, MaskShape::line);
  EXPECT_FALSE(maskShowsSize(line.mask->shape));
  EXPECT_DOUBLE_EQ(line.mask->w, 1.2);
  const auto back = maskWithShape(line.mask, MaskShape::rect);
  EXPECT_TRUE(maskShowsSize(back.mask->shape));
  EXPECT_EQ(*back.mask, sized);

  // "None" clears; a shape after it starts from the default.
  const auto none = maskWithShape(sized, std::nullopt);
  EXPECT_EQ(none, (MaskChange{std::nullopt, "shape"}));
  // The mask passed in is empty after "None", so the 1.2 x 0.3 size is gone for good.
  EXPECT_EQ(maskWithShape(none.mask, MaskShape::rect).mask, d);

  struct Value {
    MaskValue value;
    const char* key;
    // A pointer to the field lets one loop check that each value writes its own field and no
    // other.
    double PowerWindow::*field;
  };
  for (const auto& c : std::vector<Value>{{MaskValue::x, "x", &PowerWindow::x},
                                          {MaskValue::y, "y", &PowerWindow::y},
                                          {MaskValue::width, "w", &PowerWindow::w},
                                          {MaskValue::height, "h", &PowerWindow::h},
                                          {MaskValue::angle, "a", &PowerWindow::angle},
                                          {MaskValue::feather, "f", &PowerWindow::feather}}) {
    // The new value 0.25 differs from what any of the six fields holds in sized, so a write that
    // did nothing would fail.
    const auto change = maskWithValue(sized, c.value, 0.25);
    EXPECT_EQ(change.changeKey, c.key);
    PowerWindow e = sized;
    e.*c.field = 0.25;
    EXPECT_EQ(change.mask, e) << c.key;
  }
  EXPECT_EQ(maskWithInvert(sized, true).changeKey, "inv");
  EXPECT_TRUE(maskWithInvert(sized, true).mask->inverted);

  setCurrentTexts(AppLocalizations::forLocale("en"));
  const auto options = maskShapeOptions();
  ASSERT_EQ(options.size(), 4u);
  // No mask is an option of its own, the first one, and has no shape as its value.
  EXPECT_EQ(options[0].first, std::nullopt);
  EXPECT_EQ(options[0].second, currentTexts().none());
  EXPECT_EQ(options[3].first, MaskShape::line);
  EXPECT_EQ(options[3].second, currentTexts().maskShapeLine());
}

TEST(EffectListEdits, IntensityRemoveAndMoveUp) {
  // Four different types, so that an order can be read from the types alone.
  const SharedList<ClipEffect> list{{EffectType::blur, 1},
                                    {EffectType::vhs, 0.5},
                                    {EffectType::sepia, 0.25},
                                    {EffectType::flash, 1}};
  // The key holds the effect's index, so intensity changes of two effects in one list have
  // different keys.
  const auto k2 = effectWithIntensity(list, 2, 0.75);
  EXPECT_EQ(k2.key, "k2");
  EXPECT_EQ(k2.effects, (SharedList<ClipEffect>{{EffectType::blur, 1},
                                                {EffectType::vhs, 0.5},
                                                {EffectType::sepia, 0.75},
                                                {EffectType::flash, 1}}));
  const auto removed = effectRemoved(list, 0);
  EXPECT_EQ(removed.key, "remove");
  EXPECT_EQ(removed.effects.size(), 3u);
  EXPECT_EQ(removed.effects[0].type, EffectType::vhs);
  // Removing the only effect leaves an empty list.
  EXPECT_TRUE(effectRemoved(SharedList<ClipEffect>{{EffectType::blur, 1}}, 0).effects.empty());

  struct Move {
    std::size_t index;
    std::vector<EffectType> order;
  };
  using E = EffectType;
  // Moving up swaps an effect with the one before it and leaves the others in place.
  for (const auto& c : std::vector<Move>{{1, {E::vhs, E::blur, E::sepia, E::flash}},
                                         {2, {E::blur, E::sepia, E::vhs, E::flash}},
                                         {3, {E::blur, E::vhs, E::flash, E::sepia}}}) {
    const auto moved = effectMovedUp(list, c.index);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->key, "order");
    std::vector<EffectType> order;
    for (const auto& e : moved->effects) order.push_back(e.type);
    EXPECT_EQ(order, c.order) << c.index;
  }
  // The first effect has nothing above it, and index 4 is one past the end of the four; both give
  // no change at all.
  EXPECT_FALSE(effectMovedUp(list, 0));
  EXPECT_FALSE(effectMovedUp(list, 4));
}

TEST(EffectListEdits, IntensityOneIsWrittenWithoutK) {
  // The full intensity of 1 is left out when writing and assumed when "k" is absent on reading, so
  // the two directions agree.
  EXPECT_EQ(toJson(ClipEffect{EffectType::glitch, 1}).dump(), R"({"type":"glitch"})");
  EXPECT_EQ(toJson(ClipEffect{EffectType::glitch, 0.5}).dump(), R"({"type":"glitch","k":0.5})");
  EXPECT_DOUBLE_EQ(clipEffectFromJson(nlohmann::json{{"type", "glitch"}}).intensity, 1);
}

TEST(EffectListEdits, EveryTypeHasACatalogueLabelAndAnIcon) {
  for (const char* code : {"en", "ar"}) {
    setCurrentTexts(AppLocalizations::forLocale(code));
    // The walk over the enum's own names brings a newly named type into the check without an edit
    // here. A label equal to the raw name would mean that the type has no text of its own.
    for (const auto& [type, name] : enumNames(EffectType{})) {
      EXPECT_NE(effectTypeLabel(type), std::string(name)) << code << " " << name;
      EXPECT_STRNE(effectTypeIcon(type), "") << name;
    }
  }
  // The loop leaves Arabic set, so English is chosen again for the literal label below.
  setCurrentTexts(AppLocalizations::forLocale("en"));
  EXPECT_EQ(effectTypeLabel(EffectType::rgbSplit), "RGB split");
}

TEST(PanelUndoKeys, OwnerKindAndChange) {
  // A change of the item itself has no part for the kind; the other three put theirs between owner
  // and change. So a mask's "x" and the item's "x" get different keys, v1-mask-x and v1-x.
  EXPECT_EQ(panelUndoKey("v1", PanelUndoKind::item, "w"), "v1-w");
  EXPECT_EQ(panelUndoKey("v1", PanelUndoKind::chromaKey, "sim"), "v1-ck-sim");
  EXPECT_EQ(panelUndoKey("v1", PanelUndoKind::mask, "x"), "v1-mask-x");
  EXPECT_EQ(panelUndoKey("v1", PanelUndoKind::effects, "k0"), "v1-efx-k0");
}

}  // namespace
}  // namespace tandrel
