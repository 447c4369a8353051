#pragma once

#include <set>
#include <string>

#include "preview/task.h"

namespace tandrel {

class MediaPlayer;
struct VoiceEffect;

// Puts the audio filter of a voice effect and a pan (-1..1) on a media
// player; yields whether that filter is in force. A text libmpv refused is
// remembered for the rest of the run and never sent again: the player then
// plays without a filter. A text is sent only when it differs from the one
// last applied to that player. Apply filters once the player's file is
// open: before that libmpv accepts any text. The player must outlive the
// call. Main thread only.
Task<bool> setPlayerAudioFilter(MediaPlayer& player, VoiceEffect effect, double pan);

// The same for a filter text ("lavfi=[...]"; empty for none).
Task<bool> applyPlayerAudioFilter(MediaPlayer& player, std::string text);

// The filter texts libmpv refused so far, shared by every media player.
const std::set<std::string>& refusedAudioFilters();

}  // namespace tandrel
