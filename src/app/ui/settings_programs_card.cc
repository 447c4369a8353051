/*
 * Shows for each external program its path, its version and whether the user chose the path, and
 * lets the user choose or reset it. The buttons only write the override to the settings; the tile
 * changes when the listeners call show. A new version touches one tile, while a new locator or a
 * changed override map redraws them all. Each redraw reads everything again, so the order in which
 * notices arrive does not matter.
 */
#include "app/ui/settings_programs_card.h"

#include "core/app_providers.h"
#include "core/container.h"
#include "core/file_picker.h"
#include "core/settings_notifier.h"
#include "core/setup_providers.h"
#include "core/shell_providers.h"
#include "l10n/current_texts.h"
#include "media/ui/setup_rows.h"

namespace tandrel {

ExternalProgramsCard::ExternalProgramsCard(tandrel::Container& container)
    : SettingsCard("settings-programs-card", currentTexts().externalBinaries()),
      container_(container) {
  const auto& texts = currentTexts();
  for (const Tool tool : kAllTools) {
    // The enum value is the index, so the values in kAllTools must run from 0 without gaps.
    Row& row = rows_[static_cast<int>(tool)];
    const std::string name(toolName(tool));
    row.tile = Gtk::make_managed<SettingsTile>("error", std::string(toolFileName(tool)), "");
    row.tile->set_name("settings-program-" + name);
    row.reset = textButton(texts.reset(), [&container, tool] {
      container.notifier(settingsProvider)->settings().setToolOverride(tool, "");
    });
    row.reset->set_name("settings-program-reset-" + name);
    row.reset->set_no_show_all(true);
    // Only this program's path: any file, no companion program.
    row.choose = textButton(texts.chooseEllipsis(), [&container, tool] {
      const auto picked = pickSingleFile(*container.read(messengerProvider));
      // A cancelled picker gives nothing, and the present override stays.
      if (picked)
        container.notifier(settingsProvider)->settings().setToolOverride(tool, picked->path);
    });
    row.choose->set_name("settings-program-choose-" + name);
    row.tile->addAction(*row.reset);
    row.tile->addAction(*row.choose);
    addRow(*row.tile);
    // Only this program's tile depends on this version, so the others are left alone.
    watching_.push_back(container.listen(toolVersionProvider(tool), [this, tool] { show(tool); }));
  }
  const auto showAll = [this] {
    for (const Tool tool : kAllTools) show(tool);
  };
  watching_.push_back(container.listen(toolLocatorProvider, showAll));
  watching_.push_back(container.listen(
      settingsProvider, [](const AppSettings& settings) { return settings.binaryOverrides; },
      [showAll](const auto&) { showAll(); }));
  // Fills the tiles, which until now hold an error icon and no text.
  showAll();
}

void ExternalProgramsCard::show(Tool tool) {
  const auto& texts = currentTexts();
  Row& row = rows_[static_cast<int>(tool)];
  const auto path = container_.read(toolLocatorProvider).find(tool);
  const auto version = container_.read(toolVersionProvider(tool));
  const bool overridden = container_.read(settingsProvider).binaryOverrides.contains(tool);

  std::string lines = path ? *path : texts.notFound();
  // Its first line: the subtitle keeps to three lines.
  if (const auto* text = version.valueOrNull(); text && *text && !(*text)->empty()) {
    // Without a line break find gives npos and substr keeps the whole text; "v1\nbuilt" becomes
    // "v1".
    lines += "\n" + (*text)->substr(0, (*text)->find('\n'));
  }
  if (overridden) lines += "\n" + texts.manualPathMarker();
  row.tile->setIcon(path ? "check_circle" : "error",
                    path ? std::optional(kSuccessGreen) : std::optional(kErrorColor));
  row.tile->setLine(lines);
  // Depends on the stored override and not on the path, so a user's path that is not found can
  // still be reset.
  row.reset->set_visible(overridden);
}

}  // namespace tandrel
