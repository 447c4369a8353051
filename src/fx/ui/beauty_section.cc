/*
 * Lets the user set three beauty levels of one segment and tells them whether the face data behind
 * those levels is there. A slider move goes through setBeautyLevels() into the controller, whose
 * listener calls refresh(); that writes the levels back into the sliders, follows the matching
 * face tracks and redraws the status row. Changes in the job queue or in the tracks redraw the
 * status row without touching the sliders. When a commit lifts the levels from all zero, a
 * background cache read decides whether an analysis is queued, and its result may arrive after the
 * widget is gone, which self_ guards against.
 */
#include "fx/ui/beauty_section.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "controls/brand_colors.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/linear_progress.h"
#include "core/container.h"
#include "core/job_queue.h"
#include "core/main_loop.h"
#include "core/shell_providers.h"
#include "fx/face_analysis_providers.h"
#include "fx/face_analysis_service.h"
#include "fx/face_track_request.h"
#include "l10n/current_texts.h"
#include "timeline/timeline_controller.h"

namespace tandrel {
namespace {

// Rounds to the nearest whole number, as setBeautyLevels() does, so 41.6 reads "42" and is stored
// as 42.
std::string beautyLevelText(double value) { return std::to_string(std::lround(value)); }

// Gives a reference into the caller's settings, so assigning to the result changes them. The shine
// slider's 'h' has no case of its own: every letter other than 's' and 'b' ends up at shine.
int& beautyLevelOf(BeautySettings& levels, char level) {
  switch (level) {
    case 's':
      return levels.smooth;
    case 'b':
      return levels.brighten;
    default:
      return levels.shine;
  }
}

}  // namespace

BeautySection::BeautySection(tandrel::Container& container, TimelineController& controller,
                             std::string segmentId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6),
      container_(container),
      controller_(controller),
      segmentId_(std::move(segmentId)),
      self_(std::make_shared<BeautySection*>(this)) {
  set_name("beauty-section");
  const auto& texts = currentTexts();
  const BeautySettings now = levels();
  const auto slider = [this](const char* name, const std::string& label, char level, int value) {
    NumberFieldConfig c;
    c.value = value;
    c.min = 0;
    c.max = 100;
    c.divisions = 100;
    c.format = beautyLevelText;
    c.defaultValue = 0;
    c.onChanged = [this, level](double v) { runGuarded([&] { setBeautyLevels(level, v); }); };
    auto* row = Gtk::make_managed<LabeledSlider>(label, std::move(c));
    row->set_name(name);
    row->setOwner(segmentId_);
    pack_start(*row, Gtk::PACK_SHRINK);
    return row;
  };
  smooth_ = slider("beauty-smooth", texts.beautySmoothSkin(), 's', now.smooth);
  brighten_ = slider("beauty-brighten", texts.beautyBrightenFace(), 'b', now.brighten);
  shine_ = slider("beauty-shine", texts.beautyReduceShine(), 'h', now.shine);

  statusRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  statusRow_->set_name("beauty-status");
  bar_ = Gtk::make_managed<LinearProgress>(kBrandAccent, std::nullopt, 4);
  bar_->set_name("beauty-analysis-progress");
  statusText_ = Gtk::make_managed<Gtk::Label>();
  statusText_->set_name("beauty-status-text");
  statusText_->set_line_wrap(true);
  statusText_->set_xalign(0);
  statusText_->get_style_context()->add_class("dim-label");
  analyse_ = Gtk::make_managed<Gtk::Button>(texts.faceAnalysis());
  analyse_->set_name("beauty-analyse");
  analyse_->set_halign(Gtk::ALIGN_START);
  analyse_->signal_clicked().connect([this] { runGuarded([this] { enqueueAnalysis(); }); });
  statusRow_->pack_start(*bar_, Gtk::PACK_SHRINK);
  statusRow_->pack_start(*statusText_, Gtk::PACK_SHRINK);
  statusRow_->pack_start(*analyse_, Gtk::PACK_SHRINK);
  pack_start(*statusRow_, Gtk::PACK_SHRINK);

  hint_ = Gtk::make_managed<InspectorHint>(texts.beautyFacesOnlyNote());
  pack_start(*hint_, Gtk::PACK_SHRINK);

  show_all();
  // The flag is set after show_all() so that a later show_all() on a parent does not reveal parts
  // that showStatus() has hidden.
  for (Gtk::Widget* part :
       {static_cast<Gtk::Widget*>(statusRow_), static_cast<Gtk::Widget*>(bar_),
        static_cast<Gtk::Widget*>(statusText_), static_cast<Gtk::Widget*>(analyse_)}) {
    part->set_no_show_all(true);
  }
  listenerId_ = controller_.addListener([this] { refresh(); });
  jobsSubscription_ = container_.listen(jobQueueProvider, [this] { showStatus(); });
  refresh();
}

// The controller outlives this widget and its listener captures this, so the listener has to be
// removed here. Clearing *self_ tells a background read that is still running that its section is
// gone.
BeautySection::~BeautySection() {
  *self_ = nullptr;
  controller_.removeListener(listenerId_);
}

void BeautySection::setSegment(const std::string& segmentId) {
  if (segmentId == segmentId_) return;
  segmentId_ = segmentId;
  for (auto* row : {smooth_, brighten_, shine_}) row->setOwner(segmentId_);
  // A new segment id is no change in the controller, so no listener call would bring in the new
  // levels and status.
  refresh();
}

BeautySettings BeautySection::levels() const {
  return controller_.composition().segmentSettings(segmentId_).beauty;
}

// Picks from the reel's queued jobs by the known face analysis ids and the title such a job has
// for this reel; empty when none fits.
std::optional<Job> BeautySection::shownJob() const {
  const auto queue = container_.read(jobQueueProvider);
  const Reel& reel = controller_.reel();
  const auto& known = container_.read(faceAnalysisJobsProvider);
  return shownFaceAnalysisJob(queue->jobsOf(reel.id), known->idsOf(reel.id),
                              faceAnalysisJobTitle(reel.title));
}

// Runs on every refresh(), but subscribes anew only when the request's key differs from
// tracksKey_, so an edit that leaves the key alone keeps the subscription and the loaded tracks.
void BeautySection::watchTracks() {
  FaceTrackRequest request(controller_.reel(), controller_.composition());
  if (request.key == tracksKey_) return;
  tracksKey_ = request.key;
  const auto& provider = reelFaceTracksProvider(request);
  const auto read = [this, &provider] {
    const AsyncValue<FaceTracks> value = container_.read(provider);
    if (const FaceTracks* tracks = value.valueOrNull()) {
      tracks_ = *tracks;
    } else {
      // No value, whether still loading or failed, empties tracks_, and showStatus() then passes
      // null on.
      tracks_.reset();
    }
  };
  tracksSubscription_ = container_.listen(provider, [this, read] {
    read();
    showStatus();
  });
  // Read once directly, so tracks_ stops holding the tracks of the previous key. The status is
  // left to refresh(), which calls showStatus() next.
  read();
}

// The slider values come from the stored levels, so a slider reporting one back makes
// setBeautyLevels() return without a commit. watchTracks() runs before showStatus() because the
// status depends on tracks_.
void BeautySection::refresh() {
  const BeautySettings now = levels();
  smooth_->setValue(now.smooth);
  brighten_->setValue(now.brighten);
  shine_->setValue(now.shine);
  watchTracks();
  showStatus();
}

void BeautySection::showStatus() {
  const std::optional<Job> job = shownJob();
  status_ = beautyStatusOf(levels(), job.has_value(), tracks_ ? &*tracks_ : nullptr, segmentId_);
  const auto& texts = currentTexts();
  bar_->set_visible(status_ == BeautyStatus::analysing);
  analyse_->set_visible(status_ == BeautyStatus::notAnalysed);
  statusText_->set_visible(status_ != BeautyStatus::none);
  statusRow_->set_visible(status_ != BeautyStatus::none);
  std::string text;
  switch (status_) {
    case BeautyStatus::analysing:
      // The status analysing must come only with a job present, since job is read here.
      bar_->setFraction(job->progress);
      // The job's own status text wins; a missing or empty one falls back to the general analysis
      // label.
      text = job->statusText && !job->statusText->empty() ? *job->statusText : texts.faceAnalysis();
      break;
    case BeautyStatus::notAnalysed:
      text = texts.beautyFacesNotAnalysed();
      break;
    case BeautyStatus::noFaces:
      text = texts.beautyNoFaces();
      break;
    case BeautyStatus::none:
      break;
  }
  // This runs on each change of the job queue, so an unchanged text is not set again.
  if (statusText_->get_text() != text) statusText_->set_text(text);
}

// Works on a copy of the segment's whole settings, so the other settings are committed as they
// were. The value is clamped before rounding: 130 becomes 100 and 41.6 becomes 42. If the rounded
// level equals the stored one, nothing is committed.
void BeautySection::setBeautyLevels(char level, double value) {
  const BeautySettings before = levels();
  SegmentSettings settings = controller_.composition().segmentSettings(segmentId_);
  int& changed = beautyLevelOf(settings.beauty, level);
  const int rounded = int(std::lround(std::clamp(value, 0.0, 100.0)));
  if (changed == rounded) return;
  changed = rounded;
  const auto& texts = currentTexts();
  const std::string label = level == 's'   ? texts.beautySmoothSkin()
                            : level == 'b' ? texts.beautyBrightenFace()
                                           : texts.beautyReduceShine();
  // True only for the step from all levels at zero to at least one above: 0/0/0 to 0/30/0 counts,
  // 0/30/0 to 0/40/0 does not.
  const bool switchedOn = !before.anyAboveZero() && settings.beauty.anyAboveZero();
  const bool jobShown = shownJob().has_value();
  controller_.updateSegmentSettings(segmentId_, settings, segmentId_ + "-bty-" + label);
  // reading_ keeps further changes from starting a second cache read while one is under way.
  if (!switchedOn || jobShown || reading_) return;
  // Switching beautify on for a segment the cache has no faces for starts
  // the analysis without another click.
  reading_ = true;
  const auto service = container_.read(faceAnalysisServiceProvider);
  std::weak_ptr<BeautySection*> self = self_;
  // The work captures its own copies of the reel and the composition, so the background thread
  // does not read the controller while the main thread edits it.
  runInBackground(
      [service, reel = controller_.reel(), composition = controller_.composition()] {
        return service->trackFacesForReel(reel, composition);
      },
      [self, segmentId = segmentId_](Result<FaceTracks> result) {
        // lock() fails once self_ is destroyed, and the inner pointer is null once the destructor
        // has begun; in both cases the section must not be touched.
        const auto alive = self.lock();
        if (!alive || !*alive) return;
        BeautySection& section = **alive;
        // Cleared before the early returns, so the next switch-on can read the cache again
        // whatever this result was.
        section.reading_ = false;
        // Looks for the segment that was changed, even if the section shows another one by now. A
        // failed read counts like a missing segment and goes on to queue the analysis, unless a
        // job has appeared in the meantime.
        if (result.ok() && result.value().contains(segmentId)) return;
        if (section.shownJob()) return;
        section.enqueueAnalysis();
      });
}

void BeautySection::enqueueAnalysis() {
  container_.read(faceAnalysisServiceProvider)
      ->enqueueAnalysis(controller_.reel(), controller_.composition());
  showStatus();
}

}  // namespace tandrel
