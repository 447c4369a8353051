/*
 * Runs the introduction as one page whose middle part and buttons are rebuilt for each step. The
 * step number lives in the OnboardingSteps passed in, which must outlive this widget. Buttons,
 * keys and progress marks all go through goToStep(), which asks it for the move and then either
 * calls showStep(), finishes or does nothing; Skip finishes directly. While the page is mapped, a
 * frame tick animates whichever illustration showStep() installed last.
 */
#include "app/ui/onboarding_flow.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/frameclock.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>

#include "app/onboarding_steps.h"
#include "app/ui/brand_logo.h"
#include "app/ui/illustration_card.h"
#include "app/ui/illustration_for_step.h"
#include "app/ui/language_chip.h"
#include "app/ui/slide_fade_in.h"
#include "app/ui/stage_illustration.h"
#include "app/ui/step_progress_bar.h"
#include "controls/brand_colors.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/app_shortcuts_scope.h"
#include "controls/ui/text_style.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

using Text = const std::string& (AppLocalizations::*)() const;

// Holds accessors rather than strings, so the text is looked up in the current language each time
// a step is shown.
struct StepTexts {
  Text title;
  Text body;
};

// Indexed by step number: the order here is the order of the steps, and it must agree with the
// pictures illustrationForStep() returns for the same numbers.
constexpr StepTexts kStepTexts[OnboardingSteps::kCount] = {
    {&AppLocalizations::onboardingImportTitle, &AppLocalizations::onboardingImportBody},
    {&AppLocalizations::onboardingClippingTitle, &AppLocalizations::onboardingClippingBody},
    {&AppLocalizations::onboardingEditorTitle, &AppLocalizations::onboardingEditorBody},
    {&AppLocalizations::onboardingExportsTitle, &AppLocalizations::onboardingExportsBody},
    {&AppLocalizations::onboardingTranscriptsTitle, &AppLocalizations::onboardingTranscriptsBody},
    {&AppLocalizations::onboardingOfflineTitle, &AppLocalizations::onboardingOfflineBody},
    {&AppLocalizations::onboardingAiTitle, &AppLocalizations::onboardingAiBody},
};

// The top bar keeps the height of Skip while Skip is hidden (on the last
// step), so the column below does not move up. GTK measures a hidden widget
// as empty: its height is remembered from when it was shown.
class OnboardingTopBar : public Gtk::Box {
 public:
  // Measuring at once matters when the flow opens on the last step: showStep() then hides Skip
  // before the first layout, and no later measurement would see it.
  explicit OnboardingTopBar(Gtk::Widget& kept)
      : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), kept_(kept) {
    remember();
  }

 protected:
  // GTK may ask for the height with or without a width, so both requests apply the remembered
  // minimum.
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_height_vfunc(minimum, natural);
    keepHeight(minimum, natural);
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_height_for_width_vfunc(width, minimum, natural);
    keepHeight(minimum, natural);
  }

 private:
  void remember() const {
    // A hidden widget would report zero. The largest height seen is kept, so the bar can grow with
    // Skip but does not shrink again.
    if (!kept_.get_visible()) return;
    int keptMinimum = 0;
    int keptNatural = 0;
    kept_.get_preferred_height(keptMinimum, keptNatural);
    keptMinimum_ = std::max(keptMinimum_, keptMinimum);
    keptNatural_ = std::max(keptNatural_, keptNatural);
  }
  // If Skip measured 34 px and the rest of the bar needs 30, the bar stays at 34 after Skip is
  // hidden.
  void keepHeight(int& minimum, int& natural) const {
    remember();
    minimum = std::max(minimum, keptMinimum_);
    natural = std::max(natural, keptNatural_);
  }

  const Gtk::Widget& kept_;
  mutable int keptMinimum_ = 0;
  mutable int keptNatural_ = 0;
};

constexpr int kColumnWidth = 560;
constexpr double kBodySize = 15;

}  // namespace

