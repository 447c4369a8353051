/*
 * Supplies the library panel with labels, icons, tab layout, asset lists and drop items, and
 * carries out its preview and adjust actions. The helpers keep no state of their own; those that
 * take a TimelineController read its selection, layout and composition, and change them only
 * through its methods. For an adjustment, adjustTarget picks the segment, a copy of its settings
 * is edited, and the controller receives it with a key naming the segment and the control. A
 * preview is built as a separate composition and handed over as an override instead of being
 * committed.
 */
#include "editor/library_panel_model.h"

#include <algorithm>
#include <cmath>

#include "l10n/current_texts.h"
#include "l10n/enum_labels.h"
#include "timeline/editor_snapshot.h"
#include "timeline/ops/library_items.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"
#include "timeline/track_helpers.h"

namespace tandrel {

std::string libraryTabLabel(LibraryTab tab) {
  // The texts are fetched on each call, so a label the caller keeps does not follow a later change
  // of texts.
  const auto& texts = currentTexts();
  switch (tab) {
    case LibraryTab::media:
      return texts.libraryTabMedia();
    case LibraryTab::audio:
      return texts.audio();
    case LibraryTab::text:
      return texts.text();
    case LibraryTab::sticker:
      return texts.libraryTabStickers();
    case LibraryTab::effect:
      return texts.effects();
    case LibraryTab::transition:
      return texts.transitions();
    case LibraryTab::filter:
      return texts.libraryTabFilters();
    case LibraryTab::adjust:
      return texts.adjustTab();
    case LibraryTab::grade:
      return texts.gradingTab();
  }
  return {};
}

std::string libraryTabIcon(LibraryTab tab) {
  switch (tab) {
    case LibraryTab::media:
      return "perm_media";
    case LibraryTab::audio:
      return "music_note";
    case LibraryTab::text:
      return "title";
    case LibraryTab::sticker:
      return "emoji_emotions";
    case LibraryTab::effect:
      return "auto_awesome";
    case LibraryTab::transition:
      return "compare_arrows";
    case LibraryTab::filter:
      return "filter_vintage";
    case LibraryTab::adjust:
      return "tune";
    case LibraryTab::grade:
      return "palette";
  }
  return {};
}

int libraryTabWidth(double labelWidth) {
  // The width is rounded up before the 8 px of room is added, so a label is not cut by a fraction:
  // 60.2 gives 69. A label of 30 would give 38 and is raised to 56.
  return std::max(56, static_cast<int>(std::ceil(std::max(labelWidth, 0.0))) + 8);
}

LibraryTabBarLayout libraryTabBarLayout(const std::vector<int>& tabWidths, int available) {
  LibraryTabBarLayout layout;
  layout.widths = tabWidths;
  int sum = 0;
  for (int width : tabWidths) sum += width;
  // Tabs that do not fit keep their own widths and scroll; an exact fit does not scroll.
  if (sum > available) {
    layout.scrolling = true;
    return layout;
  }
  // Without tabs the division by n below would be by zero.
  if (tabWidths.empty()) return layout;
  // Each tab gets an equal share; the pixels left by the division go to the
  // first tabs, so the row fills the bar exactly.
  const int n = static_cast<int>(tabWidths.size());
  const int spare = available - sum;
  // Three tabs of 60 in a bar of 200 leave 20 px: each gets 6 and the first two get one more,
  // giving 67, 67 and 66.
  for (int i = 0; i < n; ++i) layout.widths[i] += spare / n + (i < spare % n ? 1 : 0);
  return layout;
}

TabArrowState tabArrowState(double position, std::optional<double> maxPosition) {
  TabArrowState state;
  // The half pixel of tolerance hides an arrow when a fractional position has practically reached
  // the end: 99.6 of 100 shows no right arrow. While the maximum is unknown the right arrow stays
  // visible.
  state.left = position > 0.5;
  state.right = !maxPosition || position < *maxPosition - 0.5;
  return state;
}

double tabArrowTarget(double position, double viewport, double maxPosition, bool towardsEnd) {
  const double step = 0.8 * viewport * (towardsEnd ? 1 : -1);
  // With a viewport of 500 the step is 400, so from 300 of 600 a click goes to 600 or back to 0.
  // The inner max keeps the clamp range valid if maxPosition is negative.
  return std::clamp(position + step, 0.0, std::max(0.0, maxPosition));
}

std::optional<LibraryDropItem> assetDropItemFor(const MediaAsset& asset) {
  if (isImage(asset)) {
    // An image gives no drop item until it has a thumbnail, although the item itself carries
    // localPath.
    if (!asset.thumbnailPath) return std::nullopt;
    return ImageDropItem{asset.localPath, false};
  }
  // Without a positive duration there is no length to place on the timeline.
  if (asset.durationMs <= 0) return std::nullopt;
  return AssetDropItem{asset.id,         displayTitle(asset), asset.localPath,
                       asset.durationMs, asset.width,         asset.hasAudio};
}

std::vector<MediaAsset> listedLibraryAssets(const std::vector<MediaAsset>& assets,
                                            const std::vector<std::string>& unusedRemovals) {
  std::vector<MediaAsset> listed;
  listed.reserve(assets.size());
  for (const MediaAsset& asset : assets) {
    // Assets with a listed removal are hidden while the others keep their order. The removals are
    // scanned once per asset, which suits short lists.
    if (std::find(unusedRemovals.begin(), unusedRemovals.end(), asset.id) != unusedRemovals.end()) {
      continue;
    }
    listed.push_back(asset);
  }
  return listed;
}

int MediaKindCounts::of(std::optional<MediaKind> kind) const {
  if (!kind) return all;
  const auto it = byKind.find(*kind);
  // A kind that no asset has is missing from the map and counts as 0.
  return it == byKind.end() ? 0 : it->second;
}

MediaKindCounts mediaKindCounts(const std::vector<MediaAsset>& listed) {
  MediaKindCounts counts;
  counts.all = static_cast<int>(listed.size());
  // Each asset is counted under exactly one kind, so the kinds add up to the total.
  for (const MediaAsset& asset : listed) ++counts.byKind[mediaKindOf(asset)];
  return counts;
}

std::vector<MediaAsset> filterByKind(const std::vector<MediaAsset>& listed,
                                     std::optional<MediaKind> kind) {
  // No kind means everything, as in MediaKindCounts::of, so a filter's count matches the length of
  // its list.
  if (!kind) return listed;
  std::vector<MediaAsset> out;
  for (const MediaAsset& asset : listed) {
    if (mediaKindOf(asset) == *kind) out.push_back(asset);
  }
  return out;
}

std::optional<std::string> adjustTarget(const TimelineController& controller, int64_t timeMs) {
  const auto& primary = controller.primarySelection();
  // A selected segment wins even when timeMs lies elsewhere.
  if (primary && primary->kind == SelectionKind::segment && primary->id) return primary->id;
  const auto& placements = controller.layout().placements;
  if (placements.empty()) return std::nullopt;
  // Searching from the back relies on placements ordered by start. With starts at 0, 3000 and
  // 7000, time 5000 finds the second segment. Ends are not checked, so a time after the last
  // segment still finds that segment, and one before the first falls through to the first.
  for (auto it = placements.rbegin(); it != placements.rend(); ++it) {
    if (it->startMs <= timeMs) return it->segment.id;
  }
  return placements.front().segment.id;
}

std::string adjustKey(const std::string& segmentId, const std::string& suffix) {
  // Segment s1 with suffix br gives adjust-s1-br, so the keys of two controls on one segment
  // differ.
  return "adjust-" + segmentId + "-" + suffix;
}

const std::array<AdjustColorControl, 6>& adjustColorControls() {
  // This one table drives both the reset and the copy to all segments, so a color field added here
  // is covered by both. Contrast and saturation reset to 1, the other fields to 0.
  static const std::array<AdjustColorControl, 6> controls = {{
      {&SegmentSettings::brightness, -0.3, 0.3, 0, "br"},
      {&SegmentSettings::contrast, 0.5, 1.5, 1, "ct"},
      {&SegmentSettings::saturation, 0, 2, 1, "sat"},
      {&SegmentSettings::temperature, -1, 1, 0, "temp"},
      {&SegmentSettings::highlights, -1, 1, 0, "hlt"},
      {&SegmentSettings::shadows, -1, 1, 0, "shd"},
  }};
  return controls;
}

// Works on its own copy and touches only the fields in the table, so the filter, denoise and the
// rest come back as they were.
SegmentSettings withColorReset(SegmentSettings settings) {
  for (const auto& control : adjustColorControls()) settings.*control.field = control.resetValue;
  return settings;
}

void updateAdjustSettings(TimelineController& controller, const std::string& segmentId,
                          const SegmentSettings& settings, const std::string& suffix) {
  controller.updateSegmentSettings(segmentId, settings, adjustKey(segmentId, suffix));
}

void resetAllAdjustments(TimelineController& controller, const std::string& segmentId) {
  // The filter is not part of the reset and survives it. All changes go to the controller in a
  // single update.
  SegmentSettings settings = withColorReset(controller.composition().segmentSettings(segmentId));
  settings.denoise = 0;
  settings.sharpen = 0;
  settings.levels = {};
  settings.stabilization = std::nullopt;
  updateAdjustSettings(controller, segmentId, settings, "reset");
}

void applyAdjustToAll(TimelineController& controller, const std::string& segmentId) {
  const ReelComposition& composition = controller.composition();
  const SegmentSettings& from = composition.segmentSettings(segmentId);
  // Starting from the full map keeps the entries of segments that are not in the current layout.
  auto settings = composition.settingsBySegment.toMap();
  for (const PlacedSegment& placed : controller.layout().placements) {
    const std::string& id = placed.segment.id;
    // Each segment starts from its own settings, so what is not copied below, such as levels and
    // stabilization, stays individual. The source segment is visited too and receives its own
    // values again.
    SegmentSettings next = composition.segmentSettings(id);
    next.filter = from.filter;
    for (const auto& control : adjustColorControls()) next.*control.field = from.*control.field;
    next.denoise = from.denoise;
    next.sharpen = from.sharpen;
    settings[id] = next;
  }
  ReelComposition next = composition;
  next.settingsBySegment = SharedMap<std::string, SegmentSettings>(std::move(settings));
  // One commit covers all segments. It has to come after the loop, because composition and from
  // are references to what the controller holds.
  controller.commit(std::move(next));
}

AdjustHeader adjustHeaderOf(const TimelineController& controller, const std::string& segmentId) {
  const auto& placements = controller.layout().placements;
  for (std::size_t i = 0; i < placements.size(); ++i) {
    if (placements[i].segment.id == segmentId) {
      // The number shown counts from 1; a segment that is not placed gets the default header.
      return {static_cast<int>(i) + 1, placements[i].startMs};
    }
  }
  return {};
}

bool matchesPreview(const TimelineController& controller, const LibraryDropItem& item) {
  const auto& preview = controller.previewOverride();
  // A preview that carries no item matches nothing.
  return preview && preview->item && *preview->item == item;
}

PreviewToggle togglePreview(TimelineController& controller, const LibraryDropItem& item,
                            int64_t timeMs) {
  // Choosing the item already being previewed turns its preview off.
  if (matchesPreview(controller, item)) {
    controller.clearPreviewOverride();
    return PreviewToggle::cleared;
  }
  auto preview = previewLibraryItem(controller, item, std::max<int64_t>(timeMs, 0));
  if (!preview) {
    // Dropping the old preview keeps an earlier item from staying on screen when the newly chosen
    // one has no place.
    controller.clearPreviewOverride();
    return PreviewToggle::noPlace;
  }
  controller.setPreviewOverride(std::make_shared<const PreviewOverride>(
      PreviewOverride{std::move(preview->composition), preview->startMs, preview->endMs,
                      std::move(preview->item)}));
  return PreviewToggle::shown;
}

bool filterTileSelected(const TimelineController& controller, FilterPreset preset,
                        const std::optional<std::string>& target) {
  const auto& preview = controller.previewOverride();
  // While a preview is up it alone decides the highlight, so previewing a different item leaves
  // the segment's stored filter unmarked.
  if (preview) return matchesPreview(controller, LookDropItem{preset});
  return target && controller.composition().segmentSettings(*target).filter == preset;
}

std::string effectTileIcon(EffectType type) {
  switch (type) {
    case EffectType::shake:
      return "vibration";
    case EffectType::zoomPulse:
      return "zoom_out_map";
    case EffectType::flash:
      return "flash_on_outlined";
    case EffectType::blur:
      return "blur_on";
    case EffectType::glitch:
      return "broken_image_outlined";
    case EffectType::rgbSplit:
      return "gradient";
    case EffectType::vignette:
      return "vignette_outlined";
    case EffectType::filmGrain:
      return "grain";
    case EffectType::blackWhite:
      return "monochrome_photos_outlined";
    case EffectType::mirror:
      return "flip";
    case EffectType::sepia:
      return "filter_vintage_outlined";
    case EffectType::invert:
      return "invert_colors";
    case EffectType::posterize:
      return "palette_outlined";
    case EffectType::pixelate:
      return "grid_on";
    case EffectType::vhs:
      return "videocam_outlined";
    case EffectType::strobe:
      return "highlight";
    case EffectType::zoomIn:
      return "zoom_in";
    case EffectType::fisheye:
      return "lens_outlined";
    case EffectType::sketch:
      return "draw_outlined";
    case EffectType::letterbox:
      return "crop_7_5";
  }
  // A value without a case gets the icon of the effects tab.
  return "auto_awesome";
}

std::string transitionTypeLabel(TransitionType type) {
  // Labels are looked up by the enum value's name; a value without a localized label falls back to
  // the built-in one.
  return localizedEnumLabel("TransitionType", nameOf(type))
      .value_or(std::string(builtInLabel(type)));
}

std::string filterPresetLabel(FilterPreset preset) {
  return localizedEnumLabel("FilterPreset", nameOf(preset))
      .value_or(std::string(defaultLabelOf(preset)));
}

std::string captionPresetLabel(CaptionPreset preset) {
  return localizedEnumLabel("CaptionPreset", nameOf(preset))
      .value_or(std::string(defaultLabelOf(preset)));
}

std::vector<TransitionType> libraryTransitionTypes() {
  std::vector<TransitionType> types;
  for (const auto& [type, name] : enumNames(TransitionType{})) {
    // Every type except cut is offered, in the order of enumNames, so a newly named type appears
    // without a change here.
    if (type != TransitionType::cut) types.push_back(type);
  }
  return types;
}

}  // namespace tandrel
