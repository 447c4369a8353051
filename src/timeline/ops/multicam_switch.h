#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tandrel {

class TimelineController;
struct MulticamSetup;
struct SpeakerSwitch;

// Shows another angle of the multicam group from a timeline time on, keeping
// the moment of the take: within the first 100 ms of a segment the whole
// segment switches (keeping its id), later the segment is cut there and the
// rest plays from the angle under a new id. False, committing nothing, when
// there is no group or it lacks the angle, the segment there is not an angle
// or already plays it, less than 100 ms of it remain, or the angle has no
// material for the moment.
bool switchAngleAt(TimelineController& controller, int64_t timeMs, const std::string& angleId,
                   std::optional<std::string> key = {});
// Puts the group into the composition (nothing removes it); commits.
void setMulticam(TimelineController& controller, std::optional<MulticamSetup> setup);
// Switches every angle segment to the speaker of each moment, one commit per
// switch under the key "auto-switch". Answers the number of switches made.
int autoSwitchCuts(TimelineController& controller, const std::vector<SpeakerSwitch>& speakers);

}  // namespace tandrel
