/*
 * Lays out one suggestion as a card, from top to bottom: title with score and length, source, hook
 * quote, time chips, reason and buttons. The constructor does all of this once; afterwards
 * setBusy() only switches the two main buttons on and off. The mode decides which pair of main
 * buttons is built and which callbacks they run. The source, quote and reason take no space when
 * there is nothing to show.
 */
#include "clipper/ui/suggestion_card.h"

#include <glibmm/markup.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include "controls/brand_colors.h"
#include "controls/ui/accent_button.h"
#include "controls/ui/gradient_button.h"
#include "controls/ui/pill_view.h"
#include "core/formatting.h"

namespace tandrel {

namespace {

constexpr Rgba kHookColor = rgbHex(0xFFB020);
constexpr Rgba kClipColor = rgbHex(0x3DA5F4);
constexpr Rgba kGreen = rgbHex(0x34C759);
constexpr Rgba kOrange = rgbHex(0xFF9F0A);

Rgba toneColor(ScoreTone tone) {
  switch (tone) {
    case ScoreTone::green:
      return kGreen;
    case ScoreTone::orange:
      return kOrange;
    case ScoreTone::plain:
      break;
  }
  // Reached by the plain tone. The switch has no default, so compilers can warn when a new tone is
  // not handled.
  return kSecondaryColor;
}

Gtk::Label* wrappedLabel(const std::string& text, const char* cssClass) {
  auto* label = Gtk::make_managed<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  // Breaks between words where possible and inside a word only when it is too long for a line, so
  // a long word cannot force the card wider.
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  if (cssClass) label->get_style_context()->add_class(cssClass);
  return label;
}

}  // namespace

SuggestionCard::SuggestionCard(const AppLocalizations& texts, AiClippingMode mode,
                               const ReelSuggestion& suggestion,
                               const std::optional<std::string>& sourceLabel,
                               SuggestionCardActions actions) {
  get_style_context()->add_class("suggestion-card");
  set_shadow_type(Gtk::SHADOW_OUT);
  auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  body->set_border_width(12);
  add(*body);

  auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
  auto* title = Gtk::make_managed<Gtk::Label>();
  // The title is plain text placed inside markup. Unescaped, a title such as "Q&A" would make the
  // markup invalid.
  title->set_markup("<b>" + Glib::Markup::escape_text(suggestion.title) + "</b>");
  title->set_xalign(0);
  // The title is the part that gives way: it takes the spare width and is cut with an ellipsis,
  // while the pills keep their size.
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  title->set_hexpand(true);
  header->pack_start(*title, true, true);
  score_ = Gtk::make_managed<PillView>(texts.candidateScore(suggestion.viralScore),
                                       toneColor(scoreTone(suggestion.viralScore)), std::nullopt,
                                       PillStyle{});
  header->pack_start(*score_, false, false);
  auto* total = Gtk::make_managed<PillView>(formatTimecode(suggestionTotalMs(suggestion), false),
                                            kSecondaryColor, "schedule", PillStyle{});
  header->pack_start(*total, false, false);
  body->pack_start(*header, false, false);

  if (sourceLabel) {
    auto* source = Gtk::make_managed<Gtk::Label>(*sourceLabel);
    source->set_xalign(0);
    source->set_line_wrap(true);
    // GTK honours the line limit only on a label that both wraps and ellipsizes, so these three
    // settings belong together.
    source->set_lines(2);
    source->set_ellipsize(Pango::ELLIPSIZE_END);
    source->get_style_context()->add_class("dim-label");
    source->get_style_context()->add_class("caption");
    body->pack_start(*source, false, false);
  }

  if (!suggestion.hookText.empty()) {
    quote_ = wrappedLabel("", nullptr);
    // The quotation marks are added here, around the escaped text, so the hook text should come
    // without its own.
    quote_->set_markup("<i>\u201c" + Glib::Markup::escape_text(suggestion.hookText) + "\u201d</i>");
    body->pack_start(*quote_, false, false);
  }

  auto* chips = Gtk::make_managed<Gtk::FlowBox>();
  chips->set_selection_mode(Gtk::SELECTION_NONE);
  chips->set_column_spacing(6);
  chips->set_row_spacing(6);
  chips->set_max_children_per_line(12);
  const std::vector<std::string> chipTexts = suggestionChipTexts(suggestion);
  for (size_t i = 0; i < chipTexts.size(); ++i) {
    // Position alone decides the colour: of three texts, the first gets the hook colour and the
    // other two the clip colour. The order from suggestionChipTexts() therefore matters.
    auto* chip = Gtk::make_managed<PillView>(chipTexts[i], i == 0 ? kHookColor : kClipColor,
                                             std::nullopt, PillStyle{});
    // Keeps the pill itself, because the flow box wraps what it is given in a child widget of its
    // own.
    ranges_.push_back(chip);
    chips->add(*chip);
  }
  body->pack_start(*chips, false, false);

  // Packed with the default options, so unlike the other rows it takes up spare height in the
  // card.
  if (!suggestion.reason.empty()) body->pack_start(*wrappedLabel(suggestion.reason, nullptr));

  auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  preview_ = Gtk::make_managed<AccentButton>(texts.candidatePreview(), "play_arrow",
                                             actions.preview, false);
  preview_->set_relief(Gtk::RELIEF_NONE);
  buttons->pack_start(*preview_, false, false);
  dismiss_ = Gtk::make_managed<Gtk::Button>(texts.candidateReject());
  dismiss_->set_relief(Gtk::RELIEF_NONE);
  // Copies the callback, since the actions parameter ends with the constructor while clicks come
  // later. The check matters because calling an empty std::function throws.
  dismiss_->signal_clicked().connect([dismiss = actions.dismiss] {
    if (dismiss) dismiss();
  });
  // Both buttons of the clipping screen run the same callback: true replaces the present segments,
  // false adds to them. In the other mode the pair opens or saves the suggestion.
  if (mode == AiClippingMode::clippingScreen) {
    outlined_ = Gtk::make_managed<Gtk::Button>(texts.candidateReplaceSegments());
    outlined_->signal_clicked().connect([use = actions.use] {
      if (use) use(true);
    });
    filled_ = Gtk::make_managed<GradientButton>(texts.add(), "add", [use = actions.use] {
      if (use) use(false);
    });
  } else {
    outlined_ = Gtk::make_managed<Gtk::Button>(texts.open());
    outlined_->signal_clicked().connect([open = actions.open] {
      if (open) open();
    });
    filled_ = Gtk::make_managed<GradientButton>(texts.save(), "save", actions.save);
  }
  // pack_end() fills from the end edge inwards, so the filled button comes outermost, then the
  // outlined one, then dismiss.
  buttons->pack_end(*filled_, false, false);
  buttons->pack_end(*outlined_, false, false);
  buttons->pack_end(*dismiss_, false, false);
  body->pack_start(*buttons, false, false);
  // Shows the children only; showing the card itself is left to its owner.
  show_all_children();
}

// Preview and dismiss stay usable while busy. Both pointers are set in either mode, so no check is
// needed.
void SuggestionCard::setBusy(bool busy) {
  outlined_->set_sensitive(!busy);
  filled_->set_sensitive(!busy);
}

}  // namespace tandrel
