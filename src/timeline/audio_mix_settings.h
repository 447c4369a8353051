#pragma once

#include "core/json_fwd.h"

namespace tandrel {

// The reel's audio mix.
struct AudioMixSettings {
  bool cutFades = false;     // very short fades at every cut of the main sound
  double speechEnhance = 0;  // voice clean-up strength 0..1; 0 is off
  double mainVolume = 1;     // factor of the main sequence's own sound
  bool muteMain = false;     // the main sequence's own sound left out
  bool ducking = false;      // music lowered while speech is heard
  double duckDepth = -9;     // dB, -24..-1
  bool normalize = true;     // loudness target on the finished sound
  bool denoise = false;      // noise reduction on the main sound

  // The factor applied to music while speech is active: 10^(depth / 20).
  double duckingGain() const;
  bool operator==(const AudioMixSettings&) const = default;
};

Json toJson(const AudioMixSettings& mix);
// Duck depth is limited to -24..-1 and voice clean-up to 0..1.
AudioMixSettings audioMixFromJson(const Json& json);

}  // namespace tandrel
