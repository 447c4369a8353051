/*
 * Collects licence notices from registered producers and supplies the producer for the bundled
 * parts. Producers wait in a shared list and run only when licenceNotices is called, each time
 * anew, so their order in the list is the order of the result.
 */
#include "app/licence_registry.h"

#include "captions/font_library.h"
#include "core/asset_paths.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

std::vector<LicenceProducer>& producers() {
  // A local static is built on first use, so a producer can be added even during another file's
  // static initialisation.
  static std::vector<LicenceProducer> all;
  return all;
}

NoticeTexts noticeTexts(const AppLocalizations& texts) {
  // The texts are copied into the two lambdas, which can outlive the reference passed in.
  return NoticeTexts{
      .ffmpeg = texts.ffmpegNoticeText(),
      .ytDlp = texts.ytDlpNotice(),
      .whisperModels = texts.whisperModelsNotice(),
      .twemojiName = texts.twemojiNoticeName(),
      .twemojiAttribution = texts.twemojiAttribution(),
      .fontEntry = [texts](const std::string& font) { return texts.licenceFontEntry(font); },
      .notInstalled =
          [texts](const std::string& path) { return texts.licenceTextUnavailable(path); },
  };
}

}  // namespace

const Provider<std::shared_ptr<NoticeTextStore>> noticeTextStoreProvider{
    "noticeTextStoreProvider",
    [](ProviderRef&) { return std::make_shared<NoticeTextStore>(assetsDir()); }};

void addLicenceProducer(LicenceProducer producer) { producers().push_back(std::move(producer)); }

std::vector<OpenSourceNotice> licenceNotices() {
  std::vector<OpenSourceNotice> all;
  for (const auto& producer : producers()) {
    auto notices = producer();
    all.insert(all.end(), std::make_move_iterator(notices.begin()),
               std::make_move_iterator(notices.end()));
  }
  return all;
}

void registerBundledLicences() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  addLicenceProducer([] {
    // Fetched on each run, so the notices follow a change of language.
    const auto texts = noticeTexts(currentTexts());
    auto notices = bundledNotices(texts, builtInFontFiles());
    auto libraries = linkedLibraryNotices(texts);
    notices.insert(notices.end(), libraries.begin(), libraries.end());
    return notices;
  });
}

}  // namespace tandrel
