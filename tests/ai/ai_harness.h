#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "ai/ai_service.h"
#include "ai/gemini_client.h"
#include "core/db/app_database.h"
#include "core/generation_repository.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"

namespace tandrel::testing {

// A project "p1" in a fresh database, the AI service over it and a client
// of a fake Gemini server whose retry waits take no time.
struct AiHarness {
  TempDir dir;
  std::shared_ptr<AppDatabase> db = AppDatabase::open(dir / "tandrel.sqlite");
  std::shared_ptr<GenerationRepository> generations = std::make_shared<GenerationRepository>(db);
  AiService service{generations};
  FakeHttpServer server;
  GeminiClient client{
      "k", AiModels{}, nullptr,
      GeminiClientOptions{.baseUrl = server.url(), .sleep = [](std::chrono::milliseconds) {}}};

  AiHarness() {
    db->run([](DbSession& s) {
      s.insert(Project{.id = "p1",
                       .name = "P",
                       .rootPath = "/p",
                       .storageTarget = "local",
                       .createdAt = DateTime::now(),
                       .updatedAt = DateTime::now()});
    });
  }
  std::vector<GenerationRow> rows() const {
    return db->run([](DbSession& s) { return s.selectRows<GenerationRow>(); });
  }
};

}  // namespace tandrel::testing
