/*
 * Keeps one source card in step with its asset, file facts, thumbnail and any failed analysis. The
 * constructor lays out two lasting boxes, picture above details, and later calls replace only what
 * is inside them. show() compares the new values with the stored ones before overwriting them,
 * then rebuilds the box whose inputs changed, while thumbnail and failure updates touch the
 * picture alone. A rebuild deletes the old children, so the member pointers to them are reset or
 * reassigned each time.
 */
#include "app/ui/project_source_card.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include "app/ui/asset_transcription_status.h"
#include "controls/brand_colors.h"
#include "controls/ui/covering_picture.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/status_badge.h"
#include "core/formatting.h"
#include "core/media_kind.h"
#include "l10n/app_localizations.h"

namespace tandrel {

namespace {

constexpr int kPictureHeight = 169;

// get_children() returns a copied list, so the removals do not disturb the loop. A managed widget
// taken out of its container has no parent left to free it, hence the explicit delete. Pointers
// kept to a child dangle afterwards, so callers reset theirs.
void clearBox(Gtk::Container& box) {
  for (Gtk::Widget* child : box.get_children()) {
    box.remove(*child);
    delete child;
  }
}

std::string kindIcon(MediaKind kind) {
  switch (kind) {
    case MediaKind::image:
      return "image";
    case MediaKind::audio:
      return "audiotrack";
    case MediaKind::video:
      break;
  }
  return "movie";
}

}  // namespace

// The source type decides first and the linked flag counts only for the remaining types: a "url"
// asset reads URL even when it is linked.
std::string sourceOriginBadge(const MediaAsset& asset, const AppLocalizations& texts) {
  if (asset.sourceType == "url") return "URL";
  if (asset.sourceType == "drive") return "Drive";
  if (asset.sourceType == "ai") return texts.mediaOriginAiGenerated();
  return asset.linked ? texts.mediaOriginLocalLinked() : texts.local();
}

ProjectSourceCard::ProjectSourceCard(tandrel::Container& container, Actions actions)
    : container_(container), actions_(std::move(actions)) {
  get_style_context()->add_class("source-card");
  get_style_context()->add_class("action-card");
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  picture_ = Gtk::make_managed<Gtk::Overlay>();
  picture_->set_size_request(-1, kPictureHeight);
  column->pack_start(*picture_, Gtk::PACK_SHRINK);
  details_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  details_->set_border_width(10);
  column->pack_start(*details_, Gtk::PACK_EXPAND_WIDGET);
  add(*column);
  set_size_request(-1, 318);
}

// Facts that are still none count as not openable, so the card stays inert until the file check
// has delivered its result.
bool ProjectSourceCard::clickable() const {
  return asset_.durationMs > 0 && facts_ && facts_->fileExists;
}

void ProjectSourceCard::show(const MediaAsset& asset, bool hasTranscript,
                             std::optional<SourceFileFacts> facts) {
  // These comparisons need the previous asset_, hasTranscript_ and facts_, so they must stay above
  // the assignments below. Until built_ is set there is nothing to compare with and both boxes are
  // built.
  const bool pictureChanged = !built_ || asset.durationMs != asset_.durationMs ||
                              asset.thumbnailPath != asset_.thumbnailPath ||
                              mediaKindOf(asset) != mediaKindOf(asset_) || facts != facts_;
  // The old asset with the new title equals the new asset exactly when nothing but the title
  // differs. A new title together with a new sizeBytes therefore fails this test and rebuilds the
  // details.
  MediaAsset retitled = asset_;
  retitled.title = asset.title;
  const bool onlyTitleChanged = built_ && retitled == asset && hasTranscript == hasTranscript_ &&
                                facts == facts_ && asset.title != asset_.title;
  const bool detailsChanged =
      !onlyTitleChanged &&
      (!built_ || !(asset == asset_) || hasTranscript != hasTranscript_ || facts != facts_);
  // Changing the text in place keeps the menu and the transcription footer alive. title_ is set
  // here, since onlyTitleChanged requires an earlier build.
  if (onlyTitleChanged) title_->set_text(asset.title);
  // The pixbuf belongs to the old path; dropping it shows the kind icon until setThumbnail()
  // delivers another.
  if (asset.thumbnailPath != asset_.thumbnailPath) thumbnail_.reset();
  asset_ = asset;
  hasTranscript_ = hasTranscript;
  facts_ = facts;
  built_ = true;
  if (pictureChanged) rebuildPicture();
  if (detailsChanged) rebuildDetails();
}

// A thumbnail that arrives before the facts is kept but not yet drawn, because showsThumbnail()
// also needs thumbnailExists; the show() that brings the facts rebuilds the picture with it.
void ProjectSourceCard::setThumbnail(Glib::RefPtr<Gdk::Pixbuf> thumbnail) {
  thumbnail_ = std::move(thumbnail);
  rebuildPicture();
}

void ProjectSourceCard::setAnalysisFailure(std::optional<std::string> message) {
  // None and an empty message compare as different: an empty one is still a failure, shown without
  // a reason.
  if (message == analysisFailure_) return;
  analysisFailure_ = std::move(message);
  rebuildPicture();
}

void ProjectSourceCard::rebuildPicture() {
  clearBox(*picture_);
  showsProgress_ = false;
  // The button was deleted with the other children; it is set again only if failureView() runs
  // below.
  retry_ = nullptr;
  Gtk::Widget* base = nullptr;
  if (showsThumbnail()) {
    // Covers the picture's box whatever its shape, so a portrait or large
    // thumbnail never widens, lengthens or overdraws the card.
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->get_style_context()->add_class("container-fill");
    box->pack_start(*Gtk::make_managed<CoveringPicture>(thumbnail_), Gtk::PACK_EXPAND_WIDGET);
    base = box;
  } else {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->get_style_context()->add_class("container-fill");
    auto* icon =
        Gtk::make_managed<MaterialIcon>(kindIcon(mediaKindOf(asset_)), 40, kSecondaryColor);
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    box->set_center_widget(*icon);
    base = box;
  }
  picture_->add(*base);
  // At most one overlay is chosen, and a known duration wins over a stored failure. With
  // durationMs 0 and the file present, a video shows the failure if there is one and the spinner
  // otherwise. Images, missing files and unchecked facts get no overlay.
  if (asset_.durationMs > 0) {
    auto* duration = Gtk::make_managed<Gtk::Label>(formatTimecode(asset_.durationMs, false));
    duration->get_style_context()->add_class("duration-chip");
    duration->set_halign(Gtk::ALIGN_END);
    duration->set_valign(Gtk::ALIGN_END);
    duration->set_margin_end(6);
    duration->set_margin_bottom(6);
    picture_->add_overlay(*duration);
  } else if (facts_ && facts_->fileExists && mediaKindOf(asset_) != MediaKind::image &&
             analysisFailure_) {
    picture_->add_overlay(*failureView());
  } else if (facts_ && facts_->fileExists && mediaKindOf(asset_) != MediaKind::image) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    picture_->add_overlay(*spinner);
    showsProgress_ = true;
  }
  picture_->show_all();
}

