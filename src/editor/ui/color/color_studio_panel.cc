/*
 * Draws a scope of the frame at the playhead and offers looks, grade copying and compare stills
 * below it. Two paths keep it current: rebuild() sets the chips, saved looks and stills at once,
 * while scheduleRefresh() waits for changes to settle before refreshScopes() grabs a frame and
 * analyse() evaluates it in the background. Grades and stills go to the studio, saved looks to the
 * settings, and the listeners bring the outcome back to the widgets. Work that ends later holds a
 * weak reference to alive_, which must be tested before a member is touched, and scope results
 * must also carry the newest generation_.
 */
#include "editor/ui/color/color_studio_panel.h"

#include <gdkmm/general.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <chrono>
#include <utility>

#include "audio/filter_numbers.h"
#include "color/graded_frame.h"
#include "color/graded_still.h"
#include "color/scope_data.h"
#include "controls/brand_colors.h"
#include "controls/ui/covering_picture.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/run_with_error_snack_bar.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/text_input_dialog.h"
#include "core/app_failure.h"
#include "core/ascii_text.h"
#include "core/container.h"
#include "core/settings_notifier.h"
#include "core/shell_providers.h"
#include "editor/color/still_crop.h"
#include "editor/ui/color/scope_canvas.h"
#include "l10n/current_texts.h"
#include "timeline/reel_composition.h"
#include "timeline/timeline_controller.h"
#include "timeline/timeline_grade.h"

namespace tandrel {

namespace {

// Each change restarts this wait, so changes at 0, 100 and 200 ms lead to a single refresh at 550
// ms.
constexpr std::chrono::milliseconds kRefreshDelay{350};
// The scope frame is only analysed and can be small; a still is kept and shown as a picture, so it
// is grabbed at twice the width.
constexpr int kScopeFrameWidth = 240;
constexpr int kStillFrameWidth = 480;
constexpr int kThumbnailSide = 64;

int painterKind(StudioScope scope) {
  switch (scope) {
    case StudioScope::waveform:
      return scope_kind::waveform;
    case StudioScope::parade:
      return scope_kind::parade;
    case StudioScope::vectorscope:
      return scope_kind::vectorscope;
    case StudioScope::histogram:
      return scope_kind::histogram;
  }
  // Reached only by a value outside the enumerators. The switch has no default, so compilers can
  // warn when a new scope is not handled.
  return scope_kind::waveform;
}

double aspectOf(StudioScope scope) { return scope == StudioScope::vectorscope ? 1.4 : 1.8; }

Gtk::FlowBox* chipWrap() {
  auto* wrap = Gtk::make_managed<Gtk::FlowBox>();
  wrap->get_style_context()->add_class("choice-chips");
  // The children are buttons that act by themselves, so the box must not add a selection of its
  // own.
  wrap->set_selection_mode(Gtk::SELECTION_NONE);
  wrap->set_homogeneous(false);
  wrap->set_column_spacing(6);
  wrap->set_row_spacing(6);
  wrap->set_min_children_per_line(1);
  // GTK puts at most 7 children on a line by default; with 32 it is in practice the width that
  // breaks the lines.
  wrap->set_max_children_per_line(32);
  wrap->set_valign(Gtk::ALIGN_START);
  return wrap;
}

// Adds the widget to the wrap in a child that takes no focus itself.
void addToWrap(Gtk::FlowBox& wrap, Gtk::Widget& widget) {
  // The widget's parent is therefore this child and not the wrap. showSavedLooks() and
  // showStills() rely on that when they take a widget out again through get_parent().
  auto* child = Gtk::make_managed<Gtk::FlowBoxChild>();
  child->set_can_focus(false);
  child->add(widget);
  wrap.add(*child);
  // Saved looks and thumbnails are added long after the constructor's show_all, so they have to be
  // shown here.
  child->show_all();
}

Gtk::Button* actionChip(const std::string& label, std::function<void()> action) {
  auto* chip = Gtk::make_managed<Gtk::Button>(label);
  chip->get_style_context()->add_class("choice-chip");
  chip->signal_clicked().connect(std::move(action));
  return chip;
}

// The clip's grade inputs of a grabbed frame: the matrix of its basic
// adjustments, its shadows and highlights, its graph and the reel's.
GraphAnalysisRequest gradeRequestOf(const PlayheadFrame& frame, const ReelComposition& composition,
                                    bool graded) {
  // The LUTs are not filled in here, because reading them means file access; both users of the
  // request load them in their background step.
  GraphAnalysisRequest request;
  const SegmentSettings& settings = frame.context.settings;
  request.matrix = clipMatrixOf(settings);
  request.shadows = settings.shadows;
  request.highlights = settings.highlights;
  // Without `graded` both graphs keep their default, but the basic adjustments, shadows and
  // highlights still apply. A bypassed grade thus shows the clip with its basic settings, not the
  // bare source.
  if (graded) {
    request.clipGraph = settings.gradeGraph.value_or(GradeGraph{});
    request.timelineGraph = effectiveTimelineGrade(composition);
  }
  request.pixels = frame.frame.bytes;
  request.width = frame.frame.width;
  return request;
}

}  // namespace

// ---- StillThumbnail

StillThumbnail::StillThumbnail(ColorStudioController& studio, CompareStillPtr still)
    : studio_(studio), still_(std::move(still)) {
  set_name("still-thumbnail");
  set_size_request(kThumbnailSide, kThumbnailSide);
  set_halign(Gtk::ALIGN_START);
  set_valign(Gtk::ALIGN_START);
  set_app_paintable(true);
  add_events(Gdk::BUTTON_PRESS_MASK);
  Glib::RefPtr<Gdk::Pixbuf> pixbuf;
  // Without a picture, or with one of no size, the pixbuf stays null and the thumbnail is made
  // around that.
  if (still_ && still_->image && still_->image->width > 0 && still_->image->height > 0) {
    // Pixels are four bytes each with no padding between rows: a picture 480 wide has rows of 480
    // * 4 = 1920 bytes.
    const auto image = still_->image;
    // The picture's bytes stay alive as long as the pixbuf.
    pixbuf = Gdk::Pixbuf::create_from_data(image->rgba.data(), Gdk::COLORSPACE_RGB, true, 8,
                                           image->width, image->height, image->width * 4,
                                           [image](const guint8*) {});
  }
  add(*Gtk::make_managed<CoveringPicture>(pixbuf));
  show_all();
}

void StillThumbnail::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  queue_draw();
}

