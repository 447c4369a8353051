/*
 * Builds the controls for grading a reel after a reference photo and carries a chosen file through
 * to a stored match. The file chooser and the drop target both end in gradeFromReferencePhoto(),
 * which gathers a job on the main thread, runs it in the background and hands the result to
 * applyMatch(). Both applyMatch() and currentMatch() branch on onChange_: with a callback the
 * match lives in match_ and changes go out through the callback, otherwise the composition is read
 * and committed. refresh() derives the widgets' state from currentMatch() and busy_, so a change
 * to either must be followed by it.
 */
#include "editor/ui/color/photo_match_panel.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <filesystem>

#include "audio/filter_numbers.h"
#include "controls/brand_colors.h"
#include "controls/ui/file_drop_target.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/linear_progress.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/weak_widget.h"
#include "core/app_failure.h"
#include "core/dropped_paths.h"
#include "core/file_picker.h"
#include "editor/color/reference_grade.h"
#include "editor/ui/color/photo_thumbnail.h"
#include "l10n/current_texts.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

// Passed with each strength change, so that the steps of one slider drag share a key; removing a
// match or storing a new grading passes no key.
const char* const kStrengthKey = "grade-match-strength";

Gtk::Button* textButton(const std::string& label) {
  auto* button = Gtk::manage(new Gtk::Button(label));
  button->set_valign(Gtk::ALIGN_CENTER);
  return button;
}

// Stores the match in the legacy colour settings of the open reel.
void commitLegacy(TimelineController& controller, const std::optional<PhotoMatch>& match,
                  const std::optional<std::string>& key) {
  // The whole composition is copied and only its match replaced, so the other settings go back
  // unchanged; an empty match clears the stored one.
  ReelComposition next = controller.composition();
  next.colorAdjustments.match = match;
  controller.commit(std::move(next), key);
}

}  // namespace

PhotoMatchPanel::PhotoMatchPanel(std::shared_ptr<TimelineController> controller,
                                 std::optional<PhotoMatch> match, PhotoMatchChange onChange,
                                 PhotoMatchServices services)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      controller_(controller),
      match_(std::move(match)),
      onChange_(std::move(onChange)),
      services_(std::move(services)) {
  const auto& texts = currentTexts();
  set_border_width(12);
  get_style_context()->add_class("photo-match-panel");

  auto* title = Gtk::manage(new Gtk::Label(texts.colorMatchTitle()));
  title->set_halign(Gtk::ALIGN_START);
  title->get_style_context()->add_class("title-small");
  pack_start(*title, Gtk::PACK_SHRINK);

  pick_ = Gtk::manage(new Gtk::Button());
  pick_->set_relief(Gtk::RELIEF_NONE);
  auto* pickContent = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  pickContent->pack_start(*Gtk::manage(new MaterialIcon("add_photo_alternate", 20)),
                          Gtk::PACK_SHRINK);
  auto* hint = Gtk::manage(new Gtk::Label(texts.colorMatchDropHint()));
  hint->set_line_wrap(true);
  hint->set_xalign(0);
  pickContent->pack_start(*hint, Gtk::PACK_EXPAND_WIDGET);
  pick_->add(*pickContent);
  pick_->signal_clicked().connect([this] { pickReferencePhoto(); });
  pack_start(*pick_, Gtk::PACK_SHRINK);

  matchRow_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  thumbnail_ = Gtk::manage(new PhotoThumbnail(services_.frames.ffmpeg));
  matchRow_->pack_start(*thumbnail_, Gtk::PACK_SHRINK);
  photoName_ = Gtk::manage(new Gtk::Label());
  photoName_->set_ellipsize(Pango::ELLIPSIZE_END);
  photoName_->set_single_line_mode(true);
  photoName_->set_xalign(0);
  matchRow_->pack_start(*photoName_, Gtk::PACK_EXPAND_WIDGET);
  replace_ = textButton(texts.colorMatchReplacePhoto());
  replace_->signal_clicked().connect([this] { pickReferencePhoto(); });
  matchRow_->pack_start(*replace_, Gtk::PACK_SHRINK);
  remove_ = textButton(texts.colorMatchRemovePhoto());
  remove_->signal_clicked().connect([this] { applyMatch(std::nullopt, std::nullopt); });
  matchRow_->pack_start(*remove_, Gtk::PACK_SHRINK);
  pack_start(*matchRow_, Gtk::PACK_SHRINK);

  NumberFieldConfig strength;
  strength.min = 0;
  strength.max = 1;
  strength.format = [](double k) { return formatPercent(k); };
  // Works on a copy of the current match and changes its strength alone, so the photo and the rest
  // of the grading survive. Without a match there is nothing to scale and the change is dropped.
  strength.onChanged = [this](double k) {
    auto match = currentMatch();
    if (!match) return;
    match->strength = k;
    applyMatch(match, kStrengthKey);
  };
  strength_ = Gtk::manage(new LabeledSlider(texts.strength(), std::move(strength)));
  pack_start(*strength_, Gtk::PACK_SHRINK);

  busyRow_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  busyRow_->pack_start(*Gtk::manage(new LinearProgress(kBrandAccent, std::nullopt)),
                       Gtk::PACK_SHRINK);
  auto* running = Gtk::manage(new Gtk::Label(texts.colorMatchRunning()));
  running->set_halign(Gtk::ALIGN_START);
  busyRow_->pack_start(*running, Gtk::PACK_SHRINK);
  pack_start(*busyRow_, Gtk::PACK_SHRINK);

  enableFileDrop(*this,
                 {.onHover = [this](bool over) { setDropHover(over); },
                  .onDrop = [this](const std::vector<std::string>& uris) { dropped(uris); }});
  // Only a panel without a callback reads the composition, so only that one listens to it; the
  // other is refreshed by setMatch().
  if (controller && !onChange_) {
    listener_ = controller->addListener([this] { refresh(); });
  }
  // The rows' visibility follows the match and the busy flag, not show_all.
  show_all_children();
  // Marked only after show_all_children(), which skips marked widgets and would leave the rows'
  // own children hidden. From here on a parent's show_all() cannot reveal a row that refresh() has
  // hidden.
  for (Gtk::Widget* row :
       std::initializer_list<Gtk::Widget*>{pick_, matchRow_, strength_, busyRow_}) {
    row->set_no_show_all(true);
  }
  refresh();
}

