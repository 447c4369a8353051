#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transcribe/transcript.h"

namespace tandrel {

// The plain text of a cue: markup tags removed (before the entities &amp;
// &lt; &gt; &nbsp; are decoded, so an encoded tag stays as text), runs of
// white space made one blank, trimmed.
std::string cleanCueText(std::string_view text);

// Milliseconds of a WebVTT inline time "[h:]m:ss.mmm".
int64_t parseInlineTimestamp(std::string_view time);

// The words of a word-timed WebVTT line: the text before the first inline
// timestamp belongs to the cue's start, each timestamp starts the text
// after it, the last piece runs to the cue's end.
std::vector<TranscriptWord> parseTimedCueLine(std::string_view line, int64_t cueStart,
                                              int64_t cueEnd);

// One segment per SRT cue with text, its words spread over the cue.
std::vector<TranscriptSegment> parseSrtCues(std::string_view text);

// WebVTT cues: plain cues without the lines that repeat the previous cue's
// last line (rolling captions) and without cues under 50 ms; word-timed
// cues give one segment per timed line.
std::vector<TranscriptSegment> parseVttCues(std::string_view text);

// A subtitle file as a transcript: WebVTT when the name ends with ".vtt" (any
// case) or the text starts with "WEBVTT", else SRT; a leading byte-order
// mark is ignored. Throws ValidationFailure when no cue yields text.
// A subtitle file's text. A file that cannot be read throws
// std::filesystem::filesystem_error; one that is not UTF-8 ValidationFailure.
std::string readUtf8TextFile(const std::string& path);

Transcript parseSubtitleFile(std::string_view text, std::string_view fileName,
                             TranscriptSource source = TranscriptSource::imported,
                             std::optional<std::string> language = std::nullopt);

}  // namespace tandrel