// Requires analysisFailure_ to hold a value, which rebuildPicture() has tested before calling; it
// is dereferenced here without a check.
Gtk::Widget* ProjectSourceCard::failureView() {
  const auto texts = AppLocalizations::of(*this);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  column->set_name("source-analysis-failed");
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_valign(Gtk::ALIGN_CENTER);
  column->set_margin_start(12);
  column->set_margin_end(12);
  column->pack_start(*Gtk::make_managed<MaterialIcon>("error", 28, kErrorColor), Gtk::PACK_SHRINK);
  auto* heading = Gtk::make_managed<Gtk::Label>(texts.sourceAnalysisFailed());
  heading->get_style_context()->add_class("title-small");
  column->pack_start(*heading, Gtk::PACK_SHRINK);
  if (!analysisFailure_->empty()) {
    auto* reason = Gtk::make_managed<Gtk::Label>(*analysisFailure_);
    reason->get_style_context()->add_class("body-small");
    reason->set_ellipsize(Pango::ELLIPSIZE_END);
    reason->set_tooltip_text(*analysisFailure_);
    column->pack_start(*reason, Gtk::PACK_SHRINK);
  }
  retry_ = Gtk::make_managed<Gtk::Button>(texts.tryAgain());
  retry_->set_halign(Gtk::ALIGN_CENTER);
  // Sends the same action as the menu's analyse entry. asset_ is read at the click, so the
  // callback gets the asset last shown.
  retry_->signal_clicked().connect([this] {
    if (actions_.menu) actions_.menu(asset_, "reanalyze");
  });
  column->pack_start(*retry_, Gtk::PACK_SHRINK);
  return column;
}

