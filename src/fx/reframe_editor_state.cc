/*
 * Runs the logic of the crop editor's dialog: it keeps the choices and the typed range, starts a
 * planning on a worker and takes its answer back. The setters and apply do nothing while a
 * planning runs or after dispose, and a value in progress_ is what marks the state as busy. Each
 * run takes its number from run_; progress and results are checked against that number and the
 * shared life_ flag before they touch the state. Success goes to the result listener, a failure to
 * the error text.
 */
#include "fx/reframe_editor_state.h"

#include <algorithm>
#include <exception>
#include <tuple>

#include "core/app_failure.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "fx/face_reframe_service.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

// Text of blanks only gives an empty string, so the second search runs only when a non-blank
// character exists.
std::string trimmedText(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// A stored exception shows its type only when it is thrown again; error must not be null, as
// rethrow_exception requires.
bool isCancellation(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const CancelledFailure&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

SegmentReframePlanner segmentReframePlanner(const FaceReframeService& service) {
  return [service](const ReframeEditorRequest& request, int64_t startMs, int64_t endMs,
                   ReframeMode mode, bool pan, const CancelToken& cancel,
                   const std::function<void(double)>& onProgress) {
    return service.planSegmentReframe(request.outputWidth, request.outputHeight, request.asset,
                                      cancel, startMs, endMs, mode, onProgress, pan);
  };
}

ReframeMode reframeEditorStartMode(ReframeMode mode, bool overlay) {
  switch (mode) {
    case ReframeMode::center:
    case ReframeMode::autoFace:
      return mode;
    case ReframeMode::autoFaceMulti:
      return overlay ? ReframeMode::autoFace : mode;
    case ReframeMode::manual:
    case ReframeMode::fitBlur:
    case ReframeMode::fitBlack:
      break;
  }
  return ReframeMode::autoFace;
}

std::pair<std::string, std::string> reframeEditorInitialSpan(const ReelSegment& segment,
                                                             int64_t playheadSourceMs) {
  const int64_t length = segment.endMs - segment.startMs;
  const int64_t offset = playheadSourceMs - segment.startMs;
  // In a segment of 10000..16000 a playhead at 12500 gives 2500 to 6000; a playhead on the out
  // point or outside the segment gives 0 to 6000.
  const int64_t from = offset >= 1 && offset < length ? offset : 0;
  return {formatTimecode(from, true), formatTimecode(std::max<int64_t>(length, 0), true)};
}

// The later members read request_, as the parameter has been moved from by then; this relies on
// request_ being declared before them.
ReframeEditorDialogState::ReframeEditorDialogState(ReframeEditorRequest request,
                                                   SegmentReframePlanner planner)
    : request_(std::move(request)),
      planner_(std::move(planner)),
      mode_(reframeEditorStartMode(request_.startMode, request_.overlay)),
      pan_(request_.facePan) {
  std::tie(from_, to_) = reframeEditorInitialSpan(request_.segment, request_.sourceTimeMs);
}

ReframeEditorDialogState::~ReframeEditorDialogState() { dispose(); }

void ReframeEditorDialogState::dispose() {
  if (disposed_) return;
  disposed_ = true;
  *life_ = false;
  // Late answers see either the cleared life_ flag or a newer run number and return. They must
  // test life_ first, because run_ itself is gone once the object is destroyed.
  ++run_;
  if (token_) token_->cancel();
  onChanged_ = {};
  onResult_ = {};
  std::string().swap(from_);
  std::string().swap(to_);
}

bool ReframeEditorDialogState::showsPanSwitch() const { return isAutoFaceReframe(mode_); }

void ReframeEditorDialogState::setWholeClip(bool whole) {
  if (busy() || disposed_) return;
  wholeClip_ = whole;
  error_.reset();
  changed();
}

void ReframeEditorDialogState::setMode(ReframeMode mode) {
  if (busy() || disposed_) return;
  mode_ = mode;
  changed();
}

void ReframeEditorDialogState::setPanBetweenFaces(bool on) {
  if (busy() || disposed_) return;
  pan_ = on;
  changed();
}

void ReframeEditorDialogState::setFromText(std::string text) {
  if (busy() || disposed_) return;
  from_ = std::move(text);
  error_.reset();
  changed();
}

void ReframeEditorDialogState::setToText(std::string text) {
  if (busy() || disposed_) return;
  to_ = std::move(text);
  error_.reset();
  changed();
}

std::optional<std::pair<int64_t, int64_t>> ReframeEditorDialogState::rangeToApply() const {
  const ReelSegment& segment = request_.segment;
  // The whole clip skips the length check below, so a segment shorter than 300 ms can still be
  // planned this way.
  if (wholeClip_) return std::make_pair(segment.startMs, segment.endMs);
  const auto from = tryParseTimecode(trimmedText(from_));
  const auto to = tryParseTimecode(trimmedText(to_));
  if (!from || !to) return std::nullopt;
  const int64_t length = segment.endMs - segment.startMs;
  if (*from < 0 || *to > length || *to - *from < kMinRangeMs) return std::nullopt;
  // Offsets 2500 and 6000 in a segment of 10000..16000 give 12500..16000.
  return std::make_pair(segment.startMs + *from, segment.startMs + *to);
}

void ReframeEditorDialogState::apply() {
  if (busy() || disposed_) return;
  const auto range = rangeToApply();
  if (!range) {
    error_ = currentTexts().invalidClipRange();
    changed();
    return;
  }
  const CancelToken token;
  token_ = token;
  error_.reset();
  // From here on busy() is true, so a listener that calls apply again from changed() starts no
  // second run.
  progress_ = 0.0;
  const uint64_t run = ++run_;
  changed();

  const std::weak_ptr<bool> alive = life_;
  auto onProgress = [this, alive, run](double fraction) {
    postToMain([this, alive, run, fraction] {
      const auto live = alive.lock();
      // A report may still be queued when its run has finished; without the progress_ test it
      // would turn the idle state busy again.
      if (!live || !*live || run != run_ || !progress_) return;
      progress_ = std::clamp(fraction, 0.0, 1.0);
      changed();
    });
  };
  // The worker gets copies of the planner, the request and the choices, so it reads no member
  // while the main thread goes on.
  runInBackground(
      [planner = planner_, request = request_, range = *range, mode = mode_, pan = pan_, token,
       onProgress = std::move(onProgress)] {
        ReframeSettings settings =
            planner(request, range.first, range.second, mode, pan, token, onProgress);
        // An overlay's settings also record the output aspect, for example 1080 / 1920 = 0.5625;
        // the height test avoids a division by zero.
        if (request.overlay && request.outputHeight > 0) {
          settings.aspect = double(request.outputWidth) / double(request.outputHeight);
        }
        return settings;
      },
      [this, alive, run, range](Result<ReframeSettings> result) {
        const auto live = alive.lock();
        if (!live || !*live || run != run_) return;
        if (result.ok()) {
          finished(nullptr, result.value(), range);
        } else {
          finished(result.error(), std::nullopt, std::nullopt);
        }
      });
}

void ReframeEditorDialogState::finished(std::exception_ptr error,
                                        std::optional<ReframeSettings> settings,
                                        std::optional<std::pair<int64_t, int64_t>> range) {
  progress_.reset();
  if (error) {
    if (!isCancellation(error)) error_ = userMessageOf(error);
    changed();
    return;
  }
  ReframeEditorResult result{.reframe = std::move(*settings), .startMs = {}, .endMs = {}};
  // wholeClip_ still has the value that apply saw, because the setters refuse changes while busy.
  if (!wholeClip_ && range) {
    result.startMs = range->first;
    result.endMs = range->second;
  }
  changed();
  if (onResult_) onResult_(std::move(result));
}

void ReframeEditorDialogState::cancel() {
  if (!busy()) return;
  if (token_) token_->cancel();
  // Idle at once; whatever the cancelled run still answers is dropped.
  ++run_;
  progress_.reset();
  changed();
}

void ReframeEditorDialogState::changed() {
  if (onChanged_) onChanged_();
}

}  // namespace tandrel