bool StillThumbnail::on_button_press_event(GdkEventButton* event) {
  // GTK reports a double click as two plain presses and an extra double press event. The extra one
  // is swallowed here; otherwise it would toggle the selection a third time.
  if (event->type != GDK_BUTTON_PRESS) return true;
  if (event->button == 3) {
    studio_.removeStill(still_);
    return true;
  }
  if (event->button == 1) {
    // A click on the selected still clears the selection, which also hides the wipe slider at the
    // next rebuild().
    studio_.selectStill(studio_.selectedStill() == still_ ? nullptr : still_);
    return true;
  }
  return false;
}

bool StillThumbnail::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The picture is drawn first so that the frame lies on top of it.
  Gtk::EventBox::on_draw(cr);
  if (selected_) {
    cr->set_source_rgba(kBrandAccent.r, kBrandAccent.g, kBrandAccent.b, kBrandAccent.a);
    cr->set_line_width(2);
    // A stroke is centred on its path. With a width of 2, an inset of 1 keeps it all inside: at 64
    // pixels the path runs from 1 to 63 and the line covers 0 to 2 and 62 to 64.
    cr->rectangle(1, 1, get_allocated_width() - 2, get_allocated_height() - 2);
    cr->stroke();
  }
  return true;
}

// ---- ColorStudioPanel

