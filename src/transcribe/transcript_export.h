#pragma once

#include <string>
#include <string_view>

namespace tandrel {

struct Transcript;

// The layouts a transcript is saved in; each value's name is its file
// extension.
enum class TranscriptFormat { txt, srt, vtt };

// "txt", "srt" or "vtt".
std::string_view transcriptFormatExtension(TranscriptFormat format);

// The file text: plain text (one line per segment), numbered SRT blocks or
// WebVTT cues. A segment's text is its words joined by blanks, as stored;
// lines end with a line feed only.
std::string transcriptExportText(const Transcript& transcript, TranscriptFormat format);

}  // namespace tandrel
