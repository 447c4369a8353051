/*
 * Builds the whole start screen once in the constructor: a scrolling column with cards, hint,
 * switch and buttons, and above it a drop overlay that stays hidden until a drag enters. Clicks go
 * straight from a card or button to the matching callback in actions_. Drags take another path,
 * from the drop target through dragHovered and dropped, which switch the overlay and hand the
 * paths on.
 */
#include "app/ui/welcome_view.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "app/ui/file_drop_target.h"
#include "app/ui/source_card.h"
#include "controls/ui/material_icon.h"
#include "core/container.h"
#include "core/dropped_paths.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"
#include "media/ui/auto_transcribe_toggle.h"
#include "transcribe/transcription_providers.h"

namespace tandrel {
namespace {

constexpr int kWelcomeMaxWidth = 860;

// Icon and label share a box because a button holds a single child. The handler keeps its own copy
// of action; with an empty one the click does nothing.
Gtk::Button* welcomeButton(const std::string& icon, const std::string& label,
                           const std::function<void()>& action) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  row->pack_start(*Gtk::make_managed<MaterialIcon>(icon, 18), Gtk::PACK_SHRINK);
  row->pack_start(*Gtk::make_managed<Gtk::Label>(label), Gtk::PACK_SHRINK);
  button->add(*row);
  button->signal_clicked().connect([action] {
    if (action) action();
  });
  return button;
}

// Keeps the column at most 860 px wide, centred.
class WelcomeColumn : public Gtk::Box {
 public:
  WelcomeColumn() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {}

 protected:
  // The natural width is 860 px even when the texts need less; a larger minimum wins, as natural
  // must not be below minimum.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    natural = std::max(minimum, kWelcomeMaxWidth);
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    // A wider allocation is cut and shifted by half the surplus: 1360 px at x 0 becomes 860 px at
    // x 250. Up to 860 px it passes unchanged.
    if (allocation.get_width() > kWelcomeMaxWidth) {
      allocation.set_x(allocation.get_x() + (allocation.get_width() - kWelcomeMaxWidth) / 2);
      allocation.set_width(kWelcomeMaxWidth);
    }
    Gtk::Box::on_size_allocate(allocation);
  }
};

}  // namespace

