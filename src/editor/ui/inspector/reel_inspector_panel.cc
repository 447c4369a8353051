/*
 * Builds the inspector sections for the whole reel once and afterwards changes only the LUT row.
 * Scene cuts and auto zoom are supplied by optional host functions; where one is absent, the
 * section stays and says that the feature is not available. LUT edits go to the controller, and
 * the row itself changes only when refresh() reads the path back from the composition. The
 * composition therefore remains the one source of what is shown.
 */
#include "editor/ui/inspector/reel_inspector_panel.h"

#include "controls/ui/inspector_header.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/material_icon.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/formatting.h"
#include "core/main_loop.h"
#include "editor/clip_inspector_model.h"
#include "editor/inspector_hosts.h"
#include "editor/ui/inspector/canvas_settings_panel.h"
#include "editor/ui/library/lut_card.h"
#include "l10n/current_texts.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_lut.h"

namespace tandrel {

ReelInspectorPanel::ReelInspectorPanel(tandrel::Container& container,
                                       TimelineController& controller)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), container_(container), controller_(controller) {
  set_name("reel-inspector");
  const auto& texts = currentTexts();
  const InspectorHosts& hosts = container_.read(inspectorHostsProvider);

  auto* header =
      Gtk::make_managed<InspectorHeader>("movie", texts.reel(), texts.reelInspectorSubtitle());
  header->set_name("reel-header");
  pack_start(*header, Gtk::PACK_SHRINK);

  auto* sceneCuts = Gtk::make_managed<InspectorSection>(container_, texts.reelAutoCutSection());
  sceneCuts->set_name("reel-scene-cut");
  // The host's function builds the section's body from the container and controller. Without one,
  // a hint takes its place, so addChild() gets a widget either way.
  Gtk::Widget* sceneCutBody =
      hosts.sceneCutSection ? hosts.sceneCutSection(container_, controller_)
                            : Gtk::make_managed<InspectorHint>(texts.featureNotAvailableYet());
  sceneCuts->addChild(*sceneCutBody);
  pack_start(*sceneCuts, Gtk::PACK_SHRINK);

  autoZoomSection_ =
      Gtk::make_managed<InspectorSection>(container_, withoutEllipsis(texts.autoZoomMenu()));
  autoZoomSection_->set_name("reel-auto-zoom");
  auto* zoomColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  zoomColumn->pack_start(*Gtk::make_managed<InspectorHint>(texts.autoZoomDescription()),
                         Gtk::PACK_SHRINK);
  autoZoom_ = Gtk::make_managed<Gtk::Button>();
  autoZoom_->set_name("reel-auto-zoom-button");
  auto* zoomRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  zoomRow->pack_start(*Gtk::make_managed<MaterialIcon>("zoom_in_map", 16), Gtk::PACK_SHRINK);
  zoomRow->pack_start(*Gtk::make_managed<Gtk::Label>(texts.autoZoomCreate()), Gtk::PACK_SHRINK);
  autoZoom_->add(*zoomRow);
  autoZoom_->set_halign(Gtk::ALIGN_START);
  // The function is copied into the click handler, so the handler does not depend on the hosts
  // reference after the constructor returns.
  if (auto run = hosts.runAutoZoom) {
    autoZoom_->signal_clicked().connect(
        [this, run] { runGuarded([&] { run(*this, container_, controller_); }); });
  } else {
    // With no handler connected the button would do nothing, so it is made insensitive and its
    // tooltip gives the reason.
    autoZoom_->set_sensitive(false);
    autoZoom_->set_tooltip_text(texts.featureNotAvailableYet());
  }
  zoomColumn->pack_start(*autoZoom_, Gtk::PACK_SHRINK);
  autoZoomSection_->addChild(*zoomColumn);
  pack_start(*autoZoomSection_, Gtk::PACK_SHRINK);

  auto* look = Gtk::make_managed<InspectorSection>(container_, texts.reelLookSection());
  look->set_name("reel-look");
  auto* lookColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  lookColumn->pack_start(*Gtk::make_managed<CanvasSettingsPanel>(
                             controller_, std::nullopt, *container_.read(messengerProvider)),
                         Gtk::PACK_SHRINK);
  auto* lutRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  lutRow->set_name("reel-lut-row");
  auto* lutLabel = Gtk::make_managed<Gtk::Label>(texts.lutFileType());
  lutLabel->set_xalign(0);
  lutRow->pack_start(*lutLabel, Gtk::PACK_SHRINK);
  lutName_ = Gtk::make_managed<Gtk::Label>();
  lutName_->set_name("reel-lut-name");
  lutName_->set_xalign(0);
  // Ellipsizing with a maximum width of one character keeps a long file name from widening the
  // inspector. The label still fills the row's spare space, because it is packed to expand.
  lutName_->set_ellipsize(Pango::ELLIPSIZE_END);
  lutName_->set_max_width_chars(1);
  lutName_->set_lines(1);
  lutRow->pack_start(*lutName_, Gtk::PACK_EXPAND_WIDGET);
  removeLut_ = compactIconButton("reel-lut-remove", "close", texts.removeLut());
  removeLut_->signal_clicked().connect([this] { runGuarded([&] { setLut(std::nullopt); }); });
  // The button's icon must be shown before no-show-all is set, since show_all() skips the button
  // afterwards. From then on refresh() alone decides whether it is visible.
  removeLut_->show_all();
  removeLut_->set_no_show_all(true);
  lutRow->pack_start(*removeLut_, Gtk::PACK_SHRINK);
  chooseLut_ = compactIconButton("reel-lut-choose", "folder_open", texts.chooseLutFile());
  chooseLut_->signal_clicked().connect([this] { runGuarded([&] { chooseLut(); }); });
  lutRow->pack_start(*chooseLut_, Gtk::PACK_SHRINK);
  lookColumn->pack_start(*lutRow, Gtk::PACK_SHRINK);
  look->addChild(*lookColumn);
  pack_start(*look, Gtk::PACK_SHRINK);

  // Runs last because it uses the LUT label and the remove button, which must exist by then.
  refresh();
}

ReelInspectorPanel::~ReelInspectorPanel() = default;

// Shows the LUT's file name, or the "no LUT" text, and offers removal only when there is a LUT.
// Each value is compared first, so calls for unrelated controller changes leave the widgets
// untouched.
void ReelInspectorPanel::refresh() {
  const auto path = timelineLutPath(controller_.composition());
  const std::string name = path ? fileNameOf(*path) : currentTexts().noLut();
  if (lutName_->get_text() != name) lutName_->set_text(name);
  if (removeLut_->get_visible() != path.has_value()) removeLut_->set_visible(path.has_value());
}

// Commits a composition with the new path, or without a LUT for none. It does not update the label
// itself; that waits for the owner's call to refresh().
void ReelInspectorPanel::setLut(const std::optional<std::string>& path) {
  controller_.commit(withTimelineLut(controller_.composition(), path));
}

void ReelInspectorPanel::chooseLut() { chooseTimelineLut(*this, container_, controller_); }

}  // namespace tandrel
