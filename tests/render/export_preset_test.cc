/*
 * Checks the built-in export presets, their list labels, and how custom presets are written to and
 * read from stored JSON. Reading is lenient: a missing field or an unknown name gets a default, an
 * unusable element is skipped, and text that is not a JSON array gives no presets.
 */
#include "render/export_preset.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "l10n/current_texts.h"

namespace tandrel {
namespace {

TEST(ExportPreset, BuiltInPresetsAndTheirEntryLabels) {
  std::vector<std::string> labels;
  for (const auto& preset : builtInExportPresets())
    labels.push_back(exportPresetEntryLabel(preset));
  EXPECT_EQ(labels, (std::vector<std::string>{
                        "TikTok • 1080p • 30fps • H.264 • standard",
                        "Instagram Reels • 1080p • 30fps • H.264 • standard",
                        "YouTube Shorts (60 fps) • 1080p • 60fps • H.264 • high",
                        "4K (60 fps) • 4K (2160p) • 60fps • H.264 • high",
                    }));
  EXPECT_EQ(builtInExportPresets().front().id, "tiktok");
}

TEST(ExportPreset, StoredPresetsReadWithDefaultsAndRoundTrip) {
  const auto presets = parseCustomExportPresets(
      R"([{"id":"custom_1","name":"Mine","q":"high","codec":"hevc","res":"r1440"},
          {"id":"custom_2","name":"Odd","fps":25,"q":"best","codec":"av1","res":"r8k"}])");
  ASSERT_EQ(presets.size(), 2u);
  // The first element has no fps and gets 30.
  EXPECT_EQ(presets[0], (ExportPreset{OutputResolution::r1440, "custom_1", "Mine", 30,
                                      RenderQuality::high, VideoCodec::hevc}));
  // best, av1 and r8k are not known names, so they become standard, H.264 and 1080p, while the
  // unusual frame rate 25 is kept.
  EXPECT_EQ(presets[1], (ExportPreset{OutputResolution::r1080, "custom_2", "Odd", 25,
                                      RenderQuality::standard, VideoCodec::h264}));
  EXPECT_EQ(exportPresetEntryLabel(presets[0]),
            "Mine • " + currentTexts().outputResolutionR1440() + " • 30fps • HEVC (H.265) • high");
  // Encoding and reading again must lose nothing, or presets would change each time the list is
  // saved.
  EXPECT_EQ(parseCustomExportPresets(encodeExportPresets(presets)), presets);
  EXPECT_EQ(presets[0].renderOptions(), (RenderOptions{.resolution = OutputResolution::r1440,
                                                       .quality = RenderQuality::high,
                                                       .fps = 30,
                                                       .hevc = true}));
}

TEST(ExportPreset, UnreadableStoredValuesGiveNoPresetsOrSkipTheElement) {
  struct Case {
    std::optional<std::string> text;
    std::vector<std::string> ids;
  };
  // The last text mixes good and bad elements: one has no id, one is a bare number and one gives
  // fps as text. Each is dropped by itself, which leaves custom_2. A field of the wrong type drops
  // the element, while an absent one takes its default.
  const std::vector<Case> cases{
      {std::nullopt, {}},
      {"", {}},
      {"not json", {}},
      {R"({"id":"custom_1","name":"x"})", {}},
      {R"([{"name":"no id"},{"id":"custom_2","name":"ok"},7,{"id":"custom_3","name":"f","fps":"30"}])",
       {"custom_2"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ids;
    for (const auto& preset : parseCustomExportPresets(c.text)) ids.push_back(preset.id);
    EXPECT_EQ(ids, c.ids) << c.text.value_or("(none)");
  }
}

}  // namespace
}  // namespace tandrel