void ProjectSourceCard::rebuildDetails() {
  const auto texts = AppLocalizations::of(*this);
  clearBox(*details_);
  // clearBox() has just deleted the footer, and the new details may not have one, as for an image
  // or a missing file.
  footer_ = nullptr;
  auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  title_ = Gtk::make_managed<Gtk::Label>(asset_.title);
  title_->set_xalign(0);
  title_->set_lines(2);
  title_->set_line_wrap(true);
  title_->set_ellipsize(Pango::ELLIPSIZE_END);
  title_->get_style_context()->add_class("title-small");
  titleRow->pack_start(*title_, Gtk::PACK_EXPAND_WIDGET);
  auto* menuButton = Gtk::make_managed<Gtk::MenuButton>();
  menuButton->set_relief(Gtk::RELIEF_NONE);
  menuButton->add(*Gtk::make_managed<MaterialIcon>("more_vert", 18));
  auto* menu = Gtk::make_managed<Gtk::Menu>();
  const std::pair<std::string, std::string> items[] = {{"reveal", texts.showInFileManager()},
                                                       {"reanalyze", texts.analyzeAgain()},
                                                       {"delete", texts.deleteAction()}};
  for (const auto& [action, label] : items) {
    auto* item = Gtk::make_managed<Gtk::MenuItem>(label);
    // The action string is copied into the handler because items is a local array that is gone by
    // the time an entry is activated. Reading asset_ through this keeps the menu current after a
    // change of title only.
    item->signal_activate().connect([this, action = action] {
      if (actions_.menu) actions_.menu(asset_, action);
    });
    menu->append(*item);
  }
  menu->show_all();
  menuButton->set_popup(*menu);
  trackMenu(*menu);
  titleRow->pack_start(*menuButton, Gtk::PACK_SHRINK);
  details_->pack_start(*titleRow, Gtk::PACK_SHRINK);

  badges_.clear();
  const bool image = mediaKindOf(asset_) == MediaKind::image;
  if (image) badges_.push_back(texts.image());
  badges_.push_back(sourceOriginBadge(asset_, texts));
  if (asset_.width) {
    badges_.push_back(std::to_string(*asset_.width) + "x" +
                      std::to_string(asset_.height.value_or(0)));
  }
  if (asset_.sizeBytes > 0) badges_.push_back(formatBytes(asset_.sizeBytes));
  // Facts that are none do not count as missing, so no error badge flashes up while the file is
  // being checked.
  const bool missing = facts_ && !facts_->fileExists;
  auto* badgeRow = Gtk::make_managed<Gtk::FlowBox>();
  badgeRow->set_selection_mode(Gtk::SELECTION_NONE);
  badgeRow->set_column_spacing(4);
  badgeRow->set_row_spacing(4);
  for (const auto& text : badges_) badgeRow->add(*Gtk::make_managed<StatusBadge>(text));
  // Added after the loop so that it comes last and takes the error colour; badges_ is extended
  // too, to match the row.
  if (missing) {
    badges_.push_back(texts.fileMissing());
    badgeRow->add(*Gtk::make_managed<StatusBadge>(texts.fileMissing(), kErrorColor));
  }
  details_->pack_start(*badgeRow, Gtk::PACK_SHRINK);

  // The footer takes hasTranscript_ when it is constructed, which is why show() rebuilds the
  // details when that flag changes.
  if (facts_ && facts_->fileExists && !image) {
    footer_ = Gtk::make_managed<AssetTranscriptionStatus>(container_, asset_, hasTranscript_,
                                                          actions_.startCutting);
    details_->pack_end(*footer_, Gtk::PACK_SHRINK);
  }
  details_->show_all();
}

// Returns true only when the open callback has actually been called.
bool ProjectSourceCard::onCardClicked() {
  if (clickable() && actions_.open) {
    actions_.open(asset_);
    return true;
  }
  return false;
}

}  // namespace tandrel
