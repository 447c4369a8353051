#include "clipper/ui/reframe_status_row.h"

#include "clipper/clipper_screen_model.h"
#include "controls/brand_colors.h"
#include "controls/ui/material_icon.h"
#include "fx/face_reframe_service.h"

namespace tandrel {

namespace {

constexpr Rgba kReadyColor = rgbHex(0x34C759);

}  // namespace

ReframeStatusRow::ReframeStatusRow(ClipperScreenModel& model, const AppLocalizations& texts)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), model_(model), texts_(texts) {
  set_name("reframe-status-row");
  set_margin_start(12);
  set_margin_end(12);
  set_margin_top(4);
  set_no_show_all(true);

  icon_ = Gtk::make_managed<MaterialIcon>("face", 18, kSecondaryColor);
  pack_start(*icon_, Gtk::PACK_SHRINK);
  text_.set_name("reframe-status-text");
  text_.set_xalign(0);
  text_.set_line_wrap(true);
  pack_start(text_, Gtk::PACK_EXPAND_WIDGET);

  followFaces_.set_name("reframe-follow-faces");
  followFaces_.set_label(texts_.followFacesAgain());
  followFaces_.set_relief(Gtk::RELIEF_NONE);
  followFaces_.signal_clicked().connect([this] {
    if (const auto segment = model_.currentSegment()) model_.followFacesAgain(segment->id);
  });
  pack_start(followFaces_, Gtk::PACK_SHRINK);

  // The switch's tooltip sits on a box around it and its label.
  auto* panRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  panRow->pack_start(*Gtk::make_managed<Gtk::Label>(texts_.reframeGlide()), Gtk::PACK_SHRINK);
  facePan_.set_name("reframe-face-pan");
  facePan_.set_valign(Gtk::ALIGN_CENTER);
  facePan_.property_active().signal_changed().connect([this] {
    if (!updating_) model_.setFacePan(facePan_.get_active());
  });
  panRow->pack_start(facePan_, Gtk::PACK_SHRINK);
  facePanBox_.add(*panRow);
  facePanBox_.show_all();
  pack_start(facePanBox_, Gtk::PACK_SHRINK);

  again_.set_name("reframe-analyse-again");
  again_.set_relief(Gtk::RELIEF_NONE);
  again_.add(*Gtk::make_managed<MaterialIcon>("refresh", 18));
  again_.set_tooltip_text(texts_.analyzeAgain());
  again_.signal_clicked().connect([this] { model_.reanalyseFaces(); });
  pack_start(again_, Gtk::PACK_SHRINK);

  icon_->show();
  text_.show();
  again_.show_all();
  update(clipper_parts::all);
}

void ReframeStatusRow::update(unsigned parts) {
  if (parts & (clipper_parts::reel | clipper_parts::selection | clipper_parts::reframe |
               clipper_parts::view)) {
    show();
  }
}

void ReframeStatusRow::show() {
  const auto& reel = model_.reel();
  const bool shown = reel && isAutoFaceReframe(reel->reframe);
  set_visible(shown);
  if (!shown) return;
  updating_ = true;
  status_ = model_.reframeStatus();
  text_.set_text(reframeStatusText(status_, texts_));
  icon_->setColor(status_.allReady() ? kReadyColor : kSecondaryColor);
  const auto selected = model_.currentSegment();
  followFaces_.set_visible(selected && selected->manualCrop);
  if (facePan_.get_active() != reel->facePan) facePan_.set_active(reel->facePan);
  facePanBox_.set_tooltip_text(reel->facePan ? texts_.reframeGlideOnHint()
                                             : texts_.reframeGlideOffHint());
  again_.set_sensitive(status_.canAnalyseAgain());
  updating_ = false;
}

}  // namespace tandrel
