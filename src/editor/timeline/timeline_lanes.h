#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/shared_list.h"
#include "timeline/selected_item.h"
#include "timeline/track.h"

namespace tandrel {

class TimelineController;
struct CaptionCue;
struct EditorSnapshot;
struct MediaAsset;
struct PlacedSegment;
struct ReelComposition;
struct TimelineLayout;

// A tile's text (its label, a file's path): shared, read-only, by the tile
// and its copies, so a tile copied for an item that only moved makes no new
// text.
class TileText {
 public:
  TileText() = default;
  TileText(std::string text)  // NOLINT(google-explicit-constructor)
      : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}
  TileText(const char* text)  // NOLINT(google-explicit-constructor)
      : TileText(std::string(text)) {}

  const std::string& str() const { return text_ ? *text_ : emptyText(); }
  operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
  bool empty() const { return !text_; }

  friend bool operator==(const TileText& a, const TileText& b) {
    return a.text_ == b.text_ || a.str() == b.str();
  }
  friend bool operator==(const TileText& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const TileText& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const TileText& a, const char* b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& out, const TileText& label);

 private:
  static const std::string& emptyText();

  std::shared_ptr<const std::string> text_;
};

// One item on a timeline lane, as the view draws and hit-tests it. A plain
// value, rebuilt with the lanes.
struct TimelineTile {
  std::optional<std::string> id;  // none: a caption line without id
  SelectionKind kind = SelectionKind::segment;
  int64_t startMs = 0;
  int64_t endMs = 0;
  TileText label;
  uint32_t color = 0;  // 0xRRGGBB
  bool draggable = false;
  bool trimmable = false;
  std::optional<std::string> assetId;
  // Source span: a segment's in and out points, a video clip's in point, an
  // audio clip's offset.
  std::optional<int64_t> sourceInMs;
  std::optional<int64_t> sourceOutMs;
  double speed = 1;
  bool isAudio = false;
  // Media file whose waveform the tile shows.
  std::optional<TileText> waveformSource;
  // Keyframe times on the timeline, ascending.
  std::vector<int64_t> keyframeTimesMs;
  // The item is in a group or has linked items (the link badge).
  bool linked = false;

  SelectedItem selectedItem() const { return {kind, id}; }
  bool operator==(const TimelineTile&) const = default;
};

// One row of the timeline: a track lane, a caption lane or the main lane.
struct TimelineLane {
  static constexpr double kTrackHeight = 36;
  static constexpr double kMainHeight = 52;

  std::optional<std::string> captionKey;  // caption lanes only ("" the first)
  std::optional<Track> track;             // track lanes only
  std::optional<Track> mainTrack;         // the main lane only
  bool isMain = false;
  std::string label;
  std::string_view icon;  // ligature of the icon font
  double height = kTrackHeight;
  // The lane's track is locked: its tiles offer no move, trim, slip or slide.
  bool locked = false;
  // By start; caption tiles are shared while the cues stay the same.
  SharedList<TimelineTile> tiles;
  // reachMs[i]: the latest end among tiles 0..i (a binary search finds the
  // first tile that may reach a time).
  SharedList<int64_t> reachMs;

  bool isCaption() const { return captionKey.has_value(); }
  bool operator==(const TimelineLane&) const = default;
};

using CaptionCueList = std::vector<CaptionCue>;

// The ligature of the icon that stands for a track kind.
std::string_view trackKindIcon(TrackKind kind);

// Whether two pointers give the same cue list: the same object under the
// same owner (a list changed in place is handed out under a new owner).
bool sameCueList(const std::shared_ptr<const CaptionCueList>& a,
                 const std::shared_ptr<const CaptionCueList>& b);

// What the last lane build made, kept for the next one:
// - the caption tiles of the last cue list, by lane key: a build with the
//   same list makes no caption tile, nor one with another list whose cues
//   the tiles still show as they are; cues that only moved get copies of
//   their tiles at the new times (sharing their labels), and lanes none of
//   whose cues moved keep their lists;
// - the track lanes' tiles, by track id, with the snapshot they came from:
//   a build makes the tiles of only those tracks whose items are in a list
//   that is no longer the same shared list (a split or a paste of texts
//   leaves the others' tiles as they were);
// - the main lane's tiles with the layout and the switches they were made
//   with: the equal heads and tails of the old and new placements keep
//   their tiles (at their new times), and only the changed run between them
//   is made; the same tiles keep their lists.
struct CaptionTileCache {
  using Tiles = std::pair<SharedList<TimelineTile>, SharedList<int64_t>>;
  std::shared_ptr<const CaptionCueList> cues;
  std::map<std::string, Tiles, std::less<>> byKey;
  std::shared_ptr<const EditorSnapshot> tracksFrom;
  bool tracksLinkage = false;
  std::unordered_map<std::string, Tiles> byTrack;
  // Track lanes whose tiles the last build made (tests).
  std::size_t trackLanesBuilt = 0;

  // What the main tiles depend on besides each placement.
  struct MainInputs {
    std::shared_ptr<const EditorSnapshot> from;
    std::shared_ptr<const TimelineLayout> layout;
    bool muted = false;
    bool magnet = true;
    bool linkage = true;
    std::string locale;  // the language the labels were made in
  };
  MainInputs main;
  // In placement order, one per placement of the layout.
  Tiles mainTiles;
  // Main tiles the last build made anew (tests).
  std::size_t mainTilesBuilt = 0;
};

// The editor's switches the tiles depend on.
struct TimelineLaneFlags {
  // Main tiles are trimmable only while the magnet is off.
  bool mainMagnet = true;
  // Linked items show the link badge only while linkage is on.
  bool linkage = true;
};

// The lanes of the controller's current composition, top to bottom: the
// non-audio tracks from the last listed up, the caption lanes (while
// captions are on and there are cues), the main lane, the audio tracks in
// list order.
std::vector<TimelineLane> timelineLanes(const TimelineController& controller,
                                        const std::map<std::string, MediaAsset>& assetsById,
                                        const std::shared_ptr<const CaptionCueList>& captionCues,
                                        CaptionTileCache& captionCache, TimelineLaneFlags flags);

// The label of a main-sequence tile: "HOOK", the compound clip's text and
// the speed ("2.0x") joined with " · ", else the word for a clip.
std::string segmentLabel(const PlacedSegment& placement, const ReelComposition& composition);
// A speed as the tiles show it: "2.0", "1.5", "0.25".
std::string speedText(double speed);

// The label of the lane of a caption key.
std::string captionLaneLabel(std::string_view key);

// The stretch of time a lane shows differently from before, ends included:
// the span of the tiles between the equal heads and tails of both tile
// lists (a tile covers its own span only, so everything outside it looks
// the same), all of time when the lane's own fields differ, nothing when it
// shows the same.
struct LaneChange {
  int64_t fromMs = INT64_MIN;
  int64_t toMs = INT64_MAX;
  bool operator==(const LaneChange&) const = default;
};
std::optional<LaneChange> laneChange(const TimelineLane& before, const TimelineLane& after);

// True when a selected tile shows its trim handles: trimmable on an unlocked
// lane.
bool tileOffersHandles(const TimelineTile& tile, const TimelineLane& lane);

}  // namespace tandrel
