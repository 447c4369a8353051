// One authenticated request of the cloud client to a local fake service
// against a bare HttpClient::send of the same request in the same run: the
// difference is the client's own cost (the token from the store's cache,
// headers, a 2 KB JSON reply decoded and parsed). And the date formats:
// 1,000 calls of formatDateSkeleton over its cached formatters.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "account/cloud_api_client.h"
#include "core/http_client.h"
#include "core/method_channel.h"
#include "core/secret_store.h"
#include "l10n/date_format.h"
#include "support/fake_http_server.h"
#include "support/fake_secure_storage.h"

namespace tandrel {
namespace {

struct Fixture {
  Fixture() {
    nlohmann::json reply;
    for (int i = 0; reply.dump().size() < 2048; ++i) {
      reply["items"].push_back({{"id", i}, {"title", "Announcement " + std::to_string(i)}});
    }
    server.handle("/v1/app/session/me", [text = reply.dump()](const auto&) {
      return testing::FakeHttpServer::Response{200, text, {{"Content-Type", "application/json"}}};
    });
    keyring.stored[kCloudAppTokenSecret] = "bench-token";
    secrets->read(kCloudAppTokenSecret);
  }
  testing::FakeHttpServer server;
  Messenger messenger;
  testing::FakeSecureStorage keyring{messenger};
  std::shared_ptr<SecretStore> secrets = std::make_shared<SecretStore>(messenger);
  std::shared_ptr<const HttpClient> http = std::make_shared<const HttpClient>();
  CloudApiClient client{
      CloudEndpoints{
          .apiBaseUrl = server.url(), .webBaseUrl = server.url(), .pinnedKeyDigests = {"p"}},
      http, secrets, [](const nlohmann::json&) {}, [](const std::string&) { return false; }};
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_BareSend(benchmark::State& state) {
  auto& f = fixture();
  HttpRequest request{.url = f.server.url("/v1/app/session/me")};
  request.headers = {{"content-type", "application/json"}, {"authorization", "Bearer bench-token"}};
  request.followRedirects = false;
  for (auto _ : state) benchmark::DoNotOptimize(f.http->send(request));
}
BENCHMARK(BM_BareSend)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CloudRequest(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(f.client.request("GET", "/v1/app/session/me"));
}
BENCHMARK(BM_CloudRequest)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 1,000 formats: a 42-cell month grid is 42 of them.
void BM_FormatDateSkeleton1000(benchmark::State& state) {
  const std::chrono::system_clock::time_point instant{std::chrono::seconds(1709669220)};
  const char* skeletons[] = {"yMMMd", "E", "d", "Hm"};
  formatDateSkeleton(instant, "yMMMd", "id");
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      benchmark::DoNotOptimize(
          formatDateSkeleton(instant + std::chrono::hours(i), skeletons[i % 4], "id"));
    }
  }
}
BENCHMARK(BM_FormatDateSkeleton1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tandrel

BENCHMARK_MAIN();
