#pragma once

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <vector>

#include "controls/brand_colors.h"
#include "controls/ui/clickable_card.h"

// Small display pieces of the editor's library and audio panels. They hold
// no state: each is built from its values and reports taps through the
// function it is given.

namespace tandrel {

class MaterialIcon;

// A group's title: large label text (14 px, weight 600), left-aligned, with
// 10 above, 8 below and 2 to the left.
class GroupTitle : public Gtk::Label {
 public:
  explicit GroupTitle(const std::string& title);
};

// A row in a rounded card (radius 8, surface container at 35 %): the leading
// icon (20, primary), the title over the muted subtitle, and the trailing
// icon (18, muted); 10 left and right, 8 above and below, 6 below the card.
// A click, Enter or Space anywhere runs the action; the theme's pressed
// state shows the press.
class ActionTile : public Gtk::Button {
 public:
  ActionTile(const std::string& leadingIcon, const std::string& title, const std::string& subtitle,
             const std::string& trailingIcon, std::function<void()> onTap);

 private:
  std::function<void()> onTap_;
};

// A box filled with a linear gradient of the colours from the top-left to the
// bottom-right corner, the label centred on it in bold 20 px white at 70 %.
// It takes the size its parent gives.
class GradientLabelTile : public Gtk::DrawingArea {
 public:
  GradientLabelTile(std::vector<Rgba> colors, std::string label);

  const std::vector<Rgba>& colors() const { return colors_; }
  const std::string& label() const { return label_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::vector<Rgba> colors_;
  std::string label_;
};

// The card of the library's text tab that offers captions: the subtitles
// icon in the primary colour, a title over a muted description and a
// compact tonal button. The button and a click anywhere on the card run the
// same action.
class CaptionsLibraryCard : public ClickableCard {
 public:
  explicit CaptionsLibraryCard(std::function<void()> onTap);

  Gtk::Button& button() { return *button_; }

 protected:
  bool onCardClicked() override;

 private:
  void run();

  std::function<void()> onTap_;
  Gtk::Button* button_;
};

}  // namespace tandrel