ColorStudioPanel::ColorStudioPanel(tandrel::Container& container, ColorStudioController& studio,
                                   int64_t playheadMs, ColorFrameServices frames,
                                   std::shared_ptr<TimerClock> clock)
    : container_(container),
      studio_(studio),
      playheadMs_(playheadMs),
      frames_(std::move(frames)),
      clock_(std::move(clock)) {
  set_name("color-studio-panel");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  const auto& texts = currentTexts();
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_border_width(12);
  add(*column);

  // 1-3. The scope chooser and the box.
  chooser_ = Gtk::make_managed<SegmentedChoice<StudioScope>>(
      std::vector<std::pair<StudioScope, std::string>>{
          {StudioScope::waveform, texts.waveform()},
          {StudioScope::parade, "RGB"},
          {StudioScope::vectorscope, texts.vectorscope()},
          {StudioScope::histogram, texts.histogram()}},
      scope_, [this](const StudioScope& scope) { setScope(scope); });
  chooser_->set_name("studio-scope-chooser");
  chooser_->get_style_context()->add_class("compact");
  column->pack_start(*chooser_, Gtk::PACK_SHRINK);
  canvas_ = Gtk::make_managed<ScopeCanvas>(aspectOf(scope_));
  canvas_->set_name("studio-scope");
  canvas_->setKind(painterKind(scope_));
  canvas_->set_margin_top(6);
  canvas_->set_margin_bottom(12);
  column->pack_start(*canvas_, Gtk::PACK_SHRINK);

  // 4. The looks.
  auto* looks = Gtk::make_managed<InspectorSection>(container_, texts.gradeLooks());
  lookChips_ = chipWrap();
  lookChips_->set_name("look-chips");
  for (const auto& [look, name] : builtInLookNames()) {
    // The handler takes its own copy of the look under the same name, since C++17 does not let a
    // lambda capture a structured binding directly.
    auto* chip = actionChip(builtInLookLabel(look),
                            [this, look = look] { applyGraph(builtInLookGraph(look)); });
    chip->set_name("look-" + std::string(name));
    builtIn_.push_back(chip);
    addToWrap(*lookChips_, *chip);
  }
  looks->addChild(*lookChips_);
  auto* saveRow = chipWrap();
  saveLook_ = actionChip(texts.saveLook(), [this] { saveLook(shownGraph()); });
  saveLook_->set_name("save-look");
  addToWrap(*saveRow, *saveLook_);
  saveRow->set_margin_top(6);
  looks->addChild(*saveRow);
  column->pack_start(*looks, Gtk::PACK_SHRINK);

  // 5. The grade.
  auto* grade = Gtk::make_managed<InspectorSection>(container_, texts.gradeMenu());
  auto* gradeRow = chipWrap();
  // The graph is read at the click and not when the chip is built, so the copy is of the grade at
  // the current playhead.
  copy_ = actionChip(texts.copyGrade(), [this] { studio_.setCopiedGrade(shownGraph()); });
  copy_->set_name("copy-grade");
  paste_ = actionChip(texts.pasteGrade(), [this] {
    // Checked again here although rebuild() disables the chip while nothing has been copied. The
    // grade is stored at the playhead's place at the time of the click.
    if (const auto& copied = studio_.copiedGrade()) studio_.setGrade(playheadMs_, *copied);
  });
  paste_->set_name("paste-grade");
  applyAll_ = actionChip(texts.applyGradeToAllClips(), [this] {
    const int count = studio_.applyToAllClips(shownGraph());
    showMessageSnackBar(*this, currentTexts().gradeAppliedToClips(count));
  });
  applyAll_->set_name("apply-grade-to-all");
  for (Gtk::Button* chip : {copy_, paste_, applyAll_}) addToWrap(*gradeRow, *chip);
  grade->addChild(*gradeRow);
  column->pack_start(*grade, Gtk::PACK_SHRINK);

  // 6. The compare stills.
  auto* compare = Gtk::make_managed<InspectorSection>(container_, texts.stillsAndCompare());
  auto* grabRow = chipWrap();
  grab_ = actionChip(texts.grabStill(), [this] { grabStill(); });
  grab_->set_name("grab-still");
  addToWrap(*grabRow, *grab_);
  compare->addChild(*grabRow);
  stills_ = chipWrap();
  stills_->set_name("stills");
  stills_->set_margin_top(6);
  compare->addChild(*stills_);
  auto* hint = Gtk::make_managed<Gtk::Label>(texts.stillsCompareHint());
  hint->set_line_wrap(true);
  hint->set_xalign(0);
  hint->get_style_context()->add_class("dim-label");
  stillsHint_ = hint;
  compare->addChild(*hint);
  NumberFieldConfig split;
  split.value = studio_.splitPosition();
  split.min = 0;
  split.max = 1;
  split.format = [](double v) { return formatPercent(v); };
  split.onChanged = [this](double v) { studio_.setSplitPosition(v); };
  split_ = Gtk::make_managed<LabeledSlider>(texts.stillCompareWipe(), std::move(split));
  split_->set_name("still-split");
  compare->addChild(*split_);
  column->pack_start(*compare, Gtk::PACK_SHRINK);

  // Runs before the three widgets below are marked: show_all would otherwise skip them, and the
  // parts inside the slider would stay hidden when rebuild() makes it visible.
  show_all();
  // Shown and hidden by rebuild, whatever show_all does.
  for (Gtk::Widget* toggled :
       {static_cast<Gtk::Widget*>(stills_), stillsHint_, static_cast<Gtk::Widget*>(split_)}) {
    toggled->set_no_show_all(true);
  }
  studioListener_ = studio_.listen([this] { rebuild(); });
  // A timeline change can alter the picture itself, so it also asks for a new scope; the studio's
  // own listener above only updates the chips and stills.
  timelineListener_ = studio_.timeline().addListener([this] {
    scheduleRefresh();
    rebuild();
  });
  rebuild();
}

