/*
 * Builds the list of finished exports in one pass when the card is constructed and keeps no state
 * afterwards. The constructor turns each entry into a row of icon and texts, then appends the
 * buttons that the entry's link and local path call for. The click handlers hold copies of the
 * strings they need, so the entries may go away once the card stands. Opening a link and showing a
 * file run in the background with their results dropped, while copying happens directly in the
 * click handler. To show changed exports, build a new card.
 */
#include "render/ui/export_history_card.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>

#include <filesystem>

#include "controls/brand_colors.h"
#include "controls/ui/empty_state_view.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "core/export_repository.h"
#include "core/main_loop.h"
#include "core/reveal_in_file_manager.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

// Colour channels run from 0 to 1, so the 0 to 255 values are divided; the .0 keeps the division
// from truncating to 0.
constexpr Rgba kUploadedGreen{52 / 255.0, 199 / 255.0, 89 / 255.0, 1};

// Makes a flat icon button and passes it to onClick, so a handler can anchor a message to the
// button that was clicked. The button is managed: the container it is packed into owns it.
Gtk::Button* historyButton(const std::string& icon, const std::string& tooltip,
                           const std::string& name, std::function<void(Gtk::Button&)> onClick) {
  auto* button = Gtk::manage(new Gtk::Button());
  button->set_name(name);
  button->add(*Gtk::manage(new MaterialIcon(icon, 20)));
  button->set_relief(Gtk::RELIEF_NONE);
  button->set_tooltip_text(tooltip);
  button->set_valign(Gtk::ALIGN_CENTER);
  // Capturing the raw pointer works because the handler belongs to the button's own signal and
  // goes away with it.
  button->signal_clicked().connect([button, onClick] { onClick(*button); });
  return button;
}

// Builds the icon and text part of a row. The row comes back unpacked, so the caller can append
// buttons before adding it to the list.
Gtk::Box* historyRow(const ExportHistoryEntry& entry) {
  const ExportRow& row = entry.exportRow;
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
  box->set_name("export-row");
  // The match is exact: any other status gets the plain film icon.
  const bool uploaded = row.status == "uploaded";
  auto* icon = Gtk::manage(uploaded ? new MaterialIcon("cloud_done", 24, kUploadedGreen)
                                    : new MaterialIcon("movie", 24));
  icon->set_name(uploaded ? "export-uploaded" : "export-local");
  icon->set_valign(Gtk::ALIGN_CENTER);
  box->pack_start(*icon, Gtk::PACK_SHRINK);

  auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  auto* title = Gtk::manage(new Gtk::Label(entry.reel.title));
  title->set_xalign(0);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  texts->pack_start(*title, Gtk::PACK_SHRINK);
  auto* subtitle = Gtk::manage(new Gtk::Label(exportRowSubtitle(row)));
  subtitle->set_name("export-subtitle");
  subtitle->set_xalign(0);
  subtitle->set_line_wrap(true);
  // A path may hold no spaces, so lines may also break inside a word; what does not fit into two
  // lines is ellipsized.
  subtitle->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  subtitle->set_lines(2);
  subtitle->set_ellipsize(Pango::ELLIPSIZE_END);
  subtitle->get_style_context()->add_class("dim-label");
  texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
  // The texts take the spare width, which pushes buttons packed later to the row's end.
  box->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
  return box;
}

}  // namespace

std::string exportRowSubtitle(const ExportRow& row) {
  const DateTime local{row.createdAt.sinceEpoch, false};
  // Sixteen characters reach the minute: ten for the date, one separator and five for the time.
  // The seconds are cut off.
  std::string text = row.preset + " • " + local.toText().substr(0, 16);
  if (row.localPath) text += " • " + *row.localPath;
  return text;
}

ExportHistoryCard::ExportHistoryCard(const std::vector<ExportHistoryEntry>& entries,
                                     OpenLink openLink) {
  set_name("export-history");
  const auto& texts = currentTexts();
  // The empty state stands alone, without frame shadow or the card's style class.
  if (entries.empty()) {
    set_shadow_type(Gtk::SHADOW_NONE);
    add(*Gtk::manage(
        new EmptyStateView("ios_share", texts.noExportsYet(), texts.exportFromReelsTabHint())));
    return;
  }
  get_style_context()->add_class("action-card");
  auto* rows = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  rows->set_border_width(8);
  add(*rows);
  // Rows keep the order of the entries; nothing is sorted here.
  for (const ExportHistoryEntry& entry : entries) {
    Gtk::Box* row = historyRow(entry);
    const ExportRow& data = entry.exportRow;
    if (data.driveLink) {
      const std::string link = *data.driveLink;
      row->pack_start(*historyButton("link", texts.copyDriveLink(), "copy-drive-link",
                                     [link](Gtk::Button& button) {
                                       Gtk::Clipboard::get()->set_text(link);
                                       // The text is looked up at the click, not taken from the
                                       // reference the constructor holds.
                                       showMessageSnackBar(button, currentTexts().linkCopied());
                                     }),
                      Gtk::PACK_SHRINK);
      row->pack_start(*historyButton("open_in_new", texts.openInDrive(), "open-in-drive",
                                     [link, openLink](Gtk::Button&) {
                                       runInBackground([openLink, link] { openLink(link); },
                                                       [](const Result<void>&) {});
                                     }),
                      Gtk::PACK_SHRINK);
    }
    // Looked up on every rebuild: a moved or deleted file loses its button.
    std::error_code error;
    // The error overload makes a failed check count as false instead of throwing, so that row
    // merely lacks the button.
    if (data.localPath && std::filesystem::exists(*data.localPath, error)) {
      const std::string path = *data.localPath;
      row->pack_start(
          *historyButton("folder_open", texts.showInFileManager(), "show-in-file-manager",
                         [path](Gtk::Button&) {
                           runInBackground([path] { revealInFileManager(path); },
                                           [](const Result<void>&) {});
                         }),
          Gtk::PACK_SHRINK);
    }
    rows->pack_start(*row, Gtk::PACK_SHRINK);
  }
}

}  // namespace tandrel
