/*
 * Links the save chooser to the transcription service: the format gives the extension, the
 * extension gives both the type group and the suggested name, and the chosen path goes to the
 * export, whose future is returned.
 */
#include "transcribe/transcript_export_flow.h"

#include "core/file_picker.h"
#include "transcribe/transcription_service.h"

namespace tandrel {

std::optional<std::future<void>> exportTranscriptAs(
    Messenger& messenger, const TranscriptionService& service, const Transcript& transcript,
    std::string_view assetTitle, TranscriptFormat format, const std::function<bool()>& stillShown) {
  const std::string extension(transcriptFormatExtension(format));
  std::string label = extension;
  // Plain ASCII arithmetic that holds for lower-case letters only; a format extension with a digit
  // in it would come out as another character.
  for (char& c : label) c = char(c - 'a' + 'A');
  const auto path = pickSaveLocation(messenger, {{label, {extension}}},
                                     std::string(assetTitle) + "." + extension);
  // Asked in this order, `stillShown` is not called at all when no place was chosen.
  if (!path || (stillShown && !stillShown())) return std::nullopt;
  return service.exportTranscript(transcript, format, *path);
}

}  // namespace tandrel