ColorStudioPanel::~ColorStudioPanel() {
  studioListener_ = {};
  studio_.timeline().removeListener(timelineListener_);
  // The timer's callback holds a plain `this` with no check of alive_, so it must not fire after
  // this point. Grabs and background work need no cancelling: their callbacks find alive_ expired.
  clock_->cancelTimer(timer_);
}

void ColorStudioPanel::on_map() {
  // The base call comes first because it marks the widget as mapped; scheduleRefresh() returns
  // without doing anything on an unmapped panel.
  Gtk::ScrolledWindow::on_map();
  shownOnce_ = true;
  // Changes while hidden were not followed: look again.
  scheduleRefresh();
}

void ColorStudioPanel::setPlayhead(int64_t playheadMs) {
  if (playheadMs == playheadMs_) return;
  playheadMs_ = playheadMs;
  // The scope waits for the playhead to rest, while the chips follow the grade at the new position
  // at once.
  scheduleRefresh();
  rebuild();
}

GradeGraph ColorStudioPanel::shownGraph() const { return studio_.gradeFor(playheadMs_); }

// ---- scope

void ColorStudioPanel::setScope(StudioScope scope) {
  // Selected even when the scope is unchanged, so that a call from code and a click on the switch
  // leave the chooser in the same state.
  chooser_->select(scope);
  if (scope == scope_) return;
  scope_ = scope;
  // No new grab is needed: the analysis request names no scope, so the canvas can draw the data it
  // already has in another way.
  canvas_->setKind(painterKind(scope));
  canvas_->setAspect(aspectOf(scope));
}

void ColorStudioPanel::scheduleRefresh() {
  // Hidden (the edit mode keeps the panel): nothing to look at.
  if (!shownOnce_ || !get_mapped()) return;
  // Dropping the running timer is what turns a burst of changes into one refresh after the last of
  // them.
  clock_->cancelTimer(timer_);
  timer_ = clock_->startTimer(kRefreshDelay, [this] {
    // The timer has fired, so its id is forgotten before the refresh; a later cancel must not name
    // a finished timer.
    timer_ = 0;
    refreshScopes();
  });
}

