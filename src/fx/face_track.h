#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_fwd.h"
#include "core/shared_list.h"

namespace tandrel {

struct FaceBox;
struct FaceTrackData;

// One tracked face as an ellipse; centre and radii are fractions of the
// frame (rx of its width, ry of its height). Radii of 0 while the face is
// absent.
struct FaceEllipse {
  double cx = 0.5;
  double cy = 0.5;
  double rx = 0;
  double ry = 0;

  // The ellipse over a detected face: centred a little above the box's
  // centre (by 0.06 of its height), 0.62 of its width and 0.72 of its height
  // as radii, so it covers the face without the hair and neck.
  static FaceEllipse fromBox(const FaceBox& box);
  // "FaceEllipse(cx, cy, rx, ry)", each with exactly three decimals.
  std::string toString() const;

  bool operator==(const FaceEllipse&) const = default;
};

// A face at a time, in ms from the start of the segment's source range.
struct FaceEllipseKeyframe {
  int64_t t = 0;
  FaceEllipse ellipse{};

  bool operator==(const FaceEllipseKeyframe&) const = default;
};

// One tracked person, keys sorted by time.
struct FaceEllipseTrack {
  std::vector<FaceEllipseKeyframe> keys;

  bool operator==(const FaceEllipseTrack&) const = default;
};

// The faces of one segment and the frame size the tracks refer to (even, at
// least 2).
struct FaceTrackSet {
  std::vector<FaceEllipseTrack> tracks;
  int frameWidth = 2;
  int frameHeight = 2;
  double medianFaceHeight = 0;  // fraction of the frame height

  // Up to three followed faces of the samples of `data` inside [start, end]
  // (times of the keys from start). width and height are the source's size
  // as recorded (0 when unknown: the track's own size is taken); a size
  // recorded rotated against the track is turned back.
  static FaceTrackSet fromTrackData(const FaceTrackData& data, int64_t start, int64_t end,
                                    int width, int height);

  bool operator==(const FaceTrackSet&) const = default;
};

// The faces for skin beautify of a reel's segments, by segment id.
using FaceTracks = std::map<std::string, FaceTrackSet>;

// One detected face in one sampled frame; fractions of the analysed frame,
// origin top-left, y down.
struct FaceBox {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  double score = 0;  // detector confidence, 0..1

  Json toJson() const;
  static FaceBox fromJson(const Json& json);
  bool operator==(const FaceBox&) const = default;
};

// One sampled frame: its source time and the faces seen in it, in the order
// the tracker gave them (possibly none).
struct FaceTrackSample {
  int64_t tMs = 0;
  SharedList<FaceBox> faces{};

  Json toJson() const;
  static FaceTrackSample fromJson(const Json& json);
  bool operator==(const FaceTrackSample&) const = default;
};

// The faces of one span of one source file (times in ms of the source), as
// the face tracker prints them and the face-track cache stores them.
struct FaceTrackData {
  int width = 0;
  int height = 0;
  int64_t startMs = 0;
  int64_t endMs = 0;
  double fps = 0;
  std::string detector{};  // empty when the tracker names none
  SharedList<FaceTrackSample> samples{};

  // The face-track document: version 1, keys in their fixed order.
  Json toJson() const;
  // Throws FaceTrackFormatError with one of the reader's fixed messages.
  static FaceTrackData fromJson(const Json& json);

  // Width over height; 16/9 when the height is 0.
  double aspect() const;
  // The samples with start <= tMs <= end, the span replaced by [start, end].
  FaceTrackData slice(int64_t start, int64_t end) const;

  bool operator==(const FaceTrackData&) const = default;
};

// A face-track document that cannot be read. The message is one of the
// reader's fixed texts ("facetrack: ..."), meant for logs and failure
// details, not for the user.
class FaceTrackFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The number under `key` of a face object; absent, null or not a number
// throws FaceTrackFormatError `facetrack: "<key>" bukan angka`.
double readFaceNumber(const Json& face, std::string_view key);

// The whole standard output of a tracker run as a document; throws
// FaceTrackFormatError.
FaceTrackData parseFaceTrackerOutput(std::string_view text);

// The boxes of one followed face by sample time (ms of the source).
using FaceBoxesByTime = std::map<int64_t, FaceBox>;

// One key per sample time (times from `start`): where the face has a box,
// the mean of its ellipses at the previous, this and the next sample time;
// elsewhere zero radii at its last centre (before its first box, at the
// centre of the first box). No keys without boxes.
std::vector<FaceEllipseKeyframe> buildFaceEllipseKeys(const FaceBoxesByTime& boxes,
                                                      const std::vector<int64_t>& sampleTimes,
                                                      int64_t start);

// The keys without those the straight line between their kept neighbours
// gives within 0.004 in each of cx, cy, rx and ry (first and last always
// kept). Walks its spans with an explicit stack: depth does not follow the
// length of the track.
std::vector<FaceEllipseKeyframe> simplifyFaceEllipseKeys(
    const std::vector<FaceEllipseKeyframe>& keys);

}  // namespace tandrel
