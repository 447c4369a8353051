/*
 * Fits a music clip to the length of the rest of the timeline by applying a remix plan, and can
 * undo that. Both changes look the clip up by id, edit a copy and commit it through
 * updateAudioClip; they return false without committing when there is nothing to do.
 */
#include "timeline/ops/audio_remix.h"

#include <algorithm>

#include "audio/remix_plan.h"
#include "timeline/ops/audio_clips.h"
#include "timeline/reel_composition.h"
#include "timeline/timed_clips.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_layout.h"

namespace tandrel {
namespace {

constexpr int64_t kCutFadeOutMs = 1500;

}  // namespace

int64_t remixFitTargetMs(const TimelineController& controller, const AudioClip& clip) {
  // The clip itself does not count: the music is fitted to the rest.
  ReelComposition rest = controller.composition();
  std::vector<AudioClip> others;
  for (const AudioClip& other : rest.audioClips)
    if (other.id != clip.id) others.push_back(other);
  rest.audioClips = std::move(others);
  // Measured from the clip's start: other material ending at 62000 and a start of 2000 give 60000.
  // The result is zero or negative when the clip starts at or after that end.
  return std::max(controller.layout().mainEnd(), overlayEnd(rest)) - clip.start;
}

std::optional<AudioClip> currentAudioClip(const TimelineController& controller,
                                          const std::string& clipId) {
  for (const AudioClip& clip : controller.composition().audioClips)
    if (clip.id == clipId) return clip;
  return std::nullopt;
}

bool applyRemixPlan(TimelineController& controller, const std::string& clipId,
                    const std::vector<std::pair<int64_t, int64_t>>& plan) {
  auto clip = currentAudioClip(controller, clipId);
  if (!clip || plan.empty()) return false;
  // A single piece is a plain cut, so it gets a fade-out unless the clip already has one.
  if (plan.size() == 1 && clip->fadeOut == 0) clip->fadeOut = kCutFadeOutMs;
  clip->duration = remixLength(plan);
  clip->sourceOffset = plan.front().first;
  // Pieces are stored only from two up, so a plain cut leaves the list empty and resetRemix then
  // returns false.
  clip->remixPieces = plan.size() >= 2 ? plan : std::vector<std::pair<int64_t, int64_t>>{};
  updateAudioClip(controller, *clip);
  return true;
}

bool resetRemix(TimelineController& controller, const std::string& clipId) {
  auto clip = currentAudioClip(controller, clipId);
  if (!clip || clip->remixPieces.empty()) return false;
  // The offset has to be read before the pieces are cleared. The duration set by the plan stays.
  clip->sourceOffset = clip->remixPieces.front().first;
  clip->remixPieces = {};
  updateAudioClip(controller, *clip);
  return true;
}

}  // namespace tandrel
