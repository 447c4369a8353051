/*
 * Shows the yt-dlp version with an update button, the running update job and the choice of a
 * browser for cookies. The button starts a download job; changes of the version, the up-to-date
 * flag or the job queue all lead to showVersion(), which works out the tile and the button anew
 * from all three. The cookie choice is stored through the settings notifier and comes back through
 * showCookies().
 */
#include "app/ui/settings_ytdlp_card.h"

#include "app/ui/job_views.h"
#include "core/container.h"
#include "core/job_queue.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "l10n/current_texts.h"
#include "media/download_jobs.h"
#include "media/download_providers.h"

namespace tandrel {
namespace {

// Safari is offered only while it is the stored browser.
LabeledDropdown<std::string>::Options browserChoices(const std::optional<std::string>& stored) {
  // The empty key means no browser. With "safari" stored the keys run "", chrome, safari, firefox,
  // edge, brave; otherwise safari is left out. An empty optional compares unequal to "safari", so
  // it needs no test of its own.
  LabeledDropdown<std::string>::Options choices{{"", currentTexts().ytdlpCookiesNotUsed()},
                                                {"chrome", "Chrome"}};
  if (stored == "safari") choices.emplace_back("safari", "Safari");
  choices.insert(choices.end(), {{"firefox", "Firefox"}, {"edge", "Edge"}, {"brave", "Brave"}});
  return choices;
}

}  // namespace

LinkDownloadsCard::LinkDownloadsCard(tandrel::Container& container)
    : SettingsCard("settings-ytdlp-card", currentTexts().settingsSectionUrlDownloads()),
      container_(container) {
  const auto& texts = currentTexts();
  version_ = Gtk::make_managed<SettingsTile>("download", "", texts.ytdlpUpdateHint());
  version_->set_name("settings-ytdlp-version");
  update_ = tonalButton(texts.update(), [&container] {
    // A program that was missing is looked for again once it is there.
    const bool missing = !container.read(toolLocatorProvider).find(Tool::ytDlp);
    startYtDlpDownload(container, missing);
  });
  update_->set_name("settings-ytdlp-update");
  version_->addAction(*update_);
  addRow(*version_);
  addRow(*Gtk::make_managed<JobStrip>(container, kYtDlpUpdateOwner));

  const auto stored = container.read(settingsProvider).ytdlpCookiesBrowser;
  cookies_ = Gtk::make_managed<LabeledDropdown<std::string>>(
      "", stored.value_or(""), browserChoices(stored), [&container](const std::string& browser) {
        // The reverse of value_or("") above: the empty key is stored as an absent value and not as
        // an empty string.
        container.notifier(settingsProvider)
            ->settings()
            .setValue("ytdlp_cookies_browser",
                      browser.empty() ? std::nullopt : std::optional(browser));
      });
  cookies_->set_name("settings-ytdlp-cookies");
  auto* field = settingsField(texts.ytdlpCookiesFromBrowser(), *cookies_);
  field->pack_start(*settingsMutedLine(texts.ytdlpCookiesHint()), Gtk::PACK_SHRINK);
  field->set_margin_top(8);
  addRow(*field);

  // The callbacks use this, so their subscriptions are kept as a member of the card.
  watching_.push_back(
      container.listen(toolVersionProvider(Tool::ytDlp), [this] { showVersion(); }));
  watching_.push_back(container.listen(ytDlpUpToDateProvider, [this] { showVersion(); }));
  watching_.push_back(container.listen(jobQueueProvider, [this] { showVersion(); }));
  watching_.push_back(container.listen(
      settingsProvider, [](const AppSettings& settings) { return settings.ytdlpCookiesBrowser; },
      [this](const std::optional<std::string>& now) { showCookies(now); }));
  // Fills in the tile title left empty above; it needs both version_ and update_ to be set.
  showVersion();
}

void LinkDownloadsCard::showVersion() {
  const auto& texts = currentTexts();
  const auto version = container_.read(toolVersionProvider(Tool::ytDlp));
  // There is no version to show in three cases: the provider has no value yet, its value holds no
  // version, or the version is an empty string. All three read as not found.
  const auto* known = version.valueOrNull();
  const bool found = known && *known && !(*known)->empty();
  version_->setTitle(texts.toolVersion(found ? **known : texts.notFound()));
  version_->setIcon(found ? "check_circle" : "error", std::nullopt);
  const bool upToDate = container_.read(ytDlpUpToDateProvider);
  const bool updating =
      activeJobOf(*container_.read(jobQueueProvider), kYtDlpUpdateOwner).has_value();
  update_->set_label(upToDate ? texts.upToDate() : texts.update());
  // Disabled while an update job of this owner is active, so a second press cannot queue another
  // one.
  update_->set_sensitive(!upToDate && !updating);
}

// The options depend on the stored browser too: after a change from safari to firefox the new list
// no longer has Safari.
void LinkDownloadsCard::showCookies(const std::optional<std::string>& stored) {
  cookies_->setValue(stored.value_or(""));
  cookies_->setOptions(browserChoices(stored));
}

}  // namespace tandrel
