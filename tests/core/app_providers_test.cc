/*
 * Checks the providers that start-up code is expected to override: what a read gives without an
 * override, and how an overridden value reaches dependents. The three providers declared first
 * watch the real ones, so errors and values are also observed through a dependency.
 */
#include "core/app_providers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/container.h"
#include "core/main_loop.h"

namespace tandrel {
namespace {

const Provider<std::string> workFolderProvider{
    "workFolderProvider",
    [](ProviderRef& ref) { return ref.watch(appPathsProvider).defaultWorkDir().string(); }};
const Provider<bool> hasDatabaseProvider{
    "hasDatabaseProvider", [](ProviderRef& ref) { return ref.watch(databaseProvider) != nullptr; }};
// The watch happens while the provider is built. The returned function holds its own copy of the
// path and does not use ref when it runs later.
const FutureProvider<std::string> databaseFileProvider{
    "databaseFileProvider", [](ProviderRef& ref) {
      auto file = ref.watch(appPathsProvider).databaseFile().string();
      return std::function<std::string()>([file] { return file; });
    }};

// Only UnimplementedError gives its text. Another exception type, such as a wrapper around it,
// becomes "other error" and fails the comparison.
std::string messageOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const UnimplementedError& error) {
    return error.what();
  } catch (...) {
    return "other error";
  }
  return "no error";
}

TEST(AppProviders, MissingOverridesFailWithTheProvidersMessage) {
  Container container;
  const std::string paths = "appPathsProvider must be overridden";
  const std::string database = "databaseProvider must be overridden";
  EXPECT_EQ(messageOf([&] { container.read(appPathsProvider); }), paths);
  EXPECT_EQ(messageOf([&] { container.read(workFolderProvider); }), paths);
  EXPECT_EQ(messageOf([&] { container.read(databaseProvider); }), database);
  EXPECT_EQ(messageOf([&] { container.read(hasDatabaseProvider); }), database);
  // Reading a future provider does not throw here: the failure is held in the returned value and
  // thrown again by value().
  const auto file = container.read(databaseFileProvider);
  ASSERT_TRUE(file.hasError());
  EXPECT_EQ(messageOf([&] { file.value(); }), paths);
}

TEST(AppProviders, OverriddenPathsReachWatchers) {
  const AppPaths paths("/data/q", "/videos/q");
  Container container({appPathsProvider.overrideWithValue(paths)});
  EXPECT_EQ(container.read(appPathsProvider), paths);
  EXPECT_EQ(container.read(workFolderProvider), "/videos/q");
  // The result arrives through the main loop, so the loop has to run before the value can be read.
  ASSERT_TRUE(
      runMainLoopUntil([&] { return container.read(databaseFileProvider).hasValue(); }, 5000));
  EXPECT_EQ(container.read(databaseFileProvider).value(), "/data/q/tandrel.sqlite");
}

TEST(AppProviders, DefaultsWithoutStartUpOverrides) {
  Container container;
  EXPECT_EQ(container.read(restoredRouteProvider), std::nullopt);
  EXPECT_TRUE(container.read(initialSettingsProvider).empty());
  EXPECT_NO_THROW(container.read(showWindowActionProvider)());
  EXPECT_EQ(container.read(pendingRouteProvider)->state(), std::nullopt);
}

TEST(AppProviders, EveryRouteRequestIsReported) {
  Container container;
  auto pending = container.read(pendingRouteProvider);
  // Both reads must return the same object, or a listener could be attached to a different one
  // than the setter uses.
  EXPECT_EQ(pending, container.read(pendingRouteProvider));
  std::vector<std::optional<std::string>> seen;
  auto subscription = pending->listen([&] { seen.push_back(pending->state()); });
  pending->set("");
  // Setting an equal value still notifies, so asking for the same route twice is seen twice.
  pending->set("");
  pending->set("/schedule");
  EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"", "", "/schedule"}));
}

}  // namespace
}  // namespace tandrel
