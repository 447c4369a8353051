/*
 * Builds the modal chooser for where media is imported from, then starts the import that was
 * picked. chooseImportSource creates the dialog on the heap and hands it a callback; the tiles,
 * the cancel button and hiding the window all end in answer, which passes on one result and
 * schedules the dialog's deletion. The callback then leads to openDriveImport, openUrlImport or
 * localImport. Because the widget behind the request can vanish while the dialog is open, it is
 * held through WeakWidget and checked again before an import opens.
 */
#include "media/ui/import_source_dialog.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "controls/ui/option_tile.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/db/row_records.h"
#include "core/main_loop.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "media/import_providers.h"
#include "media/ui/auto_transcribe_toggle.h"
#include "media/ui/url_import_dialog.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {

ImportSourceDialog::ImportSourceDialog(Gtk::Widget& context, tandrel::Container& container,
                                       std::function<void(std::optional<ImportSource>)> onResult)
    : onResult_(std::move(onResult)) {
  const auto texts = AppLocalizations::of(context);
  set_title(texts.importMediaTitle());
  set_modal(true);
  get_style_context()->add_class("shared-dialog");
  if (auto* window = dynamic_cast<Gtk::Window*>(context.get_toplevel())) {
    set_transient_for(*window);
  }
  property_destroy_with_parent() = true;
  set_resizable(false);

  auto* area = get_content_area();
  area->set_spacing(12);
  area->set_border_width(20);
  auto* title = Gtk::manage(new Gtk::Label(texts.importMediaTitle()));
  title->get_style_context()->add_class("dialog-title");
  title->set_xalign(0);
  area->pack_start(*title, Gtk::PACK_SHRINK);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  column->set_size_request(420, -1);
  struct TileFacts {
    ImportSource source;
    const char* icon;
    std::string title;
    std::string description;
  };
  const TileFacts tileFacts[] = {
      {ImportSource::local, "upload_file", texts.localFiles(), texts.importFromComputerSubtitle()},
      {ImportSource::url, "link", texts.importFromUrlTitle(), texts.importFromLinkSubtitle()},
      {ImportSource::drive, "add_to_drive", "Google Drive", texts.importFromDriveSubtitle()},
  };
  for (const auto& facts : tileFacts) {
    // source is copied into the callback because facts is gone after its pass through the loop.
    auto* tile = Gtk::manage(new OptionTile(facts.icon, facts.title, facts.description,
                                            [this, source = facts.source] { answer(source); }));
    // The enum value is the index: local 0, url 1 and drive 2 fill the three slots of tiles_, so a
    // new source needs a larger array as well as an entry above.
    tiles_[static_cast<int>(facts.source)] = tile;
    column->pack_start(*tile, Gtk::PACK_SHRINK);
  }
  // Has to follow the loop, since tile() dereferences a slot that the loop fills.
  if (!container.read(driveImportOpenerProvider)) {
    tile(ImportSource::drive).set_sensitive(false);
    tile(ImportSource::drive).set_tooltip_text(texts.importFromDriveSubtitle());
  }
  auto* toggle = Gtk::manage(
      new AutoTranscribeToggle(false, texts, container.notifier(settingsProvider)->sharedSettings(),
                               container.read(whisperModelStoreProvider)));
  toggle->set_margin_top(4);
  column->pack_start(*toggle, Gtk::PACK_SHRINK);
  area->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);

  auto* cancel = add_button(texts.cancel(), Gtk::RESPONSE_CANCEL);
  cancel->get_style_context()->add_class("flat");
  if (auto* actions = get_action_area()) actions->set_border_width(12);
  // The response id is ignored: tiles answer through their own callbacks, so whatever response
  // arrives here means that nothing was chosen.
  signal_response().connect([this](int) { runGuarded([this] { answer(std::nullopt); }); });
  // Catches a window hidden without a response. After an answer this does nothing, because open_
  // is already false by then.
  signal_hide().connect([this] { runGuarded([this] { answer(std::nullopt); }); });
}

// Covers a dialog destroyed before it was answered, so the caller still gets its one result. Once
// answer has run, open_ is false and nothing is reported twice.
ImportSourceDialog::~ImportSourceDialog() {
  if (open_) {
    open_ = false;
    if (onResult_) onResult_(std::nullopt);
  }
}

void ImportSourceDialog::answer(std::optional<ImportSource> source) {
  if (!open_) return;
  // open_ falls before hide(), which emits the hide signal at once and so enters answer again.
  // That nested call has to return at the check above, or it would report no choice ahead of the
  // chosen source.
  open_ = false;
  hide();
  if (onResult_) onResult_(source);
  // Deleted from the main loop, outside the signal that runs now.
  Glib::signal_idle().connect_once([this] { delete this; });
}

void chooseImportSource(Gtk::Widget& context, Container& container, const Project& project,
                        std::function<void()> localImport, std::function<void()> done) {
  const WeakWidget weak(context);
  // The callback copies project, whose reference may end before the user answers, but keeps
  // container by reference, so container has to outlive the dialog. The pointer is not deleted
  // here because the dialog deletes itself in answer.
  auto* dialog =
      new ImportSourceDialog(context, container,
                             [weak, &container, project, localImport = std::move(localImport),
                              done = std::move(done)](std::optional<ImportSource> source) {
                               Gtk::Widget* shown = weak.get();
                               if (!source || shown == nullptr || !weak.mounted()) {
                                 if (done) done();
                                 return;
                               }
                               // Drive and link are handed done and take care of it, so those
                               // cases return. Local leaves the switch, and done runs as soon as
                               // localImport returns.
                               switch (*source) {
                                 case ImportSource::drive:
                                   openDriveImport(*shown, container, project, done);
                                   return;
                                 case ImportSource::url:
                                   openUrlImport(*shown, container, project, done);
                                   return;
                                 case ImportSource::local:
                                   break;
                               }
                               if (localImport) localImport();
                               if (done) done();
                             });
  dialog->show_all();
}

void openUrlImport(Gtk::Widget& context, Container& container, const Project& project,
                   std::function<void()> done) {
  const WeakWidget weak(context);
  if (!weak.mounted()) {
    if (done) done();
    return;
  }
  auto* dialog = new UrlImportDialog(context, container, project, std::move(done));
  dialog->show_all();
}

void openDriveImport(Gtk::Widget& context, Container& container, const Project& project,
                     std::function<void()> done) {
  const WeakWidget weak(context);
  // The opener is read again at the time of the call, so this entry point does not depend on the
  // chooser having disabled its Drive tile.
  const auto opener = container.read(driveImportOpenerProvider);
  if (!opener || !weak.mounted()) {
    if (done) done();
    return;
  }
  opener(context, container, project, std::move(done));
}

}  // namespace tandrel