OnboardingFlow::OnboardingFlow(OnboardingSteps& steps, std::string locale,
                               std::function<void(const std::string&)> onLocaleChosen,
                               std::function<void()> onFinish)
    : steps_(steps), onFinish_(std::move(onFinish)) {
  set_name("onboarding-flow");
  set_can_focus(true);
  const auto& texts = currentTexts();

  // Top bar: the logo; the language pill and Skip at the end.
  skip_.set_label(texts.skip());
  skip_.set_name("onboarding-skip");
  skip_.get_style_context()->add_class("flat");
  // A show_all() on the window would otherwise bring Skip back on the last step. The explicit
  // show() is then needed, and it comes before the top bar takes its first measurement.
  skip_.set_no_show_all(true);
  skip_.show();
  auto* header = Gtk::make_managed<OnboardingTopBar>(skip_);
  header->set_margin_start(28);
  header->set_margin_end(28);
  header->set_margin_top(20);
  header->pack_start(*Gtk::make_managed<BrandLogo>(30), Gtk::PACK_SHRINK);
  skip_.signal_clicked().connect([this] {
    if (onFinish_) onFinish_();
  });
  // Widgets packed from the end run inwards, so Skip takes the outer edge and the language chip,
  // packed next, sits beside it.
  header->pack_end(skip_, Gtk::PACK_SHRINK);
  chip_ = Gtk::make_managed<LanguageChip>(locale, std::move(onLocaleChosen));
  chip_->set_valign(Gtk::ALIGN_CENTER);
  header->pack_end(*chip_, Gtk::PACK_SHRINK);
  page_.pack_start(*header, Gtk::PACK_SHRINK);

  // The centred column: marks, counter, the step, the buttons.
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_size_request(kColumnWidth, -1);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_margin_top(24);
  column->set_margin_bottom(24);
  progress_ =
      Gtk::make_managed<StepProgressBar>(steps_.step(), [this](int index) { goToStep(index); });
  column->pack_start(*progress_, Gtk::PACK_SHRINK);
  styleLabel(counter_, {.size = 13, .weight = 500, .color = kWhite.withOpacity(0.54)});
  counter_.set_name("onboarding-counter");
  counter_.set_xalign(0);
  counter_.set_margin_top(14);
  column->pack_start(counter_, Gtk::PACK_SHRINK);
  contentSlot_.set_margin_top(18);
  column->pack_start(contentSlot_, Gtk::PACK_SHRINK);
  buttons_.set_margin_top(24);
  column->pack_start(buttons_, Gtk::PACK_SHRINK);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  page_.pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  add(page_);

  // Passing false connects ahead of the default handler, so onKey() gets the key first.
  signal_key_press_event().connect([this](GdkEventKey* event) { return onKey(event); }, false);
  showStep();
}

OnboardingFlow::~OnboardingFlow() {
  // A widget its container destroyed has lost its object, and its ticks
  // with it.
  if (tickId_ && gobj()) remove_tick_callback(tickId_);
}

int OnboardingFlow::step() const { return steps_.step(); }

// Both buttons are made anew by showStep(), so a returned reference is good only until the step
// changes.
Gtk::Button& OnboardingFlow::nextButton() { return *next_; }

Gtk::Button& OnboardingFlow::backButton() { return *back_; }

void OnboardingFlow::goToStep(int n) {
  switch (steps_.goToStep(n)) {
    case OnboardingSteps::Change::finished:
      if (onFinish_) onFinish_();
      return;
    case OnboardingSteps::Change::none:
      return;
    case OnboardingSteps::Change::moved:
      // The next tick takes its own time as the new start, so the new illustration begins its loop
      // at 0.
      cycleStartUs_ = -1;
      showStep();
      return;
  }
}