// The listener captures this, so it has to be removed before the panel is gone. An id of 0 means
// none was registered, as in a panel with a callback.
PhotoMatchPanel::~PhotoMatchPanel() {
  if (const auto controller = controller_.lock(); controller && listener_ != 0) {
    controller->removeListener(listener_);
  }
}

void PhotoMatchPanel::setMatch(std::optional<PhotoMatch> match) {
  match_ = std::move(match);
  refresh();
}

std::optional<PhotoMatch> PhotoMatchPanel::currentMatch() const {
  if (onChange_) return match_;
  const auto controller = controller_.lock();
  if (!controller) return std::nullopt;
  return controller->composition().colorAdjustments.match;
}

// With a callback match_ is left as it is: the panel shows the new match only once the owner
// returns it through setMatch().
void PhotoMatchPanel::applyMatch(const std::optional<PhotoMatch>& match,
                                 const std::optional<std::string>& key) {
  if (onChange_) {
    onChange_(match, key);
    return;
  }
  if (const auto controller = controller_.lock()) commitLegacy(*controller, match, key);
}

void PhotoMatchPanel::pickReferencePhoto() {
  if (busy_ || services_.messenger == nullptr) return;
  // The panel may be destroyed while the chooser is open, so after the call self is tested before
  // any member is used. A cancelled choice ends here too.
  const WeakWidget self(*this);
  const auto picked = pickSingleFile(*services_.messenger,
                                     {{currentTexts().image(), {"jpg", "jpeg", "png", "webp"}}});
  if (self.get() == nullptr || !picked) return;
  gradeFromReferencePhoto(picked->path);
}

