/*
 * Shows a grid of preset cards and marks the one that matches the current style. A click goes from
 * the tile to the chooser, which hands the preset's style to its callback but does not move the
 * mark, so the owner has to answer with setValue. Marks come from comparing whole styles, so a
 * style that matches no preset leaves the cards unmarked. Each card keeps its sample as an
 * off-screen picture and paints the gradient and border afresh at each draw.
 */
#include "captions/ui/caption_preset_chooser.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>

#include "captions/ui/text_style_tile.h"
#include "controls/brand_colors.h"
#include "controls/ui/rounded_rect.h"
#include "controls/ui/text_style.h"
#include "controls/ui/tile_label.h"
#include "core/main_loop.h"
#include "l10n/enum_labels.h"

namespace tandrel {
namespace {

// Room between the card's edge and the scaled sample.
constexpr double kCardPad = 6;

}  // namespace

PresetCard::PresetCard(CaptionStyle style) : style_(std::move(style)) {
  get_style_context()->add_class("preset-card");
}

PresetCard::~PresetCard() = default;

// The kept picture stays valid, since the mark shows only in the border.
void PresetCard::setMarked(bool marked) {
  if (marked == marked_) return;
  marked_ = marked;
  queue_draw();
}

Gtk::SizeRequestMode PresetCard::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void PresetCard::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 24;
  natural = 96;
}

void PresetCard::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  // A width of 96 gives 96 / 1.45 = 66.2, so a height of 66.
  minimum = natural = static_cast<int>(std::lround(width / kAspect));
}

void PresetCard::get_preferred_height_vfunc(int& minimum, int& natural) const {
  get_preferred_height_for_width_vfunc(96, minimum, natural);
}

// A theme change may alter what the sample is drawn with, so the picture is dropped and made again
// at the next draw.
void PresetCard::on_style_updated() {
  Gtk::DrawingArea::on_style_updated();
  picture_.clear();
}

bool PresetCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int w = get_allocated_width();
  const int h = get_allocated_height();
  cr->save();
  roundedRectPath(cr, 0, 0, w, h, 8);
  cr->clip();
  auto gradient = Cairo::LinearGradient::create(0, 0, w, h);
  const auto from = rgbHex(0x3A3F4B);
  const auto to = rgbHex(0x23262E);
  gradient->add_color_stop_rgb(0, from.r, from.g, from.b);
  gradient->add_color_stop_rgb(1, to.r, to.g, to.b);
  cr->set_source(gradient);
  cr->paint();
  if (!picture_ || pictureWidth_ != w || pictureHeight_ != h) {
    // The sample on one line, scaled down (never up) to fit and centred.
    const int scale = std::max(1, get_scale_factor());
    // The picture has one pixel per device pixel: a 96 by 66 card at scale 2 gets 192 by 132. The
    // device scale set next lets the drawing below keep using widget units.
    picture_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, w * scale),
                                           std::max(1, h * scale));
    cairo_surface_set_device_scale(picture_->cobj(), scale, scale);
    auto pc = Cairo::Context::create(picture_);
    TextStyleSample sample(*this, style_, std::nullopt);
    // The tighter side decides: a 96 by 66 card leaves 84 by 54 inside the padding, so a 168 by 40
    // sample gets min(1, 0.5, 1.35) = 0.5. The lower bound of 1 keeps an empty sample from
    // dividing by zero.
    const double fit =
        std::min({1.0, std::max(0.0, w - 2 * kCardPad) / std::max(1.0, sample.width()),
                  std::max(0.0, h - 2 * kCardPad) / std::max(1.0, sample.height())});
    pc->translate((w - sample.width() * fit) / 2, (h - sample.height() * fit) / 2);
    pc->scale(fit, fit);
    sample.paint(pc, 0, 0);
    picture_->flush();
    pictureWidth_ = w;
    pictureHeight_ = h;
    ++picturesMade_;
  }
  cr->set_source(picture_, 0, 0);
  cr->paint();
  cr->restore();
  const double border = marked_ ? 2 : 1;
  if (marked_) {
    cr->set_source_rgba(kBrandAccent.r, kBrandAccent.g, kBrandAccent.b, 1);
  } else {
    cr->set_source_rgba(1, 1, 1, 0.08);
  }
  cr->set_line_width(border);
  // A stroke straddles its path, so the path lies half a border inside: at 2 px it starts at 1, 1
  // with radius 7, and the outer edge meets the card's.
  roundedRectPath(cr, border / 2, border / 2, w - border, h - border, 8 - border / 2);
  cr->stroke();
  return true;
}

CaptionPresetTile::CaptionPresetTile(CaptionPreset preset, const std::string& label, bool marked,
                                     std::function<void()> onTap)
    : preset_(preset), onTap_(std::move(onTap)) {
  get_style_context()->add_class("caption-preset-tile");
  set_relief(Gtk::RELIEF_NONE);
  set_name("preset-" + std::string(nameOf(preset)));
  auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  card_ = Gtk::make_managed<PresetCard>(captionPresetStyle(preset));
  column->pack_start(*card_, Gtk::PACK_SHRINK);
  label_ = makeTileLabel(label);
  column->pack_start(*label_, Gtk::PACK_SHRINK);
  add(*column);
  // The card starts unmarked and setMarked returns early for false, so the muted look has to be
  // set here.
  styleLabel(*label_, {.size = 11, .weight = 500, .color = kSecondaryColor});
  setMarked(marked);
  signal_clicked().connect([this] {
    runGuarded([this] {
      if (onTap_) onTap_();
    });
  });
}

void CaptionPresetTile::setMarked(bool marked) {
  if (marked == card_->marked()) return;
  card_->setMarked(marked);
  styleLabel(*label_,
             {.size = 11, .weight = 500, .color = marked ? kBrandAccent : kSecondaryColor});
}

std::string CaptionPresetChooser::presetLabel(CaptionPreset preset) {
  if (auto label = localizedEnumLabel("CaptionPreset", nameOf(preset))) return *label;
  return std::string(defaultLabelOf(preset));
}

CaptionPresetChooser::CaptionPresetChooser(const CaptionStyle& style, OnChosen onChosen)
    : TileGrid(3, 8), onChosen_(std::move(onChosen)) {
  get_style_context()->add_class("caption-preset-chooser");
  for (const auto& [preset, name] : captionPresetNames()) {
    const auto p = preset;
    auto* tile = Gtk::make_managed<CaptionPresetTile>(p, presetLabel(p),
                                                      captionPresetStyle(p) == style, [this, p] {
                                                        if (onChosen_)
                                                          onChosen_(captionPresetStyle(p));
                                                      });
    // Slots are indexed by the enum's value; at() throws for a value past the ten slots.
    tiles_.at(static_cast<std::size_t>(p)) = tile;
    add(*tile);
  }
}

void CaptionPresetChooser::setValue(const CaptionStyle& style) {
  // Each slot is dereferenced, so the constructor must have filled all ten.
  for (auto* tile : tiles_) tile->setMarked(captionPresetStyle(tile->preset()) == style);
}

CaptionPresetTile& CaptionPresetChooser::tile(CaptionPreset preset) {
  return *tiles_.at(static_cast<std::size_t>(preset));
}

}  // namespace tandrel
