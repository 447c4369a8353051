/*
 * Applies a filter text to a player and reports whether that text is in force. A text first passes
 * the process-wide set of refusals, then the comparison with the player's last applied text, and
 * only then reaches libmpv. A new refusal updates both records.
 */
#include "preview/player_audio_filter.h"

#include <vector>

#include "audio/voice_filters.h"
#include "core/logging.h"
#include "preview/media_player.h"
#include "preview/mpv_core.h"

namespace tandrel {
namespace {

std::set<std::string>& refused() {
  static std::set<std::string> texts;
  return texts;
}

}  // namespace

const std::set<std::string>& refusedAudioFilters() { return refused(); }

Task<bool> setPlayerAudioFilter(MediaPlayer& player, VoiceEffect effect, double pan) {
  co_return co_await applyPlayerAudioFilter(player, playerAudioFilterText(effect, pan));
}

Task<bool> applyPlayerAudioFilter(MediaPlayer& player, std::string text) {
  // A text refused before is swapped for the empty one, which removes any older filter and makes
  // the result false.
  const std::string wanted = refused().contains(text) ? std::string() : text;
  if (player.appliedAudioFilter() == wanted) co_return wanted == text;
  if (!player.backedByLibmpv()) co_return text.empty();
  // Recorded before the first wait, so a call arriving meanwhile compares against the newest
  // request.
  player.appliedAudioFilter() = wanted;
  try {
    if (wanted.empty()) {
      co_await player.setProperty("af", "");
      co_return text.empty();
    }
    bool refusedNow = false;
    try {
      // Setting the property takes any text and leaves a chain that fails
      // to build; the command reports the failure and keeps the old chain.
      std::vector<std::string> command{"af", "set", wanted};
      co_await player.command(std::move(command));
    } catch (const MpvError& error) {
      logger("MediaPlayer").warning("audio filter refused: " + wanted + " (" + error.what() + ")");
      refusedNow = true;
    }
    if (!refusedNow) co_return true;
    refused().insert(wanted);
    player.appliedAudioFilter().clear();
    // The refused command left the previous chain running, so it is cleared explicitly.
    co_await player.setProperty("af", "");
    co_return false;
  } catch (...) {
    co_return false;
  }
}

}  // namespace tandrel
