/*
 * Shows the voice presets as a grid of tiles with an intensity slider and a note beneath, and
 * reports edits through one callback. value_ is the state the controls follow: a click reaches it
 * through pick(), the slider through its own handler and outside changes through setValue().
 * show() brings tiles, slider and note in line with value_. The tiles animate their highlight
 * themselves and paint it from the tween's current value.
 */
#include "editor/ui/audio/voice_effect_picker.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>

#include "audio/filter_numbers.h"
#include "controls/brand_colors.h"
#include "controls/easing.h"
#include "controls/ui/frame_tween.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

using V = VoicePreset;

constexpr int kColumns = 4;
constexpr int kGap = 6;
constexpr int kHighlightMs = 200;
// Must follow the enum's order: tile i is built from entry i, while tile() in the header finds it
// by the preset's enum value.
constexpr std::array<V, 8> kPresets = {V::normal,    V::chipmunk, V::deep, V::robot,
                                       V::telephone, V::radio,    V::cave, V::megaphone};

const char* iconOf(V preset) {
  switch (preset) {
    case V::normal:
      return "record_voice_over";
    case V::chipmunk:
      return "pets";
    case V::deep:
      return "graphic_eq";
    case V::robot:
      return "smart_toy";
    case V::telephone:
      return "phone_in_talk";
    case V::radio:
      return "radio";
    case V::cave:
      return "landscape";
    case V::megaphone:
      return "campaign";
  }
  return "graphic_eq";
}

const std::string& nameOf(const AppLocalizations& texts, V preset) {
  switch (preset) {
    case V::normal:
      return texts.voicePresetNormal();
    case V::chipmunk:
      return texts.voicePresetChipmunk();
    case V::deep:
      return texts.voicePresetDeep();
    case V::robot:
      return texts.voicePresetRobot();
    case V::telephone:
      return texts.voicePresetTelephone();
    case V::radio:
      return texts.voicePresetRadio();
    case V::cave:
      return texts.voicePresetCave();
    case V::megaphone:
      return texts.voicePresetMegaphone();
  }
  return texts.voicePresetNormal();
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, const Rgba& c) {
  cr->set_source_rgba(c.r, c.g, c.b, c.a);
}

}  // namespace

VoicePresetTile::VoicePresetTile(VoicePreset preset, const std::string& name) : preset_(preset) {
  set_name("voice-" + std::string(tandrel::nameOf(preset)));
  get_style_context()->add_class("voice-preset-tile");
  set_relief(Gtk::RELIEF_NONE);
  set_can_focus(true);
  set_hexpand(true);
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  column->set_margin_top(8);
  column->set_margin_bottom(8);
  auto* icon = Gtk::make_managed<MaterialIcon>(iconOf(preset), 20);
  icon->set_halign(Gtk::ALIGN_CENTER);
  column->pack_start(*icon, Gtk::PACK_SHRINK);
  auto* label = Gtk::make_managed<Gtk::Label>(name);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_line_wrap(true);
  label->set_lines(2);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  // Wraps at the tile's width instead of asking for the whole name.
  label->set_max_width_chars(1);
  styleLabel(*label, {.size = 11, .weight = 500});
  column->pack_start(*label, Gtk::PACK_SHRINK);
  add(*column);
  // Starts at 0.0 to match chosen_ being false; queue_draw() on a tween step makes on_draw() read
  // the new value.
  tween_ = std::make_unique<FrameTween>(*this, kHighlightMs, kEaseInOutCubic, 0.0,
                                        [this](double) { queue_draw(); });
}

// Defined here because the header merely declares FrameTween, and unique_ptr needs the full type
// to delete it.
VoicePresetTile::~VoicePresetTile() = default;

void VoicePresetTile::setChosen(bool chosen) {
  if (chosen == chosen_) return;
  chosen_ = chosen;
  tween_->animateTo(chosen ? 1.0 : 0.0);
  if (chosen) {
    set_state_flags(Gtk::STATE_FLAG_CHECKED, false);
  } else {
    unset_state_flags(Gtk::STATE_FLAG_CHECKED);
  }
}

double VoicePresetTile::highlight() const { return tween_->value(); }

// Cross-fades two looks by the tween value t. At t = 0.5 the base has opacity 0.5, the accent tint
// 0.08 and the border 0.2 + 0.3 = 0.5; at t = 0 the border is faint white instead.
bool VoicePresetTile::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double t = tween_->value();
  const double w = get_allocated_width();
  const double h = get_allocated_height();
  // The half-pixel inset centres the 1 px stroke on pixels, which keeps the edge sharp;
  // fill_preserve() keeps this path for the later fill and stroke.
  roundedRectPath(cr, 0.5, 0.5, w - 1, h - 1, 10);
  setSource(cr, kTileBase.withOpacity(1 - t));
  cr->fill_preserve();
  setSource(cr, kBrandAccent.withOpacity(0.16 * t));
  cr->fill_preserve();
  setSource(cr, t > 0 ? kBrandAccent.withOpacity(0.2 + 0.6 * t) : kWhite.withOpacity(0.08));
  cr->set_line_width(1);
  cr->stroke();
  if (has_focus()) {
    roundedRectPath(cr, 2.5, 2.5, w - 5, h - 5, 8);
    setSource(cr, kWhite.withOpacity(0.5));
    cr->stroke();
  }
  // The button's own drawing is replaced, so the icon and name have to be drawn from here.
  propagate_draw(*get_child(), cr);
  return true;
}

