#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "captions/caption_track.h"
#include "color/color_adjustments.h"
#include "color/grade_graph.h"
#include "core/json_fwd.h"
#include "core/shared_list.h"
#include "core/shared_map.h"
#include "timeline/audio_mix_settings.h"
#include "timeline/canvas_background.h"
#include "timeline/overlay_items.h"
#include "timeline/reel_segment.h"
#include "timeline/segment_settings.h"
#include "timeline/timed_clips.h"
#include "timeline/track.h"

namespace tandrel {

// The segments folded into a compound clip, with their settings taken out of
// the composition's map while they are folded.
struct CompoundClip {
  SharedList<ReelSegment> segments{};
  SharedMap<std::string, SegmentSettings> settingsBySegment{};

  bool operator==(const CompoundClip&) const = default;
};

// The reel's multicam group: the main angle and each other angle's offset.
struct MulticamSetup {
  std::string masterId{};
  SharedMap<std::string, int64_t> offsets{};

  bool operator==(const MulticamSetup&) const = default;
};

// The whole edit of one reel beyond its list of segments. An immutable value:
// an edit copies it and replaces fields; lists and maps are shared with the
// compositions made from it, so unchanged parts cost nothing and "the same
// list" is `sharesWith`.
struct ReelComposition {
  Track mainTrack = defaultMainTrack();
  SharedMap<std::string, int64_t> gaps;  // segment id -> empty ms before it
  SharedMap<std::string, CompoundClip> compoundClips{};
  SharedList<SharedList<std::string>> groups{};
  std::optional<MulticamSetup> multicam{};
  ColorAdjustments colorAdjustments{};
  std::optional<GradeGraph> gradeGraph{};
  SharedList<int64_t> markers;  // ascending
  CaptionTrack captions{};
  SharedList<TextOverlay> texts{};
  SharedList<ImageOverlay> images{};
  SharedList<Track> tracks{};  // extra tracks in display order, never the main track
  SharedList<VideoClip> videos{};
  SharedList<EffectClip> effects{};
  SharedMap<std::string, SegmentSettings> settingsBySegment{};
  SharedList<AudioClip> audioClips{};
  AudioMixSettings audioMix{};
  std::optional<std::string> lutPath{};
  int64_t backgroundColor = 0xFF000000;  // ARGB
  std::optional<CanvasBackground> canvasBackground{};

  // The settings of a segment, or the defaults when it has no entry.
  const SegmentSettings& segmentSettings(const std::string& segmentId) const;
  ReelComposition withSegmentSettings(const std::string& segmentId,
                                      const SegmentSettings& settings) const;
  // "__main__" gives the main track; else the first listed track with the id.
  std::optional<Track> trackById(std::string_view id) const;
  // Every item on a track of a kind that can hold it; missing default tracks
  // are appended in the order first needed. Always a new composition; lists
  // that need no change stay shared. `resolved`, when given, is a result of
  // this function (the state before an edit): lists shared with it are not
  // checked again while the track list is shared too.
  ReelComposition withDefaultTracks(const ReelComposition* resolved = nullptr) const;
  // Without disabled texts, images, videos and audio clips.
  ReelComposition withoutDisabledItems() const;
  // The main track, then the audio and video tracks in list order.
  std::vector<Track> soundTracks() const;
  bool anySoundTrackSolo() const;

  bool operator==(const ReelComposition&) const = default;
};

// The composition with `item` in place of every item of its kind with its id
// (items: VideoClip, ImageOverlay, TextOverlay, EffectClip, AudioClip).
template <class Item>
ReelComposition replaceItemById(const ReelComposition& composition, const Item& item);

// The item on another track at a new start; overlays keep their length.
VideoClip moveItemTo(const VideoClip& item, const std::string& trackId, int64_t start);
ImageOverlay moveItemTo(const ImageOverlay& item, const std::string& trackId, int64_t start);
TextOverlay moveItemTo(const TextOverlay& item, const std::string& trackId, int64_t start);
EffectClip moveItemTo(const EffectClip& item, const std::string& trackId, int64_t start);
AudioClip moveItemTo(const AudioClip& item, const std::string& trackId, int64_t start);

// The segments in main-sequence order whose source end is after their start
// and whose settings have a beautify level above 0.
std::vector<ReelSegment> segmentsWithBeauty(const std::vector<ReelSegment>& segments,
                                            const ReelComposition& composition);

// The caption track without the lines whose ids are in the set, marked
// edited; none when it has no line list or no line with such an id.
std::optional<CaptionTrack> captionsWithoutLines(const CaptionTrack& track,
                                                 const std::set<std::string>& lineIds);

// The JSON form, version 3.
Json toJson(const ReelComposition& composition);
// Compact JSON text of toJson.
std::string encode(const ReelComposition& composition);
// Reads a JSON object by the composition's rules; throws JsonReadError on a
// wrong type, a missing required key or an unknown strict enumeration name.
ReelComposition reelCompositionFromJson(const Json& json);
// Parses stored text (none or empty gives the default composition) and puts
// every item on a default track. Throws JsonReadError, also for text that is
// not JSON.
ReelComposition decodeReelComposition(const std::optional<std::string>& text);

}  // namespace tandrel
