#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "captions/caption_enums.h"
#include "color/color_enums.h"
#include "core/db/row_records.h"
#include "core/media_kind.h"
#include "timeline/library_drop_item.h"
#include "timeline/segment_settings.h"
#include "timeline/timeline_enums.h"

namespace tandrel {

class TimelineController;

// The library panel's categories, in the order of its tab bar.
enum class LibraryTab { media, audio, text, sticker, effect, transition, filter, adjust, grade };

inline constexpr std::array<LibraryTab, 9> kLibraryTabs = {
    LibraryTab::media,   LibraryTab::audio,  LibraryTab::text,
    LibraryTab::sticker, LibraryTab::effect, LibraryTab::transition,
    LibraryTab::filter,  LibraryTab::adjust, LibraryTab::grade};

// The tab's label in the interface language, and its icon (icon font).
std::string libraryTabLabel(LibraryTab tab);
std::string libraryTabIcon(LibraryTab tab);

// ---- the tab bar's geometry

// A tab is its label's width (measured as one line at 10.5 px, rounded up)
// plus 8, at least 56.
int libraryTabWidth(double labelWidth);

// How the tabs lie in a bar of a width: side by side with the spare width
// shared equally (each tab gets a ninth of it), or, when they do not fit, at
// their own widths in a row that scrolls between two arrows.
struct LibraryTabBarLayout {
  bool scrolling = false;
  std::vector<int> widths;
};
LibraryTabBarLayout libraryTabBarLayout(const std::vector<int>& tabWidths, int available);

// Whether the arrows of a scrolling row can move it: the left one when the
// row is away from its start, the right one while it is not at its end (also
// before the first layout, when the range is not known).
struct TabArrowState {
  bool left = false;
  bool right = true;
};
TabArrowState tabArrowState(double position, std::optional<double> maxPosition);
// Where an arrow takes the row: 0.8 of the visible width in its direction,
// within [0, maxPosition].
double tabArrowTarget(double position, double viewport, double maxPosition, bool towardsEnd);

// ---- the media tab

// The item a source can be added and dragged as: none until it is ready (an
// image once it has a thumbnail, anything else once it has a duration); an
// image gives its file, anything else the source.
std::optional<LibraryDropItem> assetDropItemFor(const MediaAsset& asset);

// The project's sources the library lists, in the given order: all but
// those removed while editing that nothing on the timeline uses any more.
std::vector<MediaAsset> listedLibraryAssets(const std::vector<MediaAsset>& assets,
                                            const std::vector<std::string>& unusedRemovals);

// How many listed sources there are in all and of each kind.
struct MediaKindCounts {
  int all = 0;
  std::map<MediaKind, int> byKind;
  int of(std::optional<MediaKind> kind) const;
};
MediaKindCounts mediaKindCounts(const std::vector<MediaAsset>& listed);
// The listed sources of a kind (all of them for none).
std::vector<MediaAsset> filterByKind(const std::vector<MediaAsset>& listed,
                                     std::optional<MediaKind> kind);

// ---- the adjust tab

// The segment the adjust tab and the filter tiles work on: the selected
// segment; else, with clips on the main track, the last one starting at or
// before the time (the first one when the time lies before all).
std::optional<std::string> adjustTarget(const TimelineController& controller, int64_t timeMs);

// The coalescing key of an adjust-tab change: "adjust-<segment id>-<suffix>".
std::string adjustKey(const std::string& segmentId, const std::string& suffix);

// One colour control of the adjust tab: its range and the value its reset
// writes.
struct AdjustColorControl {
  double SegmentSettings::*field;
  double min;
  double max;
  double resetValue;
  const char* suffix;
};
const std::array<AdjustColorControl, 6>& adjustColorControls();

// The settings with the six colour controls at their reset values.
SegmentSettings withColorReset(SegmentSettings settings);
// Writes the settings of the segment with the adjust key of the suffix.
void updateAdjustSettings(TimelineController& controller, const std::string& segmentId,
                          const SegmentSettings& settings, const std::string& suffix);
// The colour, enhance and stabilise values of the segment back to their
// defaults in one commit; the look, transform, speed and the rest stay.
void resetAllAdjustments(TimelineController& controller, const std::string& segmentId);
// The segment's look and colour and enhance values (not its levels or
// stabilisation) given to every clip of the main sequence, in one commit.
void applyAdjustToAll(TimelineController& controller, const std::string& segmentId);

// The clip's number in the main sequence (1 for the first; 0 when it is not
// placed) and its start on the timeline.
struct AdjustHeader {
  int number = 0;
  int64_t startMs = 0;
};
AdjustHeader adjustHeaderOf(const TimelineController& controller, const std::string& segmentId);

// ---- previews of looks, effects and transitions

// The controller's preview shows the item.
bool matchesPreview(const TimelineController& controller, const LibraryDropItem& item);

enum class PreviewToggle { cleared, shown, noPlace };
// Removes the item's preview when it shows; else shows the item where an
// insertion at the time (negative: 0) would put it. noPlace: nothing to
// show it on (the preview is then cleared).
PreviewToggle togglePreview(TimelineController& controller, const LibraryDropItem& item,
                            int64_t timeMs);

// A filter tile is selected when the preview shows its look, or, with no
// preview, when the adjust target has that look.
bool filterTileSelected(const TimelineController& controller, FilterPreset preset,
                        const std::optional<std::string>& target);

// ---- labels of the tiles

std::string effectTileIcon(EffectType type);
std::string transitionTypeLabel(TransitionType type);
std::string filterPresetLabel(FilterPreset preset);
std::string captionPresetLabel(CaptionPreset preset);
// The transitions the library offers: every type but cut, in order.
std::vector<TransitionType> libraryTransitionTypes();

}  // namespace tandrel
