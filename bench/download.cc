// A 200 MB download from a local server: the resumable downloader (with and
// without its SHA-256 check) against the curl program fetching the same
// address in the same run.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "core/http_client.h"
#include "media/file_sha256.h"
#include "media/resumable_downloader.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

// Fetches one 200 MiB (209,715,200 byte) file with the curl program and with ResumableDownloader,
// so that their throughput can be compared. Both use the file and server of a shared Fixture.
constexpr size_t kBytes = size_t{200} << 20;

struct Fixture {
  Fixture() {
    std::string content(kBytes, '\0');
    // Marks the start of every 4096-byte block with the low 8 bits of its block number: byte 4096
    // holds 1, and the pattern repeats after 256 blocks, at 1 MiB.
    for (size_t i = 0; i < content.size(); i += 4096) content[i] = static_cast<char>(i >> 12);
    testing::writeFile(dir / "expected", content);
    server.serveFile("/file", std::move(content));
  }
  testing::TempDir dir;
  testing::FakeHttpServer server;
};

// Built on the first call and shared from then on; callers fetch it ahead of their timed loop.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_CurlProgram(benchmark::State& state) {
  auto& f = fixture();
  auto command = "curl -s -f -o " + (f.dir / "curl.bin").string() + " " + f.server.url("/file");
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
// Wall time, since the transfer happens in a child process.
BENCHMARK(BM_CurlProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Argument 1: with the expected SHA-256.
void BM_ResumableDownloader(benchmark::State& state) {
  auto& f = fixture();
  std::optional<std::string> expected;
  // Hashed before timing starts, so only the downloader's own check counts.
  if (state.range(0) != 0) expected = sha256OfFile(f.dir / "expected");
  ResumableDownloader downloader(std::make_shared<HttpClient>());
  for (auto _ : state) {
    downloader.download(
        f.server.url("/file"), f.dir / "downloaded.bin", CancelToken(),
        [](const TransferProgress&) {}, expected);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_ResumableDownloader)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
