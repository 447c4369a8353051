#pragma once

#include <optional>
#include <string>

#include "captions/caption_enums.h"
#include "captions/caption_line.h"
#include "captions/caption_style.h"
#include "captions/caption_translation.h"
#include "core/json_fwd.h"
#include "core/shared_list.h"

namespace tandrel {

// The captions of one composition. The default value is the caption track of
// an empty composition (captions off, no lines).
struct CaptionTrack {
  bool enabled = false;
  CaptionStyle style;
  CaptionHighlight highlight = CaptionHighlight::karaoke;
  int wordsPerLine = 4;
  double y = 0.72;
  double x = 0.5;
  SharedList<std::string> keywords;
  TextAnimation lineAnimation = TextAnimation::none;
  std::optional<CaptionTranslation> translation;
  // None: no lines generated yet (they are derived from the transcripts).
  std::optional<SharedList<CaptionLine>> lines;
  bool synced = false;  // line times follow the transcript
  bool edited = false;  // the lines hold changes by hand

  bool operator==(const CaptionTrack&) const = default;
};

// The bilingual second track: only for a track that is on and has a
// translation in bilingual mode.
std::optional<CaptionTrack> secondaryTrack(const CaptionTrack& track);

Json toJson(const CaptionTrack& track);
// Reads the object under "captions" (an empty object for a missing key).
// Lines are sorted by start. A wrong type throws JsonReadError.
CaptionTrack captionTrackFromJson(const Json& json);

// The key under which keywords and words are compared: the text in lower case.
std::string keywordKey(std::string_view text);

}  // namespace tandrel