void ColorStudioPanel::refreshScopes() {
  // The panel may have been hidden during the delay; on_map() schedules a new refresh when it
  // comes back.
  if (!get_mapped()) return;
  // Counted up before the check for media, so a message also outdates earlier work. If refresh 4
  // is still grabbing when refresh 5 finds no media, the late result carries 4, differs from 5 and
  // cannot replace the message.
  const uint64_t generation = ++generation_;
  const PlayheadSource source = playheadSource(studio_.timeline(), frames_.assets, playheadMs_);
  if (!source.placed || !source.path) {
    canvas_->setMessage(currentTexts().scopeNoMedia());
    return;
  }
  grabSourceFrame(
      source, frames_.ffmpeg, cache_, kScopeFrameWidth,
      [this, alive = std::weak_ptr<char>(alive_), generation](Result<PlayheadFrame> result) {
        // Only the newest refresh shows: an older grab ending late would
        // put back the frame the user left.
        if (alive.expired() || generation != generation_) return;
        if (!result.ok()) {
          canvas_->setMessage(currentTexts().scopeFailed(userMessageOf(result.error())));
          return;
        }
        analyse(generation, result.value());
      });
}

void ColorStudioPanel::analyse(uint64_t generation, const PlayheadFrame& frame) {
  const ReelComposition& composition = studio_.timeline().composition();
  GraphAnalysisRequest request = gradeRequestOf(frame, composition, !studio_.bypassGrades());
  ++analysesStarted_;
  // The composition is captured by value although the local name is a reference, so the background
  // step works on its own copy while the user goes on editing.
  runInBackground(
      [request = std::move(request), composition]() mutable {
        // LUT files are read here, never on the main loop.
        request.luts = loadLutsForComposition(composition);
        return std::make_shared<const ScopeData>(analyzeGradedFrame(request));
      },
      [this, alive = std::weak_ptr<char>(alive_),
       generation](Result<std::shared_ptr<const ScopeData>> result) {
        // The order matters: generation_ belongs to the panel and may be read only once alive_ is
        // known to exist. The generation is compared again because a newer refresh can start
        // during the analysis.
        if (alive.expired() || generation != generation_) return;
        if (!result.ok()) {
          canvas_->setMessage(currentTexts().scopeFailed(userMessageOf(result.error())));
          return;
        }
        canvas_->setData(result.value());
      });
}

// ---- looks

std::vector<SavedLook> ColorStudioPanel::loadSavedLooks() const {
  return readSavedLooks(settings().rawValue(kGradeLooksSetting));
}

void ColorStudioPanel::writeLooks(const std::vector<SavedLook>& looks) {
  // The store takes the value once written: a change made meanwhile builds
  // on this list, not on the stored one, so quick changes are all kept.
  pendingLooks_ = looks;
  // Numbers the write so that its callback can tell whether it is still the latest. Saving A and
  // then B at once makes writes 1 and 2, the second built on the pending list that already holds
  // A.
  const uint64_t write = ++lookWrites_;
  settings().setValue(kGradeLooksSetting, savedLooksSetting(looks),
                      [this, alive = std::weak_ptr<char>(alive_), write](Result<void> stored) {
                        if (alive.expired()) return;
                        // When write 1 ends after write 2 has begun, 1 differs from 2 and the
                        // pending list stays. The latest write drops it even on failure, so the
                        // next change starts from the stored list again.
                        if (write == lookWrites_) pendingLooks_.reset();
                        // The chips are read from the settings, so they change only once a write
                        // has succeeded.
                        if (stored.ok()) rebuild();
                      });
}

SettingsNotifier& ColorStudioPanel::settings() const {
  return container_.notifier(settingsProvider)->settings();
}

void ColorStudioPanel::applyGraph(const GradeGraph& graph) { studio_.setGrade(playheadMs_, graph); }