VoiceEffectPicker::VoiceEffectPicker(VoiceEffect value, OnChanged onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), value_(value), onChanged_(std::move(onChanged)) {
  set_name("voice-effect-picker");
  const auto& texts = currentTexts();
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_column_spacing(kGap);
  grid->set_row_spacing(kGap);
  grid->set_column_homogeneous(true);
  for (size_t i = 0; i < kPresets.size(); ++i) {
    auto* tile = Gtk::make_managed<VoicePresetTile>(kPresets[i], nameOf(texts, kPresets[i]));
    tiles_[i] = tile;
    tile->signal_clicked().connect([this, i] { runGuarded([this, i] { pick(kPresets[i]); }); });
    // The false connects ahead of the button's default handler, so arrows are taken first, while
    // keys that onTileKey() declines still reach it.
    tile->signal_key_press_event().connect(
        [this, i](GdkEventKey* event) { return onTileKey(i, event); }, false);
    grid->attach(*tile, static_cast<int>(i) % kColumns, static_cast<int>(i) / kColumns);
  }
  pack_start(*grid, Gtk::PACK_SHRINK);

  NumberFieldConfig config;
  config.value = value_.intensity;
  config.min = 0;
  config.max = 1;
  config.format = [](double v) { return formatPercent(v); };
  config.onChanged = [this](double intensity) {
    // Keeps the preset from value_ and stores the result before calling out, so value() read
    // inside the callback is already the new one.
    runGuarded([this, intensity] {
      VoiceEffect next{value_.preset, intensity};
      value_ = next;
      if (onChanged_) onChanged_(next, "intensity");
    });
  };
  intensity_ = Gtk::make_managed<LabeledSlider>(texts.intensity(), std::move(config));
  intensity_->set_name("voice-intensity");
  intensity_->set_margin_top(kGap);
  intensity_->set_no_show_all(true);
  pack_start(*intensity_, Gtk::PACK_SHRINK);

  note_ = Gtk::make_managed<Gtk::Label>(texts.voiceEffectPreviewNote());
  note_->set_name("voice-note");
  note_->set_xalign(0);
  note_->set_line_wrap(true);
  note_->set_max_width_chars(1);
  note_->set_margin_top(4);
  note_->set_no_show_all(true);
  styleLabel(*note_, {.size = 11, .color = kSecondaryColor});
  pack_start(*note_, Gtk::PACK_SHRINK);
  show();
}

VoiceEffectPicker::~VoiceEffectPicker() = default;

void VoiceEffectPicker::setValue(const VoiceEffect& value) {
  value_ = value;
  show();
}

// Hides Gtk::Widget::show() by name: it syncs the children with value_ and doesn't make the picker
// itself visible.
void VoiceEffectPicker::show() {
  for (auto* tile : tiles_) tile->setChosen(tile->preset() == value_.preset);
  intensity_->setValue(value_.intensity);
  intensity_->set_visible(usesIntensity(value_.preset));
  if (intensity_->get_visible()) intensity_->show_all();
  note_->set_visible(value_.isActive());
}

// Carries the current intensity over: picking another preset at 0.7 reports that preset with 0.7.
void VoiceEffectPicker::pick(VoicePreset preset) {
  const VoiceEffect next{preset, value_.intensity};
  value_ = next;
  show();
  if (onChanged_) onChanged_(next, "preset");
}

// Moves the focus, not the choice. Horizontal steps follow the index, so Right from tile 3 goes to
// tile 4, the start of the second row; in right-to-left layouts the grid is mirrored and the signs
// swap.
bool VoiceEffectPicker::onTileKey(size_t index, GdkEventKey* event) {
  int step = 0;
  switch (event->keyval) {
    case GDK_KEY_Left:
      step = get_direction() == Gtk::TEXT_DIR_RTL ? 1 : -1;
      break;
    case GDK_KEY_Right:
      step = get_direction() == Gtk::TEXT_DIR_RTL ? -1 : 1;
      break;
    case GDK_KEY_Up:
      step = -kColumns;
      break;
    case GDK_KEY_Down:
      step = kColumns;
      break;
    default:
      return false;
  }
  // Down from tile 6 gives 10, past the last index 7, so the focus stays; the key still counts as
  // handled, which keeps GTK from moving the focus elsewhere.
  const int next = static_cast<int>(index) + step;
  if (next >= 0 && next < static_cast<int>(tiles_.size()))
    tiles_[static_cast<size_t>(next)]->grab_focus();
  return true;
}

}  // namespace tandrel
