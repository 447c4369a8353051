#pragma once

#include <cstdint>
#include <map>
#include <string>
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

// "cap-" and n + 1, n the largest lane number in use (the main lane counts
// as 1; a lane key not ending in a number as 1048576).
std::string nextCaptionLaneId(const CaptionTrack& track);

// The main angle first, then the other angles in map order, none repeated.
std::vector<std::string> multicamAngleIds(const MulticamSetup& setup);

}  // namespace tandrel