void ColorStudioPanel::saveLook(const GradeGraph& graph) {
  TextInputOptions options;
  options.label = currentTexts().lookName();
  // The graph is captured when the dialog opens, so moving the playhead or editing meanwhile does
  // not change what is saved. No name means the dialog was dismissed.
  showTextInputDialog(
      *this, currentTexts().saveLook(),
      [this, alive = std::weak_ptr<char>(alive_), graph](std::optional<std::string> name) {
        if (alive.expired() || !name) return;
        storeLook(*name, graph);
      },
      options);
}

void ColorStudioPanel::storeLook(const std::string& name, const GradeGraph& graph) {
  const std::string trimmed(trimAsciiWhiteSpace(name));
  // A name of nothing but white space stores no look; otherwise the spaces around it are dropped,
  // so " Warm " is saved as "Warm".
  if (trimmed.empty()) return;
  writeLooks(withSavedLook(pendingLooks_.value_or(loadSavedLooks()), trimmed, graph));
}

void ColorStudioPanel::deleteLook(const std::string& name) {
  // Starts from the pending list if there is one, so a look saved a moment ago is not lost when
  // another is deleted before the write ends.
  writeLooks(withoutSavedLook(pendingLooks_.value_or(loadSavedLooks()), name));
}

// ---- grade and compare

void ColorStudioPanel::setGrabbing(bool grabbing) {
  grabbing_ = grabbing;
  grab_->set_sensitive(!grabbing);
}

void ColorStudioPanel::grabStill() {
  // The chip is disabled during a grab, but the flag also stops a call that does not come from the
  // chip.
  if (grabbing_) return;
  setGrabbing(true);
  const std::weak_ptr<char> alive = alive_;
  // Runs in three steps: grab the frame, render it in the background, hand the picture to the
  // studio. Each way out calls `done` exactly once, with success also where there is nothing to
  // grab or the panel is gone; a new early return has to do the same.
  runWithErrorSnackBar(
      *this,
      [this, alive](std::function<void(Result<void>)> done) {
        const PlayheadSource source =
            playheadSource(studio_.timeline(), frames_.assets, playheadMs_);
        if (!source.placed || !source.path) {
          done(Result<void>::success());
          return;
        }
        grabSourceFrame(
            source, frames_.ffmpeg, cache_, kStillFrameWidth,
            [this, alive, done](Result<PlayheadFrame> grabbed) {
              if (!grabbed.ok()) {
                done(Result<void>::failure(grabbed.error()));
                return;
              }
              if (alive.expired()) {
                done(Result<void>::success());
                return;
              }
              const PlayheadFrame& frame = grabbed.value();
              // Everything that depends on the timeline is collected here on the main loop; the
              // background step gets the finished job and a copy of the composition, and adds the
              // LUTs itself.
              GradedStillJob job;
              // A still is always graded, whatever the bypass.
              job.grade = gradeRequestOf(frame, studio_.timeline().composition(), true);
              job.crop = stillCropRect(frame.context, studio_.timeline().reel());
              runInBackground(
                  [job = std::move(job), composition = studio_.timeline().composition()]() mutable {
                    job.grade.luts = loadLutsForComposition(composition);
                    return std::make_shared<const RgbaImage>(renderGradedStill(job));
                  },
                  [this, alive, done](Result<std::shared_ptr<const RgbaImage>> rendered) {
                    if (!rendered.ok()) {
                      done(Result<void>::failure(rendered.error()));
                      return;
                    }
                    // Gone meanwhile: the picture goes with the result.
                    if (alive.expired()) {
                      done(Result<void>::success());
                      return;
                    }
                    studio_.addStill(
                        std::make_shared<CompareStill>(CompareStill{rendered.value()}));
                    showMessageSnackBar(*this, currentTexts().stillGrabbed());
                    done(Result<void>::success());
                  });
            });
      },
      [this, alive](bool) {
        // The outcome is ignored, so the chip becomes usable again after a failed grab too.
        if (!alive.expired()) setGrabbing(false);
      });
}

std::vector<StillThumbnail*> ColorStudioPanel::thumbnails() const { return thumbnails_; }

// ---- rebuild

