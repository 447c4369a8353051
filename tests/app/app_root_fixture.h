#pragma once

// The application root in a test window over a fresh database, for the
// root's and the start-up gate's tests.

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ai/ai_providers.h"
#include "app/ui/app_gate.h"
#include "app/ui/app_root.h"
#include "controls/ui/confirm_dialog.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/db/app_database.h"
#include "core/http_client.h"
#include "core/job_queue.h"
#include "core/method_channel.h"
#include "core/open_link_provider.h"
#include "core/secret_store.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "media/download_providers.h"
#include "media/setup_status.h"
#include "media/yt_dlp_updater.h"
#include "support/fake_http_server.h"
#include "support/test_support.h"
#include "transcribe/transcription_providers.h"
#include "transcribe/whisper_model_store.h"
#include "ui_harness.h"

namespace tandrel::testing {

// A label holding the text that is shown (it and every parent visible).
inline bool hasLabel(Gtk::Widget& root, const std::string& text) {
  for (auto* label : findWidgets<Gtk::Label>(root)) {
    if (label->is_visible() && label->get_text().find(text) != Glib::ustring::npos) return true;
  }
  return false;
}

inline std::vector<std::string> selectedRailItems(Gtk::Widget& root) {
  std::vector<std::string> names;
  for (auto* button : findWidgets<Gtk::Button>(root)) {
    auto style = button->get_style_context();
    if (style->has_class("rail-item") && style->has_class("selected")) {
      names.push_back(button->get_name());
    }
  }
  return names;
}

inline std::vector<ConfirmDialog*> openConfirmDialogs() {
  std::vector<ConfirmDialog*> dialogs;
  for (auto* window : toplevelWindows()) {
    if (auto* dialog = dynamic_cast<ConfirmDialog*>(window); dialog && dialog->get_visible()) {
      dialogs.push_back(dialog);
    }
  }
  return dialogs;
}

// No download leaves the machine: the model and release hosts are the fake
// server, which knows nothing.
inline std::vector<ProviderOverride> offlineDownloads(const std::filesystem::path& folder,
                                                      FakeHttpServer& server) {
  auto client = std::make_shared<const HttpClient>();
  AppPaths paths(folder, folder / "work");
  return {
      webClientProvider.overrideWithValue(client),
      whisperModelStoreProvider.overrideWithValue(std::make_shared<const WhisperModelStore>(
          client, paths.modelsDir(), server.url("/repo"))),
      ytDlpUpdaterProvider.overrideWithValue(
          std::make_shared<const YtDlpUpdater>(client, paths.binDir(), "linux", server.url())),
  };
}

// Runs the application root in a window over a fresh database.
class AppRootTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Gtk::Widget::set_default_direction(Gtk::TEXT_DIR_LTR);
    for (auto* dialog : openConfirmDialogs()) dialog->popWithFalse();
  }

  // Every start-up stage passed and the programs ready, unless the test
  // says otherwise: returns once the app stage shows.
  AppRoot& start(std::optional<std::string> restoredRoute = std::nullopt) {
    auto& root = startWith({.restoredRoute = std::move(restoredRoute)});
    waitForStartup([&] { return root.gate().stage() == StartupStage::app; }, "the app stage");
    return root;
  }

  struct Start {
    std::optional<std::string> restoredRoute{};
    std::map<std::string, std::string> settings{
        {"locale", "en"}, {"onboarding_done", "true"}, {"setup_done", "true"}};
    // None: the real readiness of the programs the test's locator finds.
    std::optional<SetupStatus> status = SetupStatus{true, true, true, true};
    std::vector<ProviderOverride> more{};
    // Empty: a fresh database in the test's folder.
    std::filesystem::path database{};
    // The link opener; none opens nothing (no browser opens from a test).
    std::function<bool(const std::string&)> openLink{};
  };

  AppRoot& startWith(Start how) {
    std::vector<ProviderOverride> overrides = {
        appPathsProvider.overrideWithValue(AppPaths(dir_.path(), dir_.path() / "work")),
        databaseProvider.overrideWithValue(
            AppDatabase::open(how.database.empty() ? dir_ / "test.sqlite" : how.database)),
        initialSettingsProvider.overrideWithValue(how.settings),
        lastRouteWriterProvider.overrideWithValue(
            [this](const std::string& location) { written_.push_back(location); }),
        // No browser opens from a test.
        openLinkProvider.overrideWithValue(how.openLink ? how.openLink
                                                        : [](const std::string&) { return false; }),
    };
    // A keyring that answers nothing (signed out, in memory) unless the test
    // brings its own.
    const bool ownSecrets = std::any_of(how.more.begin(), how.more.end(), [](const auto& o) {
      return o.provider == &secretStoreProvider;
    });
    if (!ownSecrets) {
      overrides.push_back(
          secretStoreProvider.overrideWithValue(std::make_shared<SecretStore>(messenger_)));
    }
    if (how.restoredRoute) {
      overrides.push_back(restoredRouteProvider.overrideWithValue(how.restoredRoute));
    }
    if (how.status) overrides.push_back(setupStatusProvider.overrideWithValue(*how.status));
    for (auto& more : how.more) overrides.push_back(std::move(more));
    container_.emplace(std::move(overrides));
    root_ = Gtk::make_managed<AppRoot>(*container_);
    window_.show(*root_);
    // The gate's decision after the first frame comes on an idle of its own.
    waitForStartup([this] { return root_->gate().pastFirstFrame(); },
                   "the start-up gate's decision after the first frame");
    return *root_;
  }

  std::shared_ptr<JobQueue> queue() { return container_->read(jobQueueProvider); }

  struct Themed {
    Themed() { ensureThemedGtk(); }
  } themed_;
  TempDir dir_;
  Messenger messenger_;
  std::optional<Container> container_;
  TestWindow window_{900, 640};
  AppRoot* root_ = nullptr;
  std::vector<std::string> written_;
};

}  // namespace tandrel::testing
