#pragma once

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/color_swatch.h"
#include "controls/ui/labeled_field_row.h"

// The colour swatch views: the swatch itself, a tile of the picker's menu,
// the picker and its labelled row.

namespace tandrel {

// A rounded square of the colour (translucent colours over a checkerboard)
// with a faint white border; for no colour a "block" icon.
class ColorSwatch : public Gtk::DrawingArea {
 public:
  ColorSwatch(std::optional<ArgbColor> color, int size);

  void setColor(std::optional<ArgbColor> color);
  std::optional<ArgbColor> color() const { return color_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::optional<ArgbColor> color_;
  int size_;
};

// One choice of the picker's menu: a 20 px swatch in a frame that shows the
// primary colour when selected. A click reports the choice and closes the
// menu the tile is in.
class ColorSwatchTile : public Gtk::Button {
 public:
  ColorSwatchTile(std::optional<ArgbColor> color, bool selected, std::function<void()> onSelected);

  void setSelected(bool selected);
  bool selected() const { return selected_; }
  std::optional<ArgbColor> color() const { return color_; }

 private:
  std::optional<ArgbColor> color_;
  bool selected_ = false;
};

// A button showing the colour and its label that opens a menu of the palette
// (and "none" first when allowed).
class ColorSwatchPicker : public Gtk::MenuButton {
 public:
  ColorSwatchPicker(std::optional<ArgbColor> value,
                    std::function<void(std::optional<ArgbColor>)> onChanged, bool allowNone);

  void setValue(std::optional<ArgbColor> value);
  void setOnChanged(std::function<void(std::optional<ArgbColor>)> onChanged);
  std::optional<ArgbColor> value() const { return value_; }
  // The menu's tiles, made on first use (the menu's first opening or this
  // call).
  const std::vector<ColorSwatchTile*>& tiles();
  Gtk::Popover& menu() { return *menu_; }

 protected:
  void on_toggled() override;

 private:
  std::optional<ArgbColor> value_;
  bool allowNone_ = false;
  std::function<void(std::optional<ArgbColor>)> onChanged_;
  ColorSwatch swatch_;
  Gtk::Label label_;
  Gtk::Popover* menu_;
  std::vector<ColorSwatchTile*> tiles_;
};

// A labelled row whose control is a ColorSwatchPicker.
class ColorSwatchField : public LabeledFieldRow {
 public:
  ColorSwatchField(const std::string& label, std::optional<ArgbColor> value,
                   std::function<void(std::optional<ArgbColor>)> onChanged, bool allowNone);

  ColorSwatchPicker& picker() { return *picker_; }

 private:
  ColorSwatchPicker* picker_;
};

}  // namespace tandrel
