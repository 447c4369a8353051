#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/cancel_token.h"
#include "core/db/row_records.h"
#include "timeline/reel_segment.h"
#include "timeline/reframe_settings.h"

namespace tandrel {

class FaceReframeService;

// What the crop editor opens with.
struct ReframeEditorRequest {
  int outputWidth = 1080;
  int outputHeight = 1920;
  MediaAsset asset;
  ReframeMode startMode = ReframeMode::autoFace;
  bool facePan = false;
  int64_t sourceTimeMs = 0;  // at the playhead
  ReelSegment segment;
  bool overlay = false;  // an overlay video: no range, no split mode
};

// What the crop editor applies: the reframe and the source range (in and
// out, ms) it covers; an open end is the segment's own.
struct ReframeEditorResult {
  ReframeSettings reframe;
  std::optional<int64_t> startMs;
  std::optional<int64_t> endMs;

  bool operator==(const ReframeEditorResult&) const = default;
};

// Plans the reframe of one source span [start, end] of the request's asset
// with the mode and the pan flag. Runs on a worker thread; reports 0..1
// through onProgress on that thread and throws CancelledFailure once the
// token is cancelled.
using SegmentReframePlanner = std::function<ReframeSettings(
    const ReframeEditorRequest& request, int64_t startMs, int64_t endMs, ReframeMode mode,
    bool panBetweenFaces, const CancelToken& cancel,
    const std::function<void(double)>& onProgress)>;

// The planner of the face reframe service (a copy of it is held).
SegmentReframePlanner segmentReframePlanner(const FaceReframeService& service);

// The mode the crop editor starts in: center, autoFace and autoFaceMulti as
// given (an overlay video never starts split), autoFace for the others.
ReframeMode reframeEditorStartMode(ReframeMode mode, bool overlay);

// The range fields' first texts, offsets from the segment's in point with
// milliseconds: from the playhead when it lies inside the segment (at least
// 1 ms past the in point), else 0; to the segment's length.
std::pair<std::string, std::string> reframeEditorInitialSpan(const ReelSegment& segment,
                                                             int64_t playheadSourceMs);

// The logic of the crop editor's dialog: its choices, the range fields, and
// the planning that the apply button starts (on a worker, with progress and
// cancel). Main thread only. A planning still running when the state goes is
// cancelled and its outcome dropped.
class ReframeEditorDialogState {
 public:
  static constexpr int64_t kMinRangeMs = 300;

  ReframeEditorDialogState(ReframeEditorRequest request, SegmentReframePlanner planner);
  ~ReframeEditorDialogState();
  ReframeEditorDialogState(const ReframeEditorDialogState&) = delete;
  ReframeEditorDialogState& operator=(const ReframeEditorDialogState&) = delete;

  const ReframeEditorRequest& request() const { return request_; }
  bool wholeClip() const { return wholeClip_; }
  ReframeMode mode() const { return mode_; }
  bool panBetweenFaces() const { return pan_; }
  const std::string& fromText() const { return from_; }
  const std::string& toText() const { return to_; }
  // 0..1 while planning (busy), none while idle.
  const std::optional<double>& progress() const { return progress_; }
  bool busy() const { return progress_.has_value(); }
  const std::optional<std::string>& errorText() const { return error_; }
  // Whether the choice offers the pan switch (the face modes).
  bool showsPanSwitch() const;

  // Changes of the choices and the fields; the range ones clear the error.
  void setWholeClip(bool whole);
  void setMode(ReframeMode mode);
  void setPanBetweenFaces(bool on);
  void setFromText(std::string text);
  void setToText(std::string text);

  // The source range to plan: the whole segment, or the typed offsets
  // (trimmed, parsed as timecodes) when from >= 0, to <= the segment's
  // length and to - from >= 300 ms.
  std::optional<std::pair<int64_t, int64_t>> rangeToApply() const;

  // The apply button: an invalid range sets the error text; otherwise
  // plans on a worker and answers onResult on success, or goes back to idle
  // with the failure's message (nothing after a cancel). Does nothing while
  // busy.
  void apply();
  // Cancels the running planning; the state is idle at once and the
  // planning's outcome is dropped.
  void cancel();
  // The dialog's clean-up as it goes: cancels the held token (that of a
  // finished run too, which changes nothing), drops whatever a run still
  // answers, forgets the listeners and releases both range fields. Nothing
  // changes afterwards; the destructor does it too.
  void dispose();
  bool disposed() const { return disposed_; }

  // Told after every change of what the dialog shows.
  void setOnChanged(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }
  // Told once with the planned result.
  void setOnResult(std::function<void(ReframeEditorResult)> onResult) {
    onResult_ = std::move(onResult);
  }

 private:
  void changed();
  void finished(std::exception_ptr error, std::optional<ReframeSettings> settings,
                std::optional<std::pair<int64_t, int64_t>> range);

  ReframeEditorRequest request_;
  SegmentReframePlanner planner_;
  bool wholeClip_ = true;
  ReframeMode mode_;
  bool pan_;
  std::string from_;
  std::string to_;
  std::optional<double> progress_;
  std::optional<std::string> error_;
  std::optional<CancelToken> token_;
  // Only the run of the held token may touch the state: each apply and each
  // cancel moves this on, and an answer of an older run is dropped.
  uint64_t run_ = 0;
  bool disposed_ = false;
  std::function<void()> onChanged_;
  std::function<void(ReframeEditorResult)> onResult_;
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
};

}  // namespace tandrel