void PhotoMatchPanel::gradeFromReferencePhoto(const std::string& path) {
  // Tested before the busy flag, so an unsupported file is reported even while a grading runs.
  if (!isSupportedPhotoPath(path)) {
    showMessageSnackBar(*this, currentTexts().photoUnsupported(), true);
    return;
  }
  // Drops arrive here without passing the disabled buttons, so this test is what keeps a second
  // grading from starting beside the first.
  if (busy_) return;
  const auto controller = controller_.lock();
  if (!controller) return;
  setBusy(true);
  // Everything that depends on the controller is read here on the main thread; the worker receives
  // only the finished job and ffmpeg. projectFolder is handed over uncalled because it blocks.
  ReferenceGradeJob job;
  job.photoPath = path;
  job.spots = matchSpots(*controller, services_.frames.assets);
  job.lutPath = controller->composition().lutPath;
  job.projectFolder = services_.projectFolder;
  job.nowMs = services_.nowMs ? services_.nowMs() : 0;
  // Remembered for the case that the panel is gone at the end, when currentMatch() can no longer
  // be asked.
  const auto shown = currentMatch();
  runInBackground(
      [ffmpeg = services_.frames.ffmpeg, job = std::move(job)] {
        return runReferenceGrade(*ffmpeg, job);
      },
      [this, alive = std::weak_ptr<char>(alive_), weakController = controller_, legacy = !onChange_,
       shownStrength =
           shown ? std::optional(shown->strength) : std::nullopt](Result<PhotoMatch> result) {
        // this is dangling once alive has expired, so this branch uses captured values alone. A
        // panel with a callback stores nothing here, and a failure passes silently because no
        // widget is left to show it.
        if (alive.expired()) {
          // The panel closed: the legacy match still reaches the open reel.
          const auto controller = weakController.lock();
          if (!result.ok() || !legacy || !controller) return;
          PhotoMatch match = result.value();
          if (shownStrength) match.strength = *shownStrength;
          commitLegacy(*controller, match, std::nullopt);
          return;
        }
        if (result.ok()) {
          PhotoMatch match = result.value();
          // A new photo keeps the strength already set: with 0.4 on the slider, the new match is
          // stored at 0.4 instead of the strength the grading returned. A first match keeps the
          // returned one.
          if (const auto current = currentMatch()) match.strength = current->strength;
          applyMatch(match, std::nullopt);
        } else {
          showMessageSnackBar(*this, userMessageOf(result.error()), true);
        }
        // Reached after success and failure alike; without it the controls would stay disabled. It
        // also refreshes the rows after the match was applied.
        setBusy(false);
      });
}

// The pick button and the photo row exclude each other: one shows without a match, the other with
// one. The busy flag only disables controls and shows the progress row, so an existing match stays
// visible while it is being replaced.
void PhotoMatchPanel::refresh() {
  const auto match = currentMatch();
  pick_->set_visible(!match);
  matchRow_->set_visible(match.has_value());
  strength_->set_visible(match.has_value());
  if (match) {
    photoName_->set_text(std::filesystem::path(match->photo).filename().string());
    thumbnail_->setPhoto(match->photo);
    strength_->setValue(match->strength);
  }
  pick_->set_sensitive(!busy_);
  replace_->set_sensitive(!busy_);
  remove_->set_sensitive(!busy_);
  strength_->set_sensitive(!busy_);
  busyRow_->set_visible(busy_);
}

void PhotoMatchPanel::setBusy(bool busy) {
  busy_ = busy;
  refresh();
}

void PhotoMatchPanel::setDropHover(bool hover) {
  // Repeated hover reports with the same value cause no redraw.
  if (hover == dropHover_) return;
  dropHover_ = hover;
  queue_draw();
}

void PhotoMatchPanel::dropped(const std::vector<std::string>& uris) {
  // The highlight is cleared first, so it goes away even when the drop yields no usable path. Of
  // several dropped files only the first is graded.
  setDropHover(false);
  const auto paths = droppedPaths(uris).paths;
  if (!paths.empty()) gradeFromReferencePhoto(paths.front());
}

bool PhotoMatchPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  cr->save();
  if (dropHover_) {
    // The path is inset by half the line width so the stroke stays inside the widget: a 2 pixel
    // line centred on 1 covers 0 to 2, and the 1 pixel line below, centred on 0.5, covers 0 to 1.
    roundedRectPath(cr, 1, 1, w - 2, h - 2, 8);
    cr->set_source_rgba(kBrandAccent.r, kBrandAccent.g, kBrandAccent.b, 0.08);
    // Keeps the path, which the stroke below still needs for the outline.
    cr->fill_preserve();
    cr->set_source_rgb(kBrandAccent.r, kBrandAccent.g, kBrandAccent.b);
    cr->set_line_width(2);
  } else {
    roundedRectPath(cr, 0.5, 0.5, w - 1, h - 1, 8);
    cr->set_source_rgba(kWhite.r, kWhite.g, kWhite.b, 0.12);
    cr->set_line_width(1);
  }
  cr->stroke();
  cr->restore();
  // The children are drawn last so that the hover tint lies behind them.
  return Gtk::Box::on_draw(cr);
}

}  // namespace tandrel