void ColorStudioPanel::rebuild() {
  const GradeGraph graph = shownGraph();
  // Saving, copying and applying to all clips need at least one node in the shown grade. Pasting
  // depends only on a grade having been copied, so it stays possible on a clip without nodes.
  const bool hasNodes = !graph.nodes.empty();
  saveLook_->set_sensitive(hasNodes);
  copy_->set_sensitive(hasNodes);
  applyAll_->set_sensitive(hasNodes);
  paste_->set_sensitive(studio_.copiedGrade().has_value());
  showSavedLooks();
  showStills();
}

void ColorStudioPanel::showSavedLooks() {
  std::vector<SavedLook> looks = loadSavedLooks();
  // rebuild() runs on each timeline change and playhead move; leaving here when the looks are the
  // same keeps the chips from being destroyed and made again each time.
  if (looks == shownLooks_) return;
  // Only the saved looks' children are taken out. The built-in looks share the wrap and stay in
  // front of the new chips.
  for (Gtk::Widget* child : savedChipChildren_) lookChips_->remove(*child);  // managed: destroyed
  savedChipChildren_.clear();
  savedChips_.clear();
  shownLooks_ = std::move(looks);
  for (const SavedLook& look : shownLooks_) {
    auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    chip->get_style_context()->add_class("linked");
    // The graph is copied into the handler, as is the name for deletion below, so neither depends
    // on an entry of shownLooks_ that the next change replaces.
    auto* apply = actionChip(look.name, [this, graph = look.graph] { applyGraph(graph); });
    apply->set_name("saved-look");
    auto* remove = Gtk::make_managed<Gtk::Button>();
    remove->set_name("delete-saved-look");
    remove->get_style_context()->add_class("choice-chip");
    remove->add(*Gtk::make_managed<MaterialIcon>("close", 14));
    nameIconButton(*remove, currentTexts().deleteAction());
    remove->signal_clicked().connect([this, name = look.name] { deleteLook(name); });
    chip->pack_start(*apply, Gtk::PACK_SHRINK);
    chip->pack_start(*remove, Gtk::PACK_SHRINK);
    addToWrap(*lookChips_, *chip);
    // Kept is the flow box child that addToWrap() made around the chip, because that is the direct
    // child of the wrap and the one to remove later.
    savedChipChildren_.push_back(chip->get_parent());
    savedChips_.emplace_back(apply, remove);
  }
}

void ColorStudioPanel::showStills() {
  const auto& stills = studio_.stills();
  // The sizes are compared first, which also keeps the index below within both lists. Stills are
  // then compared by pointer, so the thumbnails stay as long as the same stills are held in the
  // same order.
  bool same = stills.size() == thumbnails_.size();
  for (std::size_t i = 0; same && i < stills.size(); ++i) {
    same = thumbnails_[i]->still() == stills[i];
  }
  if (!same) {
    for (StillThumbnail* thumbnail : thumbnails_) {
      // This destroys the thumbnail together with its flow box child, so the stored pointers are
      // cleared straight after the loop.
      stills_->remove(*thumbnail->get_parent());  // managed: destroyed
    }
    thumbnails_.clear();
    for (const CompareStillPtr& still : stills) {
      auto* thumbnail = Gtk::make_managed<StillThumbnail>(studio_, still);
      addToWrap(*stills_, *thumbnail);
      thumbnails_.push_back(thumbnail);
    }
  }
  // Done for kept thumbnails as well, since choosing another still changes the selection but not
  // the list.
  for (StillThumbnail* thumbnail : thumbnails_) {
    thumbnail->setSelected(thumbnail->still() == studio_.selectedStill());
  }
  stills_->set_visible(!stills.empty());
  stillsHint_->set_visible(!stills.empty());
  // The wipe position has an effect only with a still to compare against, so the slider appears
  // with a selected still and not merely with stills in the list.
  split_->set_visible(studio_.selectedStill() != nullptr);
  split_->setValue(studio_.splitPosition());
}

}  // namespace tandrel
