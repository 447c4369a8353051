/*
 * Lets the user describe a short video, pick its shape and length, and queue it for generation.
 * Each control writes its value into one shared state and then calls update, which brings labels,
 * slider, price and button back in line with that state. Generating passes two asynchronous steps,
 * an access check and a confirmation showing the price, before the job is queued. The page can
 * disappear during either, so their callbacks test a weak reference first.
 */
#include "ai/ui/ai_video_page.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>

#include "ai/ai_access.h"
#include "ai/ai_providers.h"
#include "ai/broll_video_job.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/confirm_dialog.h"
#include "controls/ui/message_bar.h"
#include "controls/ui/multi_line_field.h"
#include "controls/ui/segmented_choice.h"
#include "controls/ui/weak_widget.h"
#include "core/container.h"
#include "core/trim_white_space.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

constexpr int kVideoPromptMaxLines = 6;
// Three lines of the prompt field's text.
constexpr int kVideoPromptMinHeight = 66;
constexpr int kVideoSliderWidth = 160;

}  // namespace

VideoGenerationPage::VideoGenerationPage(tandrel::Container& container, Project project,
                                         const JobsView& jobs)
    : container_(container), project_(std::move(project)) {
  const auto& texts = currentTexts();
  get_style_context()->add_class("video-generation-page");
  // Scrolls vertically only, so the column has to fit the width and the hint wraps.
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_border_width(16);
  add(*column);

  auto* promptLabel = Gtk::make_managed<Gtk::Label>(texts.brollPromptLabel());
  promptLabel->set_xalign(0);
  promptLabel->set_margin_bottom(4);
  column->pack_start(*promptLabel, Gtk::PACK_SHRINK);
  prompt_ = Gtk::make_managed<MultiLineField>(texts.brollPromptHint(), kVideoPromptMaxLines);
  prompt_->set_size_request(-1, kVideoPromptMinHeight);
  prompt_->setOnChanged([this](const std::string& text) {
    state_.prompt = text;
    update();
  });
  column->pack_start(*prompt_, Gtk::PACK_SHRINK);

  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  row->set_margin_top(8);
  std::vector<std::pair<std::string, std::string>> ratios;
  for (auto ratio : kVideoAspectRatios) ratios.emplace_back(ratio, ratio);
  aspect_ = Gtk::make_managed<SegmentedChoice<std::string>>(ratios, state_.aspectRatio,
                                                            [this](const std::string& ratio) {
                                                              state_.aspectRatio = ratio;
                                                              update();
                                                            });
  row->pack_start(*aspect_, Gtk::PACK_SHRINK);
  secondsLabel_ = Gtk::make_managed<Gtk::Label>();
  secondsLabel_->set_margin_start(12);
  row->pack_start(*secondsLabel_, Gtk::PACK_SHRINK);
  // The range and the step of 1 are in seconds, and the start value comes from the state, so the
  // slider and the state agree from the beginning.
  slider_ = Gtk::make_managed<Gtk::Scale>(
      Gtk::Adjustment::create(state_.seconds, kVideoMinSeconds, kVideoMaxSeconds, 1, 1, 0),
      Gtk::ORIENTATION_HORIZONTAL);
  slider_->set_size_request(kVideoSliderWidth, -1);
  slider_->set_draw_value(false);
  slider_->set_digits(0);
  slider_->set_round_digits(0);
  for (int mark = kVideoMinSeconds; mark <= kVideoMaxSeconds; ++mark) {
    slider_->add_mark(mark, Gtk::POS_BOTTOM, "");
  }
  // The slider's double is turned into the state's seconds first; update then moves the slider
  // back if it stood between two values.
  slider_->signal_value_changed().connect([this] {
    state_.seconds = videoSecondsOf(slider_->get_value());
    update();
  });
  row->pack_start(*slider_, Gtk::PACK_SHRINK);
  generate_ =
      Gtk::make_managed<AccentButton>(texts.generate(), "auto_awesome", [this] { generate(); });
  row->pack_end(*generate_, Gtk::PACK_SHRINK);
  cost_ = Gtk::make_managed<Gtk::Label>();
  cost_->set_margin_end(8);
  row->pack_end(*cost_, Gtk::PACK_SHRINK);
  column->pack_start(*row, Gtk::PACK_SHRINK);

  auto* hint = Gtk::make_managed<Gtk::Label>(texts.veoAccessRequired());
  hint->set_xalign(0);
  hint->set_line_wrap(true);
  hint->set_margin_top(8);
  hint->get_style_context()->add_class("body-small");
  column->pack_start(*hint, Gtk::PACK_SHRINK);
  // The jobs strip is optional twice over: the builder may be unset, and it may return null for
  // this project.
  if (jobs) {
    if (auto* strip = jobs(project_.id)) {
      strip->set_margin_top(8);
      column->pack_start(*strip, Gtk::PACK_SHRINK);
    }
  }
  show_all_children();
  // Must come last, as update touches the labels, slider, choice and button created above. It
  // fills the texts and sets whether the button can be pressed at the start.
  update();
}

