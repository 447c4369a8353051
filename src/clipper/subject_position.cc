/*
 * Locates the speaker in video frames by asking a Gemini model. A frame is extracted to a JPEG on
 * disk, read back as bytes, base64-encoded into a JSON request, and the reply is reduced to two
 * fractions. detectSubjectPositions takes the frames one after another through a shared scratch
 * folder, while askSubjectPosition handles a single image and touches no files. Failures travel as
 * exceptions, so one bad frame discards the positions collected before it.
 */
#include "clipper/subject_position.h"

#include <glib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "core/ffmpeg_service.h"
#include "core/scratch_folder.h"

namespace tandrel {
namespace {

const char* const kSubjectPrompt =
    "Ini satu frame video. Di mana posisi subjek utama (wajah/orang yang bicara)? Jawab "
    "koordinat pusatnya sebagai pecahan 0..1 (x dari kiri, y dari atas).";

std::string base64Of(const std::string& bytes) {
  // GLib allocates the encoded text, so it is released with g_free once the return value has been
  // copied out.
  std::unique_ptr<gchar, decltype(&g_free)> text(
      g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), &g_free);
  return text.get();
}

// A coordinate of the answer: 0.5 when absent or null, else a number
// clamped to 0..1.
double coordinateOf(const Json& answer, const char* name) {
  const auto it = answer.find(name);
  if (it == answer.end() || it->is_null()) return 0.5;
  if (!it->is_number()) failInvalidAnswer(answer, std::string(name) + " is not a number");
  // An answer of 1.2 becomes 1.0 and -0.1 becomes 0.0, so a slight overshoot by the model does not
  // fail the run.
  return std::clamp(it->get<double>(), 0.0, 1.0);
}

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the frame " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

SubjectPosition askSubjectPosition(const GeminiClient& client, const std::string& jpegBytes) {
  const Json schema = {{"type", "OBJECT"},
                       {"properties", {{"x", {{"type", "NUMBER"}}}, {"y", {{"type", "NUMBER"}}}}},
                       {"required", Json::array({"x", "y"})}};
  GeminiJsonRequest request;
  request.temperature = 0.0;
  Json image = Json::object();
  image["inlineData"] = {{"mimeType", "image/jpeg"}, {"data", base64Of(jpegBytes)}};
  request.extraParts.push_back(std::move(image));
  const Json answer = client.generateJson(kSubjectPrompt, schema, request).decodeJson();
  // Without this check an array or a bare number would have no x or y to find and would pass as
  // the centre, 0.5 and 0.5.
  if (!answer.is_object()) failInvalidAnswer(answer, "the answer is not an object");
  return {coordinateOf(answer, "x"), coordinateOf(answer, "y")};
}

std::vector<std::pair<std::string, SubjectPosition>> detectSubjectPositions(
    const GeminiClient& client, const FfmpegService& ffmpeg,
    const std::vector<SubjectFrame>& frames) {
  // Declared outside the loop so that the frames share one folder, which outlives the last read.
  const ScratchFolder folder("tandrel_crop");
  std::vector<std::pair<std::string, SubjectPosition>> positions;
  for (const SubjectFrame& frame : frames) {
    const auto file = folder.path() / (frame.segmentId + ".jpg");
    ffmpeg.extractFrame(frame.sourcePath, file.string(), frame.atMs, 480);
    positions.emplace_back(frame.segmentId, askSubjectPosition(client, readBytes(file)));
  }
  return positions;
}

}  // namespace tandrel
