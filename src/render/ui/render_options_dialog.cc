/*
 * Lets the user pick the settings of a render and answers them through a callback.
 * editRenderOptions reads the stored choice asynchronously and opens the dialog with it. Each
 * segmented row writes its pick into current_ and calls refresh, which derives the summary, codec
 * note and caution from it, so current_ is the one source for both the labels and the answer. A
 * confirmed choice goes to the settings first and to the caller from the write's continuation.
 */
#include "render/ui/render_options_dialog.h"

#include <gtkmm.h>

#include "controls/ui/material_icon.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/logging.h"
#include "core/main_loop.h"
#include "core/settings_repository.h"
#include "core/shell_providers.h"
#include "l10n/app_localizations.h"
#include "timeline/reel.h"

namespace tandrel {

namespace {

// Minimum width in pixels for the scrolled content; the height is left to the content.
constexpr int kRenderDialogWidth = 460;

Gtk::Label* addRenderHeading(Gtk::Box& body, const std::string& text) {
  auto* heading = Gtk::manage(new Gtk::Label(text));
  heading->set_xalign(0);
  heading->get_style_context()->add_class("dim-label");
  body.pack_start(*heading, Gtk::PACK_SHRINK);
  return heading;
}

// A segmented row of which one value is chosen; choose(value) runs when the
// user picks one.
template <class T>
SegmentedChoice<T>* addSegments(Gtk::Box& body,
                                const std::vector<std::pair<T, std::string>>& choices,
                                const T& selected, std::function<void(const T&)> choose) {
  // The row is managed by the box, so the returned pointer is for use while the dialog's body
  // exists and must not be deleted.
  auto* row = Gtk::make_managed<SegmentedChoice<T>>(choices, selected, std::move(choose));
  body.pack_start(*row, Gtk::PACK_SHRINK);
  return row;
}

// Goes through the segment itself, so the row's own callback updates current_ and the labels. A
// value without a segment, such as a frame rate that is not offered, changes nothing.
template <class T>
void activateSegment(SegmentedChoice<T>* row, const T& value) {
  if (auto* segment = row->segmentOf(value)) segment->set_active(true);
}

// Without a space, find gives npos and the whole text is returned: "one two" gives "one", and
// "one" stays "one".
std::string firstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// The switch has no default, so a compiler can warn when a quality is added; the return after it
// covers values outside the enumeration.
std::string qualityLabel(const AppLocalizations& texts, RenderQuality quality) {
  switch (quality) {
    case RenderQuality::draft:
      return texts.draft();
    case RenderQuality::standard:
      return texts.qualityStandard();
    case RenderQuality::high:
      return texts.qualityHigh();
  }
  return texts.qualityStandard();
}

}  // namespace

// Copies just four fields of the initial options, so an output folder or name held there does not
// travel into the answer. The labels are created in the initializer list because refresh, which
// the body runs at its end, writes to them.
RenderOptionsDialog::RenderOptionsDialog(Gtk::Widget& context, ReelAspect aspect,
                                         const RenderOptions& initial,
                                         std::function<void(std::optional<RenderOptions>)> onResult)
    : SharedDialog(context, AppLocalizations::of(context).render(),
                   AppLocalizations::of(context).render(), false),
      aspect_(aspect),
      current_{.resolution = initial.resolution,
               .quality = initial.quality,
               .fps = initial.fps,
               .hevc = initial.hevc},
      onResult_(std::move(onResult)),
      summary_(Gtk::manage(new Gtk::Label())),
      note_(Gtk::manage(new Gtk::Label())),
      caution_(Gtk::manage(new Gtk::Label())) {
  const auto& texts = AppLocalizations::of(context);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // The dialog grows with its content and scrolls vertically once the height runs short.
  // Horizontal scrolling is off, so the rows set the least width.
  scroller->set_propagate_natural_height(true);
  scroller->set_size_request(kRenderDialogWidth, -1);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  scroller->add(*content);
  body().pack_start(*scroller);

  addRenderHeading(*content, texts.resolution());
  std::vector<std::pair<OutputResolution, std::string>> resolutions;
  for (OutputResolution r : kAllOutputResolutions) {
    // The segments carry the first word of the label to stay narrow; the caution line shows the
    // full label.
    resolutions.emplace_back(r, firstWord(resolutionDisplayLabel(r)));
  }
  // The callback may hold this because the row is a child of the dialog and goes with it.
  resolutionButtons_ = addSegments<OutputResolution>(*content, resolutions, current_.resolution,
                                                     [this](const OutputResolution& r) {
                                                       current_.resolution = r;
                                                       refresh();
                                                     });

  addRenderHeading(*content, texts.frameRate());
  std::vector<std::pair<int, std::string>> rates;
  for (int fps : kRenderFrameRates) rates.emplace_back(fps, std::to_string(fps) + " fps");
  fpsButtons_ = addSegments<int>(*content, rates, current_.fps, [this](const int& fps) {
    current_.fps = fps;
    refresh();
  });

  addRenderHeading(*content, texts.quality());
  std::vector<std::pair<RenderQuality, std::string>> qualities;
  // The order here is the order on screen. A new quality has to be added to this list as well as
  // to qualityLabel.
  for (RenderQuality q : {RenderQuality::draft, RenderQuality::standard, RenderQuality::high}) {
    qualities.emplace_back(q, qualityLabel(texts, q));
  }
  qualityButtons_ = addSegments<RenderQuality>(*content, qualities, current_.quality,
                                               [this](const RenderQuality& q) {
                                                 current_.quality = q;
                                                 refresh();
                                               });

  addRenderHeading(*content, texts.exportCodecLabel());
  // The codec is held as a flag, so the two segments stand for false and true of current_.hevc.
  codecButtons_ = addSegments<bool>(*content, {{false, "H.264"}, {true, "HEVC (H.265)"}},
                                    current_.hevc, [this](const bool& hevc) {
                                      current_.hevc = hevc;
                                      refresh();
                                    });

  summary_->set_xalign(0);
  summary_->set_margin_top(12);
  content->pack_start(*summary_, Gtk::PACK_SHRINK);
  note_->set_xalign(0);
  note_->set_line_wrap(true);
  note_->get_style_context()->add_class("dim-label");
  content->pack_start(*note_, Gtk::PACK_SHRINK);
  caution_->set_xalign(0);
  caution_->set_line_wrap(true);
  // Opening the dialog calls show_all, which would otherwise reveal the caution even after refresh
  // has hidden it.
  caution_->set_no_show_all(true);
  content->pack_start(*caution_, Gtk::PACK_SHRINK);

  confirmButton().set_image(*Gtk::manage(new MaterialIcon("movie_creation", 18)));
  confirmButton().set_always_show_image(true);
  // Runs last, when the labels exist, so the dialog opens with texts that match the initial
  // choice.
  refresh();
}

// Has to run here and not in the base destructor: by then this class's members are gone and a
// virtual call would no longer reach its answered.
RenderOptionsDialog::~RenderOptionsDialog() { answerIfOpen(); }

void RenderOptionsDialog::chooseResolution(OutputResolution resolution) {
  activateSegment(resolutionButtons_, resolution);
}
void RenderOptionsDialog::chooseFps(int fps) { activateSegment(fpsButtons_, fps); }
void RenderOptionsDialog::chooseQuality(RenderQuality quality) {
  activateSegment(qualityButtons_, quality);
}
void RenderOptionsDialog::chooseHevc(bool hevc) { activateSegment(codecButtons_, hevc); }

std::string RenderOptionsDialog::summaryText() const { return summary_->get_text(); }
std::string RenderOptionsDialog::noteText() const { return note_->get_text(); }
// A hidden caution still holds its last text, so visibility decides. The flag is the label's own,
// so this also works before the dialog is on screen.
std::string RenderOptionsDialog::cautionText() const {
  return caution_->get_visible() ? std::string(caution_->get_text()) : std::string();
}

// Derives all three labels afresh from current_; every row's callback calls it after storing the
// pick.
void RenderOptionsDialog::refresh() {
  const auto& texts = AppLocalizations::of(*this);
  summary_->set_text(renderOptionsSummary(current_, aspect_));
  note_->set_text(current_.hevc ? texts.codecHevcHint() : texts.codecH264Hint());
  // The comparison is strict: a short side of 1080 shows no caution, one of 2160 does.
  if (shortSideOf(current_.resolution) > 1080) {
    caution_->set_text(texts.sourcesUpscaledHint(resolutionDisplayLabel(current_.resolution)));
    caution_->show();
  } else {
    caution_->hide();
  }
}

// An empty callback is allowed and means that nobody is told. Otherwise it gets a copy of the
// options, or nullopt if not confirmed.
void RenderOptionsDialog::answered(bool confirmed) {
  if (!onResult_) return;
  onResult_(confirmed ? std::optional(current_) : std::nullopt);
}

// Returns before the dialog is there: reading the settings comes first, and the rest happens in
// the continuation.
void editRenderOptions(Gtk::Widget& context, Container& container, const Reel& reel,
                       std::function<void(std::optional<RenderOptions>)> onResult) {
  auto settings = container.read(settingsRepositoryProvider);
  // The context may be destroyed while the settings are read, so it is held weakly.
  const WeakWidget weak(context);
  settings->getValue("render_options")
      .then([settings, weak, aspect = reel.aspectRatio,
             onResult = std::move(onResult)](Result<std::optional<std::string>> stored) mutable {
        RenderOptions initial;
        if (stored.ok()) {
          initial = renderOptionsFromText(stored.value());
        } else {
          // A failed read is logged and does not stop the dialog, which then opens with default
          // options.
          logger("RenderOptions").warning("cannot read render_options", stored.error());
        }
        Gtk::Widget* screen = weak.get();
        // Two cases end here: the widget no longer exists, or it exists but is no longer mounted.
        // Either way the caller still gets its answer.
        if (!screen || !weak.mounted()) {
          onResult(std::nullopt);
          return;
        }
        auto* dialog = new RenderOptionsDialog(
            *screen, aspect, initial, [settings, onResult](std::optional<RenderOptions> chosen) {
              // Cancelling leaves before the write, so the stored options stay as they were.
              if (!chosen) {
                onResult(std::nullopt);
                return;
              }
              settings->setValue("render_options", renderOptionsText(*chosen))
                  .then([onResult, options = *chosen](Result<void> written) {
                    written.value();
                    onResult(options);
                  });
            });
        dialog->show_all();
        dialog->present();
      });
}

}  // namespace tandrel
