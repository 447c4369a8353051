#pragma once

#include <string>

#include "media/file_sha256.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"

// The fake hosts behind the model store (base address server.url("/repo"))
// and the yt-dlp updater (base address server.url()).

namespace tandrel::testing {

inline constexpr const char* kYtDlpLatest = "/yt-dlp/yt-dlp/releases/latest";

// The SHA-256 of the content, through a scratch file in the folder.
inline std::string digestOf(const TempDir& scratch, const std::string& content) {
  writeFile(scratch / "digest-input", content);
  return sha256OfFile(scratch / "digest-input");
}

// Serves a model file ("ggml-small.bin") with its digest header.
inline void serveWhisperModel(FakeHttpServer& server, const TempDir& scratch,
                              const std::string& file, const std::string& content) {
  server.serveFile("/repo/resolve/main/" + file, content,
                   {.headers = {{"X-Linked-Etag", digestOf(scratch, content)}}});
}

// Serves the release "2025.01.15" whose program is the fake yt-dlp, with
// its checksum list.
inline void serveYtDlpRelease(FakeHttpServer& server, const TempDir& scratch) {
  const auto program = readFile(fixturePath("bin/yt-dlp"));
  server.redirect(kYtDlpLatest, "/yt-dlp/yt-dlp/releases/tag/2025.01.15");
  server.serveFile("/yt-dlp/yt-dlp/releases/latest/download/yt-dlp_linux", program);
  server.serveStatus("/yt-dlp/yt-dlp/releases/latest/download/SHA2-256SUMS", 200,
                     digestOf(scratch, program) + "  yt-dlp_linux\n");
}

}  // namespace tandrel::testing
