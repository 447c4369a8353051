#pragma once

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "captions/caption_enums.h"
#include "captions/caption_style.h"
#include "controls/ui/tile_grid.h"

namespace Gtk {
class Label;
}

namespace tandrel {

class TextStyleSample;

// The card of a preset: width to height 1.45, a diagonal gradient from
// 0xFF3A3F4B to 0xFF23262E, radius 8, a 2 px primary border when marked
// (else 1 px white at 8 %), and the style's sample scaled down to fit and
// centred. The sample's picture is kept until the card's size changes, so
// marking a card only draws its border again.
class PresetCard : public Gtk::DrawingArea {
 public:
  static constexpr double kAspect = 1.45;

  explicit PresetCard(CaptionStyle style);
  ~PresetCard() override;

  void setMarked(bool marked);
  bool marked() const { return marked_; }
  // How many times the sample's picture was made (for the benchmark).
  int picturesMade() const { return picturesMade_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_style_updated() override;

 private:
  CaptionStyle style_;
  bool marked_ = false;
  Cairo::RefPtr<Cairo::ImageSurface> picture_;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
  int picturesMade_ = 0;
};

// One preset of the chooser: its card, a gap of 4 and its label (centred,
// at most two lines, small label text; primary when marked, else muted).
// A click, Enter or Space chooses it; the theme's pressed state shows the
// press.
class CaptionPresetTile : public Gtk::Button {
 public:
  CaptionPresetTile(CaptionPreset preset, const std::string& label, bool marked,
                    std::function<void()> onTap);

  CaptionPreset preset() const { return preset_; }
  void setMarked(bool marked);
  bool marked() const { return card_->marked(); }
  PresetCard& card() { return *card_; }
  Gtk::Label& label() { return *label_; }

 private:
  CaptionPreset preset_;
  std::function<void()> onTap_;
  PresetCard* card_;
  Gtk::Label* label_;
};

// The ten caption presets in value order, three to a row with spacing 8. A
// card is marked when its preset's style equals the current style field by
// field, so an edit of any field clears the mark and two cards are never
// marked. Choosing a card reports the preset's whole style.
class CaptionPresetChooser : public TileGrid {
 public:
  using OnChosen = std::function<void(const CaptionStyle& style)>;

  CaptionPresetChooser(const CaptionStyle& style, OnChosen onChosen);

  // Marks the card of the style, in place.
  void setValue(const CaptionStyle& style);
  void setOnChosen(OnChosen onChosen) { onChosen_ = std::move(onChosen); }
  CaptionPresetTile& tile(CaptionPreset preset);

  // The label of a preset: its localized label, else its display text.
  static std::string presetLabel(CaptionPreset preset);

 private:
  OnChosen onChosen_;
  std::array<CaptionPresetTile*, 10> tiles_{};
};

}  // namespace tandrel
