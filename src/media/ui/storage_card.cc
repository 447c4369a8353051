/*
 * Builds two folder rows and fills them from the settings, once at construction and again whenever
 * the settings listener fires. The buttons only run the shared change and reset actions; a new
 * path reaches its row through update().
 */
#include "media/ui/storage_card.h"

#include "core/container.h"
#include "core/shell_providers.h"
#include "l10n/current_texts.h"
#include "media/setup_actions.h"

namespace tandrel {

StorageCard::StorageCard(tandrel::Container& container, Messenger& messenger,
                         FolderRow::FreeSpace freeSpace)
    : SetupSectionCard("folder", currentTexts().storageLocationTitle(),
                       currentTexts().storageLocationHint()),
      container_(container) {
  const auto& texts = currentTexts();
  work_ = Gtk::manage(new FolderRow(
      texts.workFolder(), std::nullopt,
      [&container, &messenger] { changeWorkFolder(container, messenger); }, freeSpace));
  export_ = Gtk::manage(new FolderRow(
      texts.exportFolder(), texts.none(),
      [&container, &messenger] { changeExportFolder(container, messenger); }, freeSpace));
  addRow(*work_);
  addRow(*export_);
  watching_ = container.listen(settingsProvider, [this] { update(); });
  update();
}

StorageCard::~StorageCard() = default;

void StorageCard::refreshFreeSpace() {
  work_->refreshFreeSpace();
  export_->refreshFreeSpace();
}

void StorageCard::update() {
  const auto settings = container_.read(settingsProvider);
  work_->setPath(settings.workDir);
  export_->setPath(settings.exportDir);
  // A reset is offered only while an export folder is set. Without one the row shows its
  // placeholder, and the empty function hides the button left from an earlier path.
  if (settings.exportDir) {
    export_->setOnReset([this] { resetExportFolder(container_); });
  } else {
    export_->setOnReset({});
  }
}

}  // namespace tandrel
