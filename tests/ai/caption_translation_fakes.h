#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/json_fwd.h"
#include "support/fake_http_server.h"
#include "transcribe/transcript_segment.h"

// A scripted text model for the caption translation and keyword tests.

namespace tandrel::testing {

inline constexpr const char* kFlashGeneratePath = "/v1beta/models/gemini-2.5-flash:generateContent";

// A generateContent reply whose text is the given JSON, with token counts.
inline std::string geminiJsonReply(const Json& answer, int promptTokens = 1000,
                                   int outputTokens = 100) {
  Json part = {{"text", answer.dump()}};
  Json content = {{"parts", Json::array({part})}};
  Json candidate = {{"content", content}};
  return Json{{"candidates", Json::array({candidate})},
              {"usageMetadata",
               {{"promptTokenCount", promptTokens}, {"candidatesTokenCount", outputTokens}}}}
      .dump();
}

// The request body's user text.
inline std::string requestPrompt(const FakeHttpServer::Request& request) {
  const Json body = Json::parse(request.body);
  return body["contents"][0]["parts"].back()["text"].get<std::string>();
}

// The masked line texts of a translation request, by id.
inline std::vector<std::string> requestedLines(const FakeHttpServer::Request& request) {
  const std::string prompt = requestPrompt(request);
  const std::string marker = "Lines (JSON):\n";
  const Json lines = Json::parse(prompt.substr(prompt.find(marker) + marker.size()));
  std::vector<std::string> texts;
  for (const Json& line : lines) texts.push_back(line["text"].get<std::string>());
  return texts;
}

// Answers every line with translate(id, masked text); an empty answer
// leaves the line out of the reply.
inline FakeHttpServer::Handler translatingModel(
    std::function<std::string(int id, const std::string& text)> translate) {
  return [translate](const FakeHttpServer::Request& request) {
    const auto texts = requestedLines(request);
    Json lines = Json::array();
    for (size_t i = 0; i < texts.size(); ++i) {
      std::string text = translate(static_cast<int>(i), texts[i]);
      if (!text.empty()) lines.push_back({{"id", i}, {"text", text}});
    }
    return FakeHttpServer::Response{200, geminiJsonReply({{"lines", lines}})};
  };
}

// A segment of one word per text, 500 ms each from start.
inline TranscriptSegment spokenSegment(int64_t start, const std::vector<std::string>& words) {
  TranscriptSegment segment;
  segment.start = start;
  std::vector<TranscriptWord> list;
  int64_t at = start;
  for (const std::string& word : words) {
    list.push_back({at, at + 500, word, std::nullopt});
    at += 500;
  }
  segment.end = at;
  segment.words = std::move(list);
  return segment;
}

}  // namespace tandrel::testing
