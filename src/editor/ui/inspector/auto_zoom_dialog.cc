/*
 * Lets the user set up automatic zooms and answers with the chosen options and scope, or with
 * nothing when not confirmed. All choices live in options_ and wholeTimeline_: each control's
 * callback writes its field and calls refresh, which writes the fields back to all the controls
 * and decides which rows show. That keeps controls that share a field in step, such as the
 * intensity chips and the zoom slider. askAutoZoomOptions opens the dialog with the options last
 * used and stores the new ones on confirmation.
 */
#include "editor/ui/inspector/auto_zoom_dialog.h"

#include <gtkmm.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "controls/ui/choice_chips.h"
#include "controls/ui/compact_slider.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/toggle_row.h"
#include "core/container.h"
#include "editor/ui/inspector/duration_slider_row.h"
#include "fx/auto_zoom_providers.h"
#include "l10n/app_localizations.h"

namespace tandrel {
namespace {

constexpr int kDialogWidth = 440;
constexpr int kZoomDivisions = 190;

// Makes a dialog title from a menu text by removing each "…", so "Zoom…" becomes "Zoom". The
// character takes several bytes in UTF-8, hence the erase by the string's size and not by one.
std::string withoutEllipsis(std::string text) {
  static const std::string kEllipsis = "…";
  for (auto at = text.find(kEllipsis); at != std::string::npos; at = text.find(kEllipsis)) {
    text.erase(at, kEllipsis.size());
  }
  return text;
}

// Rounds instead of cutting off: 1.15 * 100 comes out just under 115 in floating point and would
// otherwise read 114%.
std::string percentOf(double factor) { return fmt::format("{}%", std::lround(factor * 100)); }

Gtk::Label* addHeading(Gtk::Box& box, const std::string& text) {
  auto* heading = Gtk::make_managed<Gtk::Label>(text);
  heading->set_xalign(0);
  heading->get_style_context()->add_class("dim-label");
  heading->set_margin_top(4);
  box.pack_start(*heading, Gtk::PACK_SHRINK);
  return heading;
}

std::string intensityLabel(const AppLocalizations& texts, AutoZoomIntensity intensity) {
  switch (intensity) {
    case AutoZoomIntensity::subtle:
      return texts.autoZoomIntensitySubtle();
    case AutoZoomIntensity::medium:
      return texts.autoZoomIntensityMedium();
    case AutoZoomIntensity::strong:
      return texts.autoZoomIntensityStrong();
  }
  // Reached only by a value outside the enum; it gives an empty label.
  return {};
}

std::string styleLabel(const AppLocalizations& texts, AutoZoomStyle style) {
  switch (style) {
    case AutoZoomStyle::mix:
      return texts.autoZoomStyleMix();
    case AutoZoomStyle::punchIn:
      return texts.autoZoomStylePunchIn();
    case AutoZoomStyle::quickIn:
      return texts.punchInQuickPushIn();
    case AutoZoomStyle::slowIn:
      return texts.autoZoomStyleSlowIn();
    case AutoZoomStyle::zoomOut:
      return texts.autoZoomStyleZoomOut();
  }
  return {};
}

// Finds the preset that a zoom factor stands for. A factor between the presets gives nullopt,
// which leaves the chips with no selection while the slider still shows the value.
std::optional<AutoZoomIntensity> matchingIntensity(double zoom) {
  for (AutoZoomIntensity intensity : kAutoZoomIntensities) {
    if (autoZoomMatches(zoom, intensity)) return intensity;
  }
  return std::nullopt;
}

}  // namespace

// Without a selection the scope starts as the whole timeline, and since no scope control is built
// then, it stays so.
AutoZoomDialog::AutoZoomDialog(Gtk::Widget& context, const AutoZoomOptions& initial,
                               bool hasSelection, bool allTranscribed,
                               std::function<void(std::optional<AutoZoomChoice>)> onResult)
    : SharedDialog(context, withoutEllipsis(AppLocalizations::of(context).autoZoomMenu()),
                   AppLocalizations::of(context).autoZoomCreate(), false),
      options_(initial),
      hasSelection_(hasSelection),
      allTranscribed_(allTranscribed),
      wholeTimeline_(!hasSelection),
      onResult_(std::move(onResult)) {
  const auto& texts = AppLocalizations::of(context);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The dialog grows with its content up to the maximum height set below, and scrolls only beyond
  // that.
  scroller->set_propagate_natural_height(true);
  scroller->set_max_content_height(640);
  scroller->set_size_request(kDialogWidth, -1);
  auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  scroller->add(*content);
  body().pack_start(*scroller);

  auto* description = Gtk::make_managed<Gtk::Label>(texts.autoZoomDescription());
  description->set_xalign(0);
  description->set_line_wrap(true);
  // Keeps the natural width of the wrapped text tiny, so a long sentence fills the width it is
  // given instead of widening the dialog.
  description->set_max_width_chars(1);
  content->pack_start(*description, Gtk::PACK_SHRINK);

  addHeading(*content, texts.autoZoomCutPoints());
  cut_ = Gtk::make_managed<SegmentedChoice<AutoZoomCut>>(
      std::vector<std::pair<AutoZoomCut, std::string>>{
          {AutoZoomCut::sentence, texts.autoZoomCutSentence()},
          {AutoZoomCut::scene, texts.autoZoomCutScene()},
          {AutoZoomCut::interval, texts.autoZoomCutInterval()}},
      options_.cut, [this](const AutoZoomCut& cut) {
        options_.cut = cut;
        refresh();
      });
  content->pack_start(*cut_, Gtk::PACK_SHRINK);

  notice_ = Gtk::make_managed<Gtk::Label>(texts.autoZoomNeedsTranscript());
  notice_->set_xalign(0);
  notice_->set_line_wrap(true);
  notice_->set_max_width_chars(1);
  notice_->get_style_context()->add_class("dim-label");
  // refresh alone decides whether the notice shows; without the flag the show_all that opens the
  // dialog would reveal it every time.
  notice_->set_no_show_all(true);
  content->pack_start(*notice_, Gtk::PACK_SHRINK);

  interval_ = Gtk::make_managed<DurationSliderRow>(texts.autoZoomEvery(), options_.intervalMs, 2,
                                                   10, 0.5, [this](int64_t ms) {
                                                     options_.intervalMs = ms;
                                                     refresh();
                                                   });
  interval_->show_all();  // shown and hidden as a whole by refresh()
  interval_->set_no_show_all(true);
  content->pack_start(*interval_, Gtk::PACK_SHRINK);
  minPiece_ = Gtk::make_managed<DurationSliderRow>(
      texts.autoZoomMinimumPiece(), options_.minPieceMs, 0.5, 5, 0.5, [this](int64_t ms) {
        options_.minPieceMs = ms;
        refresh();
      });
  content->pack_start(*minPiece_, Gtk::PACK_SHRINK);

  addHeading(*content, texts.autoZoomAmount());
  std::vector<std::pair<AutoZoomIntensity, std::string>> intensities;
  for (AutoZoomIntensity intensity : kAutoZoomIntensities) {
    // The percentage comes from the preset's own factor, so a factor of 1.2 adds "120%" and the
    // label cannot drift from what the chip sets.
    intensities.emplace_back(
        intensity, intensityLabel(texts, intensity) + " " + percentOf(autoZoomFactor(intensity)));
  }
  intensities_ = Gtk::make_managed<ChoiceChips<AutoZoomIntensity>>(
      intensities, matchingIntensity(options_.zoom), [this](const AutoZoomIntensity& intensity) {
        // Writes the same field as the slider below; refresh then moves the slider to the preset.
        options_.zoom = autoZoomFactor(intensity);
        refresh();
      });
  content->pack_start(*intensities_, Gtk::PACK_SHRINK);

  auto* zoomRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  zoomSlider_ = Gtk::make_managed<CompactSlider>(
      options_.zoom, kAutoZoomMin, kAutoZoomMax,
      [this](double zoom) {
        // Kept to whole percents so that the stored factor equals the one displayed: 1.2345
        // becomes 1.23 and reads 123%.
        options_.zoom = std::round(zoom * 100) / 100;
        refresh();
      },
      kZoomDivisions);
  zoomSlider_->set_name("az-zoom");
  zoomValue_ = Gtk::make_managed<Gtk::Label>();
  zoomValue_->set_size_request(48, -1);
  zoomValue_->set_xalign(1);
  zoomRow->pack_start(*zoomSlider_, Gtk::PACK_EXPAND_WIDGET);
  zoomRow->pack_start(*zoomValue_, Gtk::PACK_SHRINK);
  content->pack_start(*zoomRow, Gtk::PACK_SHRINK);

  addHeading(*content, texts.autoZoomStyle());
  std::vector<std::pair<AutoZoomStyle, std::string>> styles;
  for (AutoZoomStyle style : kAutoZoomStyles) styles.emplace_back(style, styleLabel(texts, style));
  styles_ = Gtk::make_managed<ChoiceChips<AutoZoomStyle>>(styles, options_.style,
                                                          [this](const AutoZoomStyle& style) {
                                                            options_.style = style;
                                                            refresh();
                                                          });
  content->pack_start(*styles_, Gtk::PACK_SHRINK);

  ramp_ = Gtk::make_managed<DurationSliderRow>(texts.punchInPushInTime(), options_.rampMs, 0.2, 1.5,
                                               0.1, [this](int64_t ms) {
                                                 options_.rampMs = ms;
                                                 refresh();
                                               });
  // As with the interval row, the children are shown before the flag is set, because show_all
  // skips a flagged widget together with what is inside it.
  ramp_->show_all();
  ramp_->set_no_show_all(true);
  content->pack_start(*ramp_, Gtk::PACK_SHRINK);

  leaveUnzoomed_ = Gtk::make_managed<ToggleRow>(texts.punchInLeaveSomeUnzoomed(), std::nullopt,
                                                options_.leaveUnzoomed, [this](bool on) {
                                                  options_.leaveUnzoomed = on;
                                                  refresh();
                                                });
  content->pack_start(*leaveUnzoomed_, Gtk::PACK_SHRINK);
  followFace_ = Gtk::make_managed<ToggleRow>(texts.autoZoomKeepOnFace(), std::nullopt,
                                             options_.faceFollow, [this](bool on) {
                                               options_.faceFollow = on;
                                               refresh();
                                             });
  content->pack_start(*followFace_, Gtk::PACK_SHRINK);

  // Without a selection there is nothing to choose between, so scope_ stays null and refresh has
  // to check for it.
  if (hasSelection_) {
    addHeading(*content, texts.autoZoomApplyTo());
    scope_ = Gtk::make_managed<SegmentedChoice<bool>>(
        std::vector<std::pair<bool, std::string>>{{false, texts.autoZoomScopeSelectedClip()},
                                                  {true, texts.autoZoomScopeTimeline()}},
        wholeTimeline_, [this](const bool& whole) {
          wholeTimeline_ = whole;
          refresh();
        });
    content->pack_start(*scope_, Gtk::PACK_SHRINK);
  }
  // Comes last because it touches every control built above, and it gives the flagged rows their
  // first visibility.
  refresh();
}

// Gives an open dialog its answer while options_ and onResult_ still exist; in the base class
// destructor they would already be gone.
AutoZoomDialog::~AutoZoomDialog() { answerIfOpen(); }

// Copies the fields to the controls and never the other way. It runs inside the controls' own
// callbacks, so a setter that reported its new value back would enter it again.
void AutoZoomDialog::refresh() {
  cut_->select(options_.cut);
  // Only cutting at sentences depends on transcripts, so the notice needs both that choice and a
  // clip without one.
  notice_->set_visible(!allTranscribed_ && options_.cut == AutoZoomCut::sentence);
  interval_->set_visible(options_.cut == AutoZoomCut::interval);
  interval_->setValue(options_.intervalMs);
  minPiece_->setValue(options_.minPieceMs);
  // Worked out from the factor each time: dragging the slider off a preset clears the chip, and
  // dragging it back onto one selects it.
  intensities_->select(matchingIntensity(options_.zoom));
  zoomSlider_->setValue(options_.zoom);
  zoomValue_->set_text(percentOf(options_.zoom));
  styles_->select(options_.style);
  // The ramp time is offered for the quick push-in and for the mix. For other styles the row is
  // hidden, but its value stays in options_ and is part of the answer.
  const bool ramped =
      options_.style == AutoZoomStyle::quickIn || options_.style == AutoZoomStyle::mix;
  ramp_->set_visible(ramped);
  ramp_->setValue(options_.rampMs);
  leaveUnzoomed_->setValue(options_.leaveUnzoomed);
  followFace_->setValue(options_.faceFollow);
  if (scope_ != nullptr) scope_->select(wholeTimeline_);
}

// A confirmed answer carries copies of the options and the scope; any other answer is nullopt,
// whatever was changed in the dialog.
void AutoZoomDialog::answered(bool confirmed) {
  if (!onResult_) return;
  onResult_(confirmed ? std::optional(AutoZoomChoice{options_, wholeTimeline_}) : std::nullopt);
}

// Reads the last options when the dialog opens, so each opening starts from the latest confirmed
// ones. onResult may be empty.
void askAutoZoomOptions(Gtk::Widget& context, Container& container, bool hasSelection,
                        bool allTranscribed,
                        std::function<void(std::optional<AutoZoomChoice>)> onResult) {
  auto last = container.read(lastAutoZoomOptionsProvider);
  auto* dialog = new AutoZoomDialog(
      context, last->get(), hasSelection, allTranscribed,
      [last, onResult = std::move(onResult)](std::optional<AutoZoomChoice> choice) {
        // Stored before onResult runs, so a handler that reads the last options finds the new
        // ones. A cancelled dialog leaves them untouched, and the scope is not remembered.
        if (choice) last->set(choice->options);
        if (onResult) onResult(std::move(choice));
      });
  // Leaves the flagged rows as the constructor's refresh set them.
  dialog->show_all();
}

}  // namespace tandrel
