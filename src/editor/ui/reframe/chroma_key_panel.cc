/*
 * Shows a chroma key as a switch, colour chips, two sliders and a spill switch, and turns each
 * edit into a complete new key for the owner. The handlers build that key from key_ and give it to
 * report(), which calls onChange_ and leaves key_ as it was. An edit is taken over here only when
 * the owner answers with setValue(), whose refresh() writes the key into the rows. Without a key
 * the detail rows are hidden and their handlers report nothing.
 */
#include "editor/ui/reframe/chroma_key_panel.h"

#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include "controls/ui/choice_chips.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/toggle_row.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

// The 10 px round colour dot of a chip.
class ColorDot : public Gtk::DrawingArea {
 public:
  explicit ColorDot(int64_t argb) : argb_(argb) {
    set_size_request(10, 10);
    // The dot is drawn at a fixed place from the top; without centring, a taller row would stretch
    // the area and leave the dot at its upper edge.
    set_valign(Gtk::ALIGN_CENTER);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    // Picks one byte of the colour and scales it to 0..1. For 0xFF00FF00, shift 8 gives 0xFF and
    // so 1.0 for green, shift 16 gives 0 for red, and shift 24 gives 1.0 for alpha.
    const auto channel = [this](int shift) { return double((argb_ >> shift) & 0xFF) / 255.0; };
    cr->set_source_rgba(channel(16), channel(8), channel(0), channel(24));
    cr->arc(5, 5, 5, 0, 2 * G_PI);
    cr->fill();
    return true;
  }

 private:
  // Alpha is in bits 24 to 31, then red, green and blue. In 64 bits a colour with full alpha stays
  // a positive number.
  int64_t argb_;
};

}  // namespace

ChromaKeyPanel::ChromaKeyPanel(std::optional<ChromaKey> key, OnChange onChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), key_(key), onChange_(std::move(onChange)) {
  get_style_context()->add_class("chroma-key-panel");
  const auto& texts = currentTexts();
  enabled_ = Gtk::make_managed<ToggleRow>(texts.removeBackgroundGreenScreen(), std::nullopt,
                                          key_.has_value(),
                                          [this](bool on) { report(chromaKeySwitched(on)); });
  enabled_->set_name("chroma-enabled");
  pack_start(*enabled_, Gtk::PACK_SHRINK);

  details_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
  std::vector<std::pair<ChromaChip, std::string>> choices;
  for (const ChromaChip chip : kChromaChips) choices.emplace_back(chip, chipLabel(chip));
  // Built with no chip selected; refresh() selects the one that fits the key's colour.
  chips_ = Gtk::make_managed<ChoiceChips<ChromaChip>>(choices, std::nullopt,
                                                      [this](const ChromaChip& chip) {
                                                        if (key_)
                                                          report(chromaKeyWithChip(*key_, chip));
                                                      });
  chips_->set_name("chroma-chips");
  for (const ChromaChip chip : kChromaChips) {
    auto* button = chips_->chipOf(chip);
    // A button holds a single child, so the chip's own content is taken out before the row of dot
    // and label goes in.
    button->remove();
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    content->pack_start(*Gtk::make_managed<ColorDot>(chipColor(chip)), Gtk::PACK_SHRINK);
    content->pack_start(*Gtk::make_managed<Gtk::Label>(chipLabel(chip)), Gtk::PACK_SHRINK);
    button->add(*content);
  }
  details_->pack_start(*chips_, Gtk::PACK_SHRINK);

  // The starting values of this and the next rows are replaced by refresh() as soon as there is a
  // key; until then the rows are hidden.
  similarity_ = Gtk::make_managed<LabeledSlider>(
      texts.chromaSimilarity(), NumberFieldConfig{.value = 0.12,
                                                  .min = kChromaSimilarityMin,
                                                  .max = kChromaSimilarityMax,
                                                  .onChanged = [this](double v) {
                                                    if (key_)
                                                      report(chromaKeyWithSimilarity(*key_, v));
                                                  }});
  similarity_->set_name("chroma-similarity");
  feather_ = Gtk::make_managed<LabeledSlider>(
      texts.feather(), NumberFieldConfig{.value = 0.08,
                                         .min = kChromaFeatherMin,
                                         .max = kChromaFeatherMax,
                                         .onChanged = [this](double v) {
                                           if (key_) report(chromaKeyWithFeather(*key_, v));
                                         }});
  feather_->set_name("chroma-feather");
  spill_ =
      Gtk::make_managed<ToggleRow>(texts.removeColorSpill(), std::nullopt, true, [this](bool on) {
        if (key_) report(chromaKeyWithSpillRemoval(*key_, on));
      });
  spill_->set_name("chroma-spill");
  details_->pack_start(*similarity_, Gtk::PACK_SHRINK);
  details_->pack_start(*feather_, Gtk::PACK_SHRINK);
  details_->pack_start(*spill_, Gtk::PACK_SHRINK);
  // The order matters: show_all() skips a widget that has no_show_all set. With the flag set
  // afterwards, a show_all() on a parent cannot reveal the rows while there is no key.
  details_->show_all();
  details_->set_no_show_all(true);
  pack_start(*details_, Gtk::PACK_SHRINK);
  refresh();
}

ChromaKeyPanel::~ChromaKeyPanel() = default;

// Tells the two sliders alone about the new item. The rows go on showing the previous item's
// values until setValue() follows.
void ChromaKeyPanel::setOwner(const std::string& owner) {
  similarity_->setOwner(owner);
  feather_->setOwner(owner);
}

void ChromaKeyPanel::setValue(std::optional<ChromaKey> key) {
  key_ = key;
  refresh();
}

// With an empty onChange_ the edit is dropped. key_ is not touched here, so a later edit still
// starts from the last key given by the owner.
void ChromaKeyPanel::report(const ChromaKeyChange& change) {
  runGuarded([&] {
    if (onChange_) onChange_(change.key, change.changeKey);
  });
}

void ChromaKeyPanel::refresh() {
  enabled_->setValue(key_.has_value());
  details_->set_visible(key_.has_value());
  // With no key there is nothing to read, so the hidden rows keep their last values until a key is
  // set again.
  if (!key_) return;
  // The key stores a colour and not a chip, so the chip to select is looked up from the colour.
  chips_->select(chipOfColor(key_->color));
  similarity_->setValue(key_->similarity);
  feather_->setValue(key_->blend);
  spill_->setValue(key_->despill);
}

}  // namespace tandrel
