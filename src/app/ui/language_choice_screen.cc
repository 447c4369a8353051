/*
 * Builds a page of language cards with a Continue button and plays the cards in when the page is
 * shown. The constructor creates the widgets; on_map() then starts a frame tick that passes one
 * progress value to the entrances through setEntranceValue(), and on_unmap() stops it. The first
 * on_draw() schedules onFirstFrame from the idle loop. The containers own the widgets, while
 * cards_, entrances_ and continue_ are plain pointers into that tree.
 */
#include "app/ui/language_choice_screen.h"

#include <gdkmm/frameclock.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/language_preselection.h"
#include "app/startup_stage.h"
#include "app/ui/brand_logo.h"
#include "app/ui/check_card.h"
#include "app/ui/staggered_entrance.h"
#include "controls/brand_colors.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/text_style.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// Three cards of 200 px and two gaps of 12 fit the column of at most 680.
constexpr int kCardsPerLine = 3;
constexpr int kCardGap = 12;

}  // namespace

LanguageChoiceScreen::LanguageChoiceScreen(LanguagePreselection& preselection,
                                           const std::string& locale, Callbacks callbacks,
                                           bool playEntrance)
    : preselection_(preselection), callbacks_(std::move(callbacks)) {
  set_name("language-choice-screen");
  const auto& texts = currentTexts();

  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
  column->set_halign(Gtk::ALIGN_CENTER);
  column->set_valign(Gtk::ALIGN_CENTER);
  column->set_margin_top(32);
  column->set_margin_bottom(32);
  auto* logo = Gtk::make_managed<BrandLogo>(44, true);
  logo->set_halign(Gtk::ALIGN_START);
  column->pack_start(*logo, Gtk::PACK_SHRINK);
  auto* title = Gtk::make_managed<Gtk::Label>(texts.chooseLanguageTitle());
  title->set_name("language-title");
  styleLabel(*title, {.size = 28, .weight = 800, .color = kWhite});
  title->set_xalign(0);
  title->set_margin_top(28);
  column->pack_start(*title, Gtk::PACK_SHRINK);
  auto* hint = Gtk::make_managed<Gtk::Label>(texts.languageChangeLaterHint());
  styleLabel(*hint, {.size = 14, .weight = 400, .color = kWhite.withOpacity(0.6)});
  hint->set_xalign(0);
  hint->set_margin_top(6);
  column->pack_start(*hint, Gtk::PACK_SHRINK);

  auto* grid = Gtk::make_managed<Gtk::FlowBox>();
  grid->set_name("language-cards");
  grid->set_selection_mode(Gtk::SELECTION_NONE);
  grid->set_homogeneous(true);
  // Equal minimum and maximum hold the grid at three columns whatever its width, so ten languages
  // make rows of 3, 3, 3 and 1.
  grid->set_min_children_per_line(kCardsPerLine);
  grid->set_max_children_per_line(kCardsPerLine);
  grid->set_column_spacing(kCardGap);
  grid->set_row_spacing(kCardGap);
  grid->set_margin_top(24);
  grid->set_can_focus(false);
  const std::string current = normalizeUiLanguage(locale);
  int index = 0;
  for (const auto& language : supportedUiLanguages()) {
    const std::string code(language.code);
    auto* card = Gtk::make_managed<CheckCard>(std::string(language.ownName),
                                              std::string(language.englishName), code == current,
                                              [this, code] {
                                                // The choice is marked before it is reported, so
                                                // whatever onChosen sets off already finds it marked
                                                // as the user's.
                                                preselection_.userChose();
                                                if (callbacks_.onChosen) callbacks_.onChosen(code);
                                              });
    card->set_name("language-card-" + code);
    auto* entrance = Gtk::make_managed<StaggeredEntrance>(index++);
    entrance->add(*card);
    grid->add(*entrance);
    // FlowBox wraps each added widget in a focusable FlowBoxChild. Switching that off keeps
    // keyboard focus from stopping on the wrapper as well as on the card.
    if (auto* child = entrance->get_parent()) child->set_can_focus(false);
    cards_.push_back(card);
    entrances_.push_back(entrance);
  }
  column->pack_start(*grid, Gtk::PACK_SHRINK);

  continue_ = Gtk::manage(new AccentButton(
      texts.continueAction(), "arrow_forward",
      [this] {
        if (callbacks_.onContinue) callbacks_.onContinue();
      },
      true, true));
  continue_->set_name("language-continue");
  continue_->set_halign(Gtk::ALIGN_END);
  continue_->set_margin_top(28);
  column->pack_start(*continue_, Gtk::PACK_SHRINK);

  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*column);
  add(*scroller);
  // This has to follow the loop that fills entrances_. A value of 1 also makes on_map() return
  // before it starts a tick.
  if (!playEntrance) setEntranceValue(1);
}

LanguageChoiceScreen::~LanguageChoiceScreen() {
  // A widget its container destroyed has lost its object, and its ticks
  // with it.
  if (tickId_ && gobj()) remove_tick_callback(tickId_);
}

Gtk::Button& LanguageChoiceScreen::continueButton() { return *continue_; }

void LanguageChoiceScreen::setEntranceValue(double value) {
  entranceValue_ = value;
  for (auto* entrance : entrances_) entrance->setControllerValue(value);
}

bool LanguageChoiceScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const bool handled = BrandBackdrop::on_draw(cr);
  if (!firstFrameSeen_) {
    firstFrameSeen_ = true;
    // The callback waits for the idle loop so that it does not run in the middle of drawing. The
    // weak pointer expires with the page, so an idle that fires after destruction touches no
    // member.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.lock() && get_mapped() && callbacks_.onFirstFrame) {
        runGuarded([this] { callbacks_.onFirstFrame(); });
      }
    });
  }
  return handled;
}

void LanguageChoiceScreen::on_map() {
  BrandBackdrop::on_map();
  // The entrance runs once per page, from its first mapping.
  if (tickId_ || entranceValue_ >= 1) return;
  // Frame times are in microseconds and the first tick sets the zero point. With 700 ms, a frame
  // 350000 µs later gives t = 0.5, and a late frame is capped at 1.
  tickId_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    const gint64 now = clock->get_frame_time();
    if (entranceStartUs_ < 0) entranceStartUs_ = now;
    const double t = static_cast<double>(now - entranceStartUs_) / (kEntranceMs * 1000.0);
    setEntranceValue(std::min(t, 1.0));
    if (t < 1) return true;
    // Returning false removes the callback, so the id is cleared first; otherwise on_unmap() or
    // the destructor would remove an id that no longer exists.
    tickId_ = 0;
    return false;
  });
}

void LanguageChoiceScreen::on_unmap() {
  if (tickId_) remove_tick_callback(tickId_);
  tickId_ = 0;
  // An entrance cut short starts again from zero at the next mapping; a finished one stays
  // finished, because entranceValue_ is then 1.
  entranceStartUs_ = -1;
  BrandBackdrop::on_unmap();
}

}  // namespace tandrel