// The parameter actions has been moved from by the time the body runs, so everything below reads
// actions_.
WelcomeView::WelcomeView(tandrel::Container& container, Actions actions)
    : actions_(std::move(actions)) {
  set_name("welcome-view");
  const auto& texts = currentTexts();
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  // Without horizontal scrolling the column's minimum width limits how narrow the view can get;
  // the wrapping of title and subtitle helps to keep it small. Missing height is scrolled.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::make_managed<WelcomeColumn>();
  column->set_border_width(24);
  column->set_valign(Gtk::ALIGN_CENTER);

  auto* title = Gtk::make_managed<Gtk::Label>(texts.createFirstProject());
  title->set_name("welcome-title");
  title->get_style_context()->add_class("welcome-title");
  title->set_justify(Gtk::JUSTIFY_CENTER);
  title->set_line_wrap(true);
  column->pack_start(*title, Gtk::PACK_SHRINK);
  auto* subtitle = Gtk::make_managed<Gtk::Label>(texts.newProjectSourceHint());
  subtitle->get_style_context()->add_class("body-small");
  subtitle->set_justify(Gtk::JUSTIFY_CENTER);
  subtitle->set_line_wrap(true);
  subtitle->set_margin_top(8);
  column->pack_start(*subtitle, Gtk::PACK_SHRINK);

  auto* cards = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
  cards->set_homogeneous(true);
  cards->set_margin_top(28);
  // card(index) follows this order: 0 picks files, 1 imports a link, 2 imports from Drive.
  cards_[0] = Gtk::make_managed<SourceCard>("upload_file", texts.sourceLocalFile(),
                                            texts.localFileFormatsHint(), actions_.pickFiles, true);
  cards_[1] = Gtk::make_managed<SourceCard>("link", texts.sourceVideoLink(),
                                            texts.videoLinkSitesHint(), actions_.importLink);
  cards_[2] = Gtk::make_managed<SourceCard>("add_to_drive", "Google Drive",
                                            texts.pickVideoFromDrive(), actions_.importDrive);
  for (auto* card : cards_) cards->pack_start(*card, Gtk::PACK_EXPAND_WIDGET);
  column->pack_start(*cards, Gtk::PACK_SHRINK);

  auto* hint = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  hint->set_halign(Gtk::ALIGN_CENTER);
  hint->set_margin_top(16);
  hint->pack_start(*Gtk::make_managed<MaterialIcon>("download", 16), Gtk::PACK_SHRINK);
  auto* hintText = Gtk::make_managed<Gtk::Label>(texts.dragVideoAnywhereHint());
  hintText->get_style_context()->add_class("body-small");
  hint->pack_start(*hintText, Gtk::PACK_SHRINK);
  column->pack_start(*hint, Gtk::PACK_SHRINK);

  autoTranscribe_ = Gtk::manage(
      new AutoTranscribeToggle(true, texts, container.notifier(settingsProvider)->sharedSettings(),
                               container.read(whisperModelStoreProvider)));
  autoTranscribe_->set_halign(Gtk::ALIGN_CENTER);
  autoTranscribe_->set_margin_top(16);
  column->pack_start(*autoTranscribe_, Gtk::PACK_SHRINK);

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  buttons->set_halign(Gtk::ALIGN_CENTER);
  buttons->set_margin_top(24);
  newProject_ = welcomeButton("add", texts.newProject(), actions_.newProject);
  newProject_->set_name("welcome-new-project");
  restore_ = welcomeButton("cloud_download", texts.restoreProjectFromDrive(), actions_.restore);
  restore_->set_name("welcome-restore");
  buttons->pack_start(*newProject_, Gtk::PACK_SHRINK);
  buttons->pack_start(*restore_, Gtk::PACK_SHRINK);
  column->pack_start(*buttons, Gtk::PACK_SHRINK);

  scroller->add(*column);
  add(*scroller);

  auto* overlay = Gtk::make_managed<Gtk::Box>();
  overlay->set_name("welcome-drop-overlay");
  overlay->get_style_context()->add_class("drop-overlay");
  overlay->set_margin_top(16);
  overlay->set_margin_bottom(16);
  overlay->set_margin_start(16);
  overlay->set_margin_end(16);
  auto* dropText = Gtk::make_managed<Gtk::Label>(texts.dropToImport());
  dropText->get_style_context()->add_class("drop-overlay-text");
  overlay->set_center_widget(*dropText);
  // The order matters: show_all first makes the text visible, and would do nothing once
  // no-show-all is set. hide then takes back the overlay itself, and the flag keeps the show_all
  // at the end of the constructor from revealing it.
  overlay->show_all();
  overlay->set_no_show_all(true);
  overlay->hide();
  add_overlay(*overlay);
  // The overlay spans the view, so pointer events have to pass through it to the widgets beneath.
  set_overlay_pass_through(*overlay, true);
  overlay_ = overlay;
  show_all();
  enableFileDrop(*this,
                 {.onHover = [this](bool over) { dragHovered(over); },
                  .onDrop = [this](const std::vector<std::string>& uris) { dropped(uris); }});
}

WelcomeView::~WelcomeView() = default;

void WelcomeView::dragHovered(bool over) {
  dragging_ = over;
  overlay_->set_visible(over);
}

void WelcomeView::dropped(const std::vector<std::string>& uris) {
  // Ends the hover state before the callback runs, so dragging() is already false there and the
  // overlay gone. The callback is also called when droppedPaths yields no path.
  dragHovered(false);
  if (actions_.filesDropped) actions_.filesDropped(droppedPaths(uris).paths);
}

}  // namespace tandrel
