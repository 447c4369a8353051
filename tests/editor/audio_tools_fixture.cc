/*
 * Gives each test a fresh temporary database holding project "p1", a scripted file chooser and a
 * window that is already shown. The constructor does all of that at once, while container() waits
 * for its first call and then wires the same database, messenger and locator into the providers. A
 * test therefore has to change locator_ or extraOverrides_ before that first call.
 */
#include "audio_tools_fixture.h"

#include "../core/db_test_support.h"
#include "core/app_paths.h"
#include "core/app_providers.h"
#include "core/db/db_session.h"
#include "core/setup_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "l10n/ui/texts_scope.h"
#include "support/media_fixtures.h"
#include "tool_test_support.h"

namespace tandrel::testing {

AudioToolsFixture::AudioToolsFixture() {
  ensureThemedGtk();
  setCurrentTexts(AppLocalizations::forLocale("en"));
  db_ = AppDatabase::open(dir_ / "t.sqlite");
  locator_ = locatorWith();
  // The handler reads chooserAnswer_ when a call arrives, so a test can change the answer between
  // two calls.
  MethodChannel(messenger_, channels::kFileChooser, ChannelSide::platform)
      .setMethodCallHandler([this](const std::string& method, const nlohmann::json& args) {
        chooserCalls_.push_back({method, args});
        return chooserAnswer_;
      });
  const Project project = sampleProject("p1");
  db_->run([&](DbSession& s) { s.insert(project); });
  window_.emplace(720, 560);
  setScopeTexts(window_->window(), currentTexts());
  host_ = Gtk::make_managed<MessageBarHost>();
  context_ = Gtk::make_managed<Gtk::Box>();
  host_->add(*context_);
  window_->show(*host_);
}

// The widgets go while the container and the database still exist.
AudioToolsFixture::~AudioToolsFixture() { window_.reset(); }

Container& AudioToolsFixture::container() {
  if (!container_) {
    std::vector<ProviderOverride> overrides;
    overrides.push_back(appPathsProvider.overrideWithValue(AppPaths(dir_ / "data", dir_ / "work")));
    overrides.push_back(databaseProvider.overrideWithValue(db_));
    overrides.push_back(messengerProvider.overrideWithValue(&messenger_));
    overrides.push_back(toolLocatorProvider.overrideWithValue(locator_));
    // The extras are moved out, so this list is used up once the container exists.
    for (auto& extra : extraOverrides_) overrides.push_back(std::move(extra));
    container_.emplace(std::move(overrides));
  }
  return *container_;
}

void AudioToolsFixture::addAsset(const std::string& id, const std::filesystem::path& file,
                                 bool hasAudio) {
  // The asset belongs to "p1", which the constructor has already inserted.
  MediaAsset asset = sampleAsset(id, "p1");
  asset.localPath = file.string();
  asset.hasAudio = hasAudio;
  db_->run([&](DbSession& s) { s.insert(asset); });
}

std::string AudioToolsFixture::message() const {
  const auto& shown = host_->shownMessage();
  return shown ? shown->text : "";
}

bool AudioToolsFixture::messageIsError() const {
  const auto& shown = host_->shownMessage();
  return shown && shown->error;
}

bool AudioToolsFixture::waitFor(const std::function<bool()>& condition) {
  return waitUntil(condition);
}

}  // namespace tandrel::testing
