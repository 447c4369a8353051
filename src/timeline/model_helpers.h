#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

struct CaptionTrack;
struct MulticamSetup;
struct Reel;
struct ReelComposition;

// A time counts as at a reference time within 50 ms, both ends included.
bool isNearTime(int64_t timeMs, int64_t referenceMs);

// The gaps that keep segments at wished starts: laid out with, before each
// segment, max(0, wished start − end of the material before it) (0 without a
// wish). Only gaps above 0.
std::map<std::string, int64_t> gapsForStartTimes(
    const Reel& reel, const ReelComposition& composition,
    const std::map<std::string, int64_t>& wishedStarts);

// The number of a caption lane key, used to order, name and number lanes: 1
// for the empty (main) key, else the text after the last "-" as a whole
// number; 1048576 when it is not one, or when its successor would not fit
// in 64 bits.
int64_t captionLaneNumber(std::string_view key);
// The empty key, then the distinct other keys of the track's lines by
// number (keys of one number by text).
std::vector<std::string> captionLaneKeys(const CaptionTrack& track);
// "cap-" and n + 1, n the largest lane number in use (at least 1).
std::string nextCaptionLaneId(const CaptionTrack& track);

// The main angle first, then the other angles in map order, none repeated.
std::vector<std::string> multicamAngleIds(const MulticamSetup& setup);

}  // namespace tandrel