void OnboardingFlow::showStep() {
  const auto& texts = currentTexts();
  const int step = steps_.step();
  progress_->setStep(step);
  counter_.set_text(texts.onboardingStepOfTotal(step + 1, OnboardingSteps::kCount));
  skip_.set_visible(!steps_.isLast());

  // Each step enters afresh, from the side it was reached from.
  for (auto* child : contentSlot_.get_children()) {
    // The slot holds one step at a time; the old one is detached and then deleted together with
    // its illustration. illustration_ is reassigned below before control returns to the main loop,
    // so no tick sees the old pointer.
    contentSlot_.remove(*child);
    delete child;
  }
  content_ = Gtk::manage(new SlideFadeIn(steps_.movingForward()));
  content_->set_name("onboarding-step-" + std::to_string(step));
  auto* stepBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  auto* title = Gtk::make_managed<Gtk::Label>((texts.*kStepTexts[step].title)());
  title->set_name("onboarding-title");
  styleLabel(*title, {.size = 30, .weight = 800, .color = kWhite});
  title->set_xalign(0);
  title->set_line_wrap(true);
  // Wrapped labels ask for little width, so the column keeps its own.
  title->set_max_width_chars(1);
  stepBox->pack_start(*title, Gtk::PACK_SHRINK);
  auto* body = Gtk::make_managed<Gtk::Label>((texts.*kStepTexts[step].body)());
  styleLabel(*body, {.size = kBodySize, .weight = 400, .color = kWhite.withOpacity(0.7)});
  body->set_xalign(0);
  body->set_yalign(0);
  body->set_line_wrap(true);
  body->set_max_width_chars(1);
  body->set_margin_top(10);
  // Lines are 15 * 1.45 = 21.75 px apart, so three take 65.25 px. Reserving 66 keeps the
  // illustration in place between steps with one, two or three lines of body text.
  body->set_size_request(-1, 66);
  // The line height is added to the label's existing attributes, because setting a fresh list
  // would replace them.
  auto attributes = body->get_attributes();
  // Lines 1.45 times the text size apart.
  Pango::Attribute lineHeight(
      pango_attr_line_height_new_absolute(static_cast<int>(kBodySize * 1.45 * PANGO_SCALE)), false);
  attributes.insert(lineHeight);
  body->set_attributes(attributes);
  stepBox->pack_start(*body, Gtk::PACK_SHRINK);
  illustration_ = illustrationForStep(step, 0);
  Gtk::manage(illustration_);
  auto* card = Gtk::make_managed<IllustrationCard>(*illustration_);
  card->set_margin_top(18);
  stepBox->pack_start(*card, Gtk::PACK_SHRINK);
  content_->add(*stepBox);
  contentSlot_.pack_start(*content_, Gtk::PACK_SHRINK);
  contentSlot_.show_all();

  for (auto* child : buttons_.get_children()) {
    buttons_.remove(*child);
    delete child;
  }
  back_ = Gtk::manage(new AccentButton(
      texts.onboardingBack(), "arrow_back", [this] { goToStep(steps_.step() - 1); }, false));
  back_->set_name("onboarding-back");
  // Keeps a later show_all() from revealing Back on the first step. The button is then skipped by
  // show_all() altogether, so its children are shown separately below.
  back_->set_no_show_all(true);
  back_->set_visible(step > 0);
  back_->show_all_children();
  buttons_.pack_start(*back_, Gtk::PACK_SHRINK);
  // On the last step the button still asks for the following step; goToStep() turns the answer
  // "finished" into onFinish_.
  const bool last = steps_.isLast();
  next_ = Gtk::manage(new AccentButton(
      last ? texts.onboardingGetStarted() : texts.onboardingNext(),
      last ? "rocket_launch" : "arrow_forward", [this] { goToStep(steps_.step() + 1); }, true,
      true));
  next_->set_name("onboarding-next");
  buttons_.pack_end(*next_, Gtk::PACK_SHRINK);
  next_->show_all();
}

bool OnboardingFlow::onKey(GdkEventKey* event) {
  // The mask leaves out lock keys such as Caps Lock, so these do not block the shortcuts, while
  // Ctrl or Alt combinations pass through untouched.
  const unsigned modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers || leftToFocusedControl(*this, event->keyval)) return false;
  // Right to left, the arrow keys follow the reading direction too.
  const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
  const unsigned backKey = rtl ? GDK_KEY_Right : GDK_KEY_Left;
  if (event->keyval == backKey) {
    goToStep(steps_.step() - 1);
    return true;
  }
  // The back arrow has already returned, so whichever arrow is left means forward: Right in
  // left-to-right text, Left in right-to-left.
  switch (event->keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
      goToStep(steps_.step() + 1);
      return true;
    default:
      return false;
  }
}

void OnboardingFlow::on_map() {
  BrandBackdrop::on_map();
  // Key presses go to the focused widget, so the page takes the focus when it appears; this relies
  // on set_can_focus(true) in the constructor.
  grab_focus();
  if (!tickId_) {
    // The illustration's value loops over four seconds from the step's start.
    tickId_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
      const gint64 now = clock->get_frame_time();
      if (cycleStartUs_ < 0) cycleStartUs_ = now;
      // Only the fraction is passed on: five seconds into a four-second loop, cycles is 1.25 and
      // the illustration gets 0.25.
      const double cycles = static_cast<double>(now - cycleStartUs_) / kIllustrationCycleUs;
      if (illustration_) illustration_->setValue(cycles - std::floor(cycles));
      return true;
    });
  }
}

void OnboardingFlow::on_unmap() {
  if (tickId_) remove_tick_callback(tickId_);
  // Clearing the id lets the next on_map() start a new tick. cycleStartUs_ is kept, so the loop
  // resumes where the elapsed time puts it, not from 0.
  tickId_ = 0;
  BrandBackdrop::on_unmap();
}

}  // namespace tandrel
