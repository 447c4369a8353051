/*
 * Checks how the interface language is chosen on first principles: from the environment's locale
 * name, its language and country parts, the time zone, and a country that a web service may
 * report. The parsing and choosing rules run on tables of plain values. The lookup runs against a
 * local HTTP server, and in each failing case it must give no country instead of an error, so that
 * the choice can go on without one.
 */
#include "account/ui_language.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "account/geo_country.h"
#include "core/http_client.h"
#include "support/fake_http_server.h"

namespace tandrel {
namespace {

TEST(UiLanguage, ParseLocaleNameSplitsLanguageAndCountry) {
  // The encoding after "." and the modifier after "@" are cut off, and a script such as Hans is
  // skipped. Case is normalised, so FR_ca gives fr and CA. A country has two letters: DEU is
  // dropped and the language stays.
  struct Case {
    const char* name;
    LocaleParts parts;
  } cases[] = {
      {"zh_Hans_CN", {"zh", "CN"}},
      {"pt-BR.UTF-8", {"pt", "BR"}},
      {"id", {"id", ""}},
      {"en_US.UTF-8@euro", {"en", "US"}},
      {"sr_RS@latin", {"sr", "RS"}},
      {"FR_ca", {"fr", "CA"}},
      {"C", {"c", ""}},
      {"", {"", ""}},
      {"de_DEU", {"de", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseLocaleName(c.name), c.parts);
  }
}

TEST(UiLanguage, ResolveUiLanguageFromCountryLocaleAndTimeZone) {
  // Without a country, an Indonesian time zone or the locale's country ID is enough for "id". A
  // reported country takes over that decision: en_ID in Jakarta gives "en" once the country is US.
  // The locale's own language still counts, so id_ID stays "id" there. An empty country acts like
  // none, and German falls back to "en".
  struct Case {
    std::optional<std::string> country;
    const char* locale;
    const char* zone;
    const char* expected;
  } cases[] = {
      {std::nullopt, "en_US.UTF-8", "Europe/Berlin", "en"},
      {std::nullopt, "de_DE.UTF-8", "Europe/Berlin", "en"},
      {std::nullopt, "C", "Asia/Jakarta", "id"},
      {std::nullopt, "en_US", " WIB ", "id"},
      {std::nullopt, "en_US", "Asia/Makassar", "id"},
      {std::nullopt, "id", "UTC", "id"},
      {std::nullopt, "en_ID.UTF-8", "UTC", "id"},
      {std::nullopt, "ms_MY.UTF-8", "Asia/Kuala_Lumpur", "ms"},
      {std::nullopt, "C", "UTC", "en"},
      {"ID", "fr_FR.UTF-8", "Europe/Paris", "id"},
      {"id", "en_US", "UTC", "id"},
      {"US", "ms_MY", "Asia/Jakarta", "ms"},
      {"US", "fr_CA.UTF-8", "America/Toronto", "fr"},
      // The country settles only whether Indonesian is forced.
      {"US", "id_ID.UTF-8", "Asia/Jakarta", "id"},
      {"US", "en_ID.UTF-8", "Asia/Jakarta", "en"},
      {"", "C", "Asia/Jakarta", "id"},
      {std::nullopt, "ar_EG.UTF-8", "Africa/Cairo", "ar"},
      {std::nullopt, "zh_Hans_CN", "Asia/Shanghai", "zh"},
  };
  for (const auto& c : cases) {
    // The dash tells a missing country from an empty one in the failure message.
    SCOPED_TRACE(std::string(c.country.value_or("-")) + " " + c.locale + " " + c.zone);
    EXPECT_EQ(resolveUiLanguage(c.country, c.locale, c.zone), c.expected);
  }
}

TEST(UiLanguage, SystemLocaleNameTakesTheFirstVariableThatIsSet) {
  using Env = std::map<std::string, std::string>;
  // LC_ALL beats LC_MESSAGES, which beats LANG. A variable set to an empty string counts as unset,
  // so the search goes on to the next; with none left the name is "C".
  struct Case {
    Env env;
    const char* expected;
  } cases[] = {
      {{}, "C"},
      {{{"LANG", "en_US.UTF-8"}}, "en_US.UTF-8"},
      {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "fr_FR.UTF-8"},
      {{{"LANG", "en_US"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "id_ID"}}, "id_ID"},
      {{{"LANG", "nl_NL"}, {"LC_ALL", ""}}, "nl_NL"},
  };
  for (const auto& c : cases) {
    // Replaces the process environment, with null for an unset variable as getenv gives. The
    // returned pointer stays valid because the table outlives the call.
    EXPECT_EQ(systemLocaleName([&](const char* name) -> const char* {
                auto it = c.env.find(name);
                return it == c.env.end() ? nullptr : it->second.c_str();
              }),
              c.expected);
  }
}

TEST(GeoCountry, OnlyATwoLetterCountryOfAnOkReplyCounts) {
  // If "data" is an object, only its country is read, even when it has none and the top level
  // does. If it is anything else, the top level is used. "É" takes two bytes in UTF-8, so a check
  // of length alone would let it through.
  struct Case {
    int status;
    const char* body;
    std::optional<std::string> expected;
  } cases[] = {
      {200, R"({"country":"id"})", "ID"},
      {200, R"({"data":{"country":"Us"}})", "US"},
      {200, R"({"data":"x","country":"NL"})", "NL"},
      {200, R"({"data":{"city":"x"},"country":"NL"})", std::nullopt},
      {404, R"({"country":"ID"})", std::nullopt},
      {200, R"({"country":"IDN"})", std::nullopt},
      {200, R"({"country":12})", std::nullopt},
      {200, R"({"country":null})", std::nullopt},
      {200, R"({"country":"I1"})", std::nullopt},
      {200, R"({"country":"É"})", std::nullopt},
      {200, "ID", std::nullopt},
      {200, R"(["ID"])", std::nullopt},
      {200, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    EXPECT_EQ(countryOfGeoReply(c.status, c.body), c.expected);
  }
}

TEST(GeoCountry, LookUpAsksTheServiceAndNeverFails) {
  testing::FakeHttpServer server;
  server.serveStatus("/v1/geo", 200, R"({"data":{"country":"my"}})",
                     {{"Content-Type", "application/json"}});
  HttpClient client;
  EXPECT_EQ(lookUpGeoCountry(client, server.url()), "MY");
  const auto requests = server.requests();
  // One lookup makes exactly one request, with the path added to the base address.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/v1/geo");

  // The body alone would give ID, so it is the status that rejects this reply.
  server.serveStatus("/v1/geo", 404, R"({"country":"ID"})");
  EXPECT_EQ(lookUpGeoCountry(client, server.url()), std::nullopt);
  // Nothing listens there.
  EXPECT_EQ(lookUpGeoCountry(client, "http://127.0.0.1:1"), std::nullopt);
}

TEST(GeoCountry, ASlowServiceIsAbandonedAfterTwoSeconds) {
  testing::FakeHttpServer server;
  server.handle("/v1/geo", [](const testing::FakeHttpServer::Request&) {
    // Must stay longer than the client's limit: 3.5 seconds against two leaves 1.5 seconds to
    // spare on a slow machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    return testing::FakeHttpServer::Response{200, R"({"country":"ID"})"};
  });
  HttpClient client;
  // A lookup that waited would read the late answer.
  EXPECT_EQ(lookUpGeoCountry(client, server.url()), std::nullopt);
}

}  // namespace
}  // namespace tandrel
