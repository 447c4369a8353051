// A 200 MB resumable Drive upload to the Drive fake on 127.0.0.1 against one
// `curl -T` PUT of the same file to the same server in the same run. The
// fake runs in a child process, so the counter "peak_growth_MiB" is the
// uploading process's own: its peak resident memory above where it started.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/http_client.h"
#include "media/drive_upload.h"
#include "media/google_auth.h"
#include "media/google_drive_client.h"
#include "support/drive_fake.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"

namespace tandrel {
namespace {

// Both benchmarks send the same file to one server, so their throughputs compare directly. The
// first to run builds a shared fixture: it writes the file, forks a child that serves the fake,
// and reads the child's port from a pipe before making the Drive client. Curl then puts the file
// to /put, while the other benchmark uploads through the client. The fixture lasts until the
// process exits, when its destructor kills the child.
constexpr int64_t kUploadBytes = int64_t{200} << 20;

// "VmRSS" or "VmHWM" of this process in KiB.
int64_t statusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The colon keeps a longer field name from matching; stoll skips the padding after it and
    // stops at the unit. A field that is not found gives 0.
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return 0;
}

struct DriveUploadBench {
  DriveUploadBench() {
    {
      // The inner scope closes the stream, so the whole file is flushed before the fork and before
      // anyone uploads it.
      std::ofstream out(dir / "upload.mp4", std::ios::binary);
      std::string block(size_t{1} << 20, '\0');
      for (int64_t i = 0; i < kUploadBytes >> 20; ++i) {
        block[0] = static_cast<char>(i);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
      }
    }
    int ports[2];
    if (pipe(ports) != 0) std::abort();
    server = fork();
    if (server == 0) {
      // The fake keeps neither request bodies nor file contents.
      testing::FakeHttpServer fake;
      fake.keepBodies(false);
      testing::DriveFake drive(fake);
      drive.keepContents(false);
      fake.handle("/put", [](const testing::FakeHttpServer::Request&) {
        return testing::FakeHttpServer::Response{.status = 201};
      });
      // The port is sent only after the handlers are set, and the parent's read blocks until it
      // arrives, so no request can come before its route exists.
      const int port = fake.port();
      (void)!write(ports[1], &port, sizeof port);
      // The child must never leave this branch, or it would return from the constructor and run
      // the benchmarks itself.
      for (;;) ::pause();
    }
    int port = 0;
    (void)!read(ports[0], &port, sizeof port);
    origin = "http://127.0.0.1:" + std::to_string(port);
    const GoogleOAuthSettings settings{.clientId = "client",
                                       .clientSecret = "secret",
                                       .authorizationUrl = origin + "/auth",
                                       .tokenUrl = origin + "/token",
                                       .apiRoot = origin};
    const GoogleCredentials credentials{
        .accessToken = {.type = "Bearer",
                        .data = "token",
                        .expiry = std::chrono::system_clock::now() + std::chrono::hours(24)},
        .refreshToken = "refresh",
        .idToken = std::nullopt,
        .scopes = {std::string(kDriveFileScope)}};
    client = std::make_shared<GoogleDriveClient>(
        std::make_shared<AuthorizedClient>(settings, credentials, std::make_shared<HttpClient>()),
        origin);
  }
  ~DriveUploadBench() {
    kill(server, SIGKILL);
    // Reaps the killed child so that no zombie is left.
    waitpid(server, nullptr, 0);
  }

  testing::TempDir dir;
  pid_t server = -1;
  std::string origin;
  std::shared_ptr<GoogleDriveClient> client;
};

DriveUploadBench& driveUploadBench() {
  // Built on the first call, which each benchmark makes before its timed loop.
  static DriveUploadBench instance;
  return instance;
}

void BM_CurlPut(benchmark::State& state) {
  auto& f = driveUploadBench();
  // With -f curl exits with an error on an HTTP failure status, so a refused PUT is reported
  // instead of timed as a success.
  const auto command =
      "curl -s -f -o /dev/null -T " + (f.dir / "upload.mp4").string() + " " + f.origin + "/put";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(state.iterations() * kUploadBytes);
}
BENCHMARK(BM_CurlPut)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DriveUploadResumable(benchmark::State& state) {
  auto& f = driveUploadBench();
  // Read after the fixture exists, so that the fixture's own memory is part of the baseline.
  const int64_t startKiB = statusKiB("VmRSS");
  for (auto _ : state) {
    (void)uploadDriveFileResumable(*f.client, (f.dir / "upload.mp4").string(), CancelToken(),
                                   "folder", "video/mp4", [](const TransferProgress&) {});
  }
  state.SetBytesProcessed(state.iterations() * kUploadBytes);
  // VmHWM is a high-water mark that does not fall when memory is freed. Both readings are in KiB:
  // a growth of 51,200 is reported as 50.
  state.counters["peak_growth_MiB"] = static_cast<double>(statusKiB("VmHWM") - startKiB) / 1024.0;
}
BENCHMARK(BM_DriveUploadResumable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
