/*
 * Shows a clip's effects as a column of cards, one for each effect in list order, and reports each
 * edit as a whole new list with its change key. Cards belong to positions, not to effects:
 * refresh() adds or deletes cards at the end until the number fits, then writes each effect into
 * the card at its index. The handlers compute from effects_ without replacing it, so an edit shows
 * here only after the owner passes the new list to setEffects().
 */
#include "editor/ui/reframe/effects_stack.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "controls/compact_value.h"
#include "controls/ui/count_badge_label.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "core/main_loop.h"
#include "fx/effect_list_edits.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

// The button is managed, so the reference stays good once the caller has packed it into a
// container, which then owns it.
Gtk::Button& iconButton(const char* icon, const std::string& tooltip) {
  auto* button = Gtk::make_managed<Gtk::Button>();
  button->set_relief(Gtk::RELIEF_NONE);
  button->add(*Gtk::make_managed<MaterialIcon>(icon, 16));
  nameIconButton(*button, tooltip);
  return *button;
}

}  // namespace

EffectCard::EffectCard() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2) {
  get_style_context()->add_class("effect-card");
  const auto& texts = currentTexts();
  auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
  icon_ = Gtk::make_managed<MaterialIcon>("auto_awesome", 18);
  icon_->set_valign(Gtk::ALIGN_CENTER);
  label_ = Gtk::make_managed<Gtk::Label>();
  label_->set_xalign(0);
  label_->set_ellipsize(Pango::ELLIPSIZE_END);
  moveUp_ = &iconButton("arrow_upward", texts.effectMoveUp());
  remove_ = &iconButton("close", texts.removeEffect());
  head->pack_start(*icon_, Gtk::PACK_SHRINK);
  head->pack_start(*label_, Gtk::PACK_EXPAND_WIDGET);
  head->pack_start(*moveUp_, Gtk::PACK_SHRINK);
  head->pack_start(*remove_, Gtk::PACK_SHRINK);
  // The handler is empty because a card does not know its position; EffectsStack::addCard() puts
  // the real one in. The format shows the 0..1 value as a percentage, so 0.5 reads "50%".
  intensity_ = Gtk::make_managed<LabeledSlider>(
      texts.intensity(),
      NumberFieldConfig{.value = 1,
                        .min = 0,
                        .max = 1,
                        .onChanged = [](double) {},
                        .format = [](double v) { return formatWholeNumber(v * 100) + "%"; }});
  pack_start(*head, Gtk::PACK_SHRINK);
  pack_start(*intensity_, Gtk::PACK_SHRINK);
}

EffectsStack::EffectsStack(tandrel::Container& container, SharedList<ClipEffect> effects,
                           OnChange onChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      effects_(std::move(effects)),
      onChange_(std::move(onChange)) {
  get_style_context()->add_class("effects-stack");
  const auto& texts = currentTexts();
  count_ = Gtk::make_managed<CountBadgeLabel>("", 0);
  section_ = Gtk::make_managed<InspectorSection>(container, texts.effects(), true,
                                                 std::function<void()>{}, count_);
  section_->set_name("effects-section");
  hint_ = Gtk::make_managed<InspectorHint>(texts.effectsEmptyHint());
  hint_->set_name("effects-empty-hint");
  cardColumn_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
  section_->addChild(*hint_);
  section_->addChild(*cardColumn_);
  hint_->show();
  // Keeps a parent's show_all() from revealing the hint beside existing cards; refresh() shows it
  // only for an empty list.
  hint_->set_no_show_all(true);
  pack_start(*section_, Gtk::PACK_SHRINK);
  refresh();
}

EffectsStack::~EffectsStack() = default;

void EffectsStack::setOwner(const std::string& owner) {
  // Remembered as well as passed on, because addCard() gives it to cards that are made later.
  owner_ = owner;
  for (EffectCard* card : cards_) card->intensity_->setOwner(owner);
}

void EffectsStack::setEffects(SharedList<ClipEffect> effects) {
  effects_ = std::move(effects);
  refresh();
}

// With no onChange_ set the edit is dropped, and effects_ stays as the owner last gave it.
void EffectsStack::report(const SharedList<ClipEffect>& effects, const std::string& key) {
  runGuarded([&] {
    if (onChange_) onChange_(effects, key);
  });
}

// The handlers capture the card's index for good. That holds because cards are added and deleted
// only at the end, and moving an effect rewrites what the cards show instead of reordering them.
EffectCard& EffectsStack::addCard() {
  auto* card = Gtk::make_managed<EffectCard>();
  const std::size_t index = cards_.size();
  card->set_name("effect-card-" + std::to_string(index));
  card->intensity_->setOwner(owner_);
  card->intensity_->setOnChanged([this, index](double v) {
    const auto change = effectWithIntensity(effects_, index, v);
    report(change.effects, change.key);
  });
  card->moveUp_->signal_clicked().connect([this, index] {
    // An empty result means that there was nothing to move, and nothing is reported.
    if (const auto change = effectMovedUp(effects_, index)) report(change->effects, change->key);
  });
  card->remove_->signal_clicked().connect([this, index] {
    // Ignores a position that the current list no longer has, before effectRemoved() is asked to
    // work on it.
    if (index >= effects_.size()) return;
    const auto change = effectRemoved(effects_, index);
    report(change.effects, change.key);
  });
  cards_.push_back(card);
  cardColumn_->pack_start(*card, Gtk::PACK_SHRINK);
  // New widgets start hidden in GTK 3, and the stack may already be on screen, so the card has to
  // be shown here.
  card->show_all();
  return *card;
}

void EffectsStack::refresh() {
  const std::size_t n = effects_.size();
  count_->setCount(static_cast<int>(n));
  hint_->set_visible(n == 0);
  // Deleting from the back keeps the indexes of the remaining cards right: with three cards and
  // one effect, cards 2 and 1 go and card 0 stays. The pointer leaves cards_ before the card is
  // deleted, so the list never holds a dead one.
  while (cards_.size() > n) {
    EffectCard* last = cards_.back();
    cards_.pop_back();
    cardColumn_->remove(*last);
    delete last;  // managed, but no longer in any container
  }
  while (cards_.size() < n) addCard();
  // Every card is written again, since after a move or a removal the same card may stand for
  // another effect.
  for (std::size_t i = 0; i < n; ++i) {
    EffectCard& card = *cards_[i];
    const ClipEffect& effect = effects_[i];
    card.icon_->setName(effectTypeIcon(effect.type));
    const std::string label = effectTypeLabel(effect.type);
    if (card.label_->get_text() != label) card.label_->set_text(label);
    // The first effect has none above it to change places with.
    card.moveUp_->set_sensitive(i > 0);
    card.intensity_->setValue(effect.intensity);
  }
}

}  // namespace tandrel
