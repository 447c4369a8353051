/*
 * Reads the country provider with a configured cloud service and then without one, and checks both
 * the value and the number of requests that reached the local server.
 */
#include <gtest/gtest.h>

#include "account/account_providers.h"
#include "account/cloud_harness.h"
#include "app/ui_language_providers.h"
#include "core/container.h"
#include "core/shell_providers.h"
#include "support/ui/widgets.h"

namespace tandrel {
namespace {

// The country lookup uses the cloud service's API base; a build without a
// configured service asks nothing.
TEST(GeoCountryLookup, IsAskedOnlyOfAConfiguredService) {
  testing::CloudHarness h;
  h.serveJson("/v1/geo", 200, {{"country", "id"}});
  for (const bool configured : {true, false}) {
    SCOPED_TRACE(configured);
    // A new container for each round keeps the first round's answer from being reused in the
    // second.
    Container c({
        webClientProvider.overrideWithValue(h.http),
        cloudEndpointsProvider.overrideWithValue(
            CloudEndpoints{.apiBaseUrl = h.server.url(),
                           .webBaseUrl = h.server.url("/web"),
                           .pinnedKeyDigests = configured ? std::vector<std::string>{"pin="}
                                                          : std::vector<std::string>{}}),
    });
    ASSERT_TRUE(testing::waitUntil([&] { return !c.read(geoCountryProvider).isLoading(); }));
    EXPECT_EQ(c.read(geoCountryProvider).value(),
              configured ? std::optional<std::string>("ID") : std::nullopt);
    // The harness outlives both rounds and its request log adds up, so a total still at 1 in the
    // second round means nothing new was asked.
    EXPECT_EQ(h.requestsFor("/v1/geo").size(), 1u);
  }
}

}  // namespace
}  // namespace tandrel