// An open confirmation is dismissed with the page, since its callback refers to the page's
// members.
VideoGenerationPage::~VideoGenerationPage() {
  if (confirmation_ != nullptr) confirmation_->popWithFalse();
}

void VideoGenerationPage::update() {
  const auto& texts = currentTexts();
  const std::string seconds = texts.videoDurationSeconds(state_.seconds);
  if (secondsLabel_->get_text() != seconds) secondsLabel_->set_text(seconds);
  // The slider rests on whole seconds only.
  if (slider_->get_value() != state_.seconds) slider_->set_value(state_.seconds);
  const std::string cost = "\u2248 " + videoCostText(state_.seconds);
  if (cost_->get_text() != cost) cost_->set_text(cost);
  // Selects only on a difference, so a choice just made by the user is not selected again.
  if (aspect_->selected() != state_.aspectRatio) aspect_->select(state_.aspectRatio);
  generate_->set_sensitive(state_.canGenerate());
}

void VideoGenerationPage::generate() {
  // The dialog pointer doubles as a guard, so no second confirmation starts while one is open.
  if (!state_.canGenerate() || confirmation_ != nullptr) return;
  const WeakWidget weak(*this);
  checkAiAccess(container_, [this, weak](const AiAccess& access) {
    // Tested before any member is used, because the page may have been destroyed while the check
    // was running.
    if (weak.get() == nullptr) return;
    if (!access.ok) {
      showMessageSnackBar(*this, access.message, true);
      return;
    }
    // The state may have changed during the access check. Two quick presses can both pass the
    // first test; the earlier answer opens the dialog and the later one stops here.
    if (!state_.canGenerate() || confirmation_ != nullptr) return;
    // The job gets what the confirmation shows.
    BrollVideoRequest request{.client = access.client,
                              .project = project_,
                              .prompt = trimWhiteSpace(state_.prompt),
                              .aspectRatio = state_.aspectRatio,
                              .seconds = state_.seconds};
    const auto& texts = currentTexts();
    // The callback holds its own copy of the request, so edits made while the dialog is open
    // change neither the quoted price nor the job.
    confirmation_ =
        showConfirmDialog(*this, texts.generateBrollVideoTitle(),
                          texts.brollGenerationEstimate(videoCostText(request.seconds)),
                          texts.generate(), [this, weak, request](bool confirmed) {
                            if (weak.get() == nullptr) return;
                            // Cleared for either answer; otherwise a cancelled dialog would block
                            // every later attempt.
                            confirmation_ = nullptr;
                            if (!confirmed) return;
                            (void)enqueueBrollVideo(container_, request);
                            showMessageSnackBar(*this, currentTexts().videoGenerationQueued());
                          });
  });
}

}  // namespace tandrel
