/*
 * Builds the tile tabs for text, effects, transitions and filters. Each build function makes one
 * drop item per tile and shares it between the tile's insert action, the drag and, where there is
 * one, the preview toggle. addTile then connects the drag, places the tile in its grid and records
 * it with its selection test. refresh() reruns these recorded tests later, so marks are read back
 * from the panel and controller instead of being set by the tap itself.
 */
#include "editor/ui/library/library_tile_list.h"

#include <cairomm/context.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "captions/caption_style.h"
#include "captions/ui/text_style_tile.h"
#include "color/clip_pre_grade.h"
#include "controls/brand_colors.h"
#include "controls/ui/inspector_hint.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/panel_tiles.h"
#include "controls/ui/tile_grid.h"
#include "editor/library_panel_model.h"
#include "editor/ui/library/library_panel.h"
#include "editor/ui/library/library_tile.h"
#include "editor/ui/library/lut_card.h"
#include "editor/ui/library/transition_tile.h"
#include "editor/ui/library_drag_source.h"
#include "l10n/current_texts.h"
#include "timeline/clip_color_matrix.h"
#include "timeline/segment_settings.h"
#include "timeline/timeline_controller.h"
#include "timeline/track_helpers.h"

namespace tandrel {

namespace {

// The text the plain-text tile inserts, whatever the interface language.
constexpr const char* kNewTextLiteral = "Teks baru";

// A caption style's lettering at 18 px, scaled down to fit the tile.
class LetteringPreview : public Gtk::DrawingArea {
 public:
  LetteringPreview(CaptionStyle style, std::string text)
      : style_(std::move(style)), text_(std::move(text)) {}

 protected:
  // The sample is laid out again from the current allocation on each draw, so a resize leaves
  // nothing stale to throw away.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // The lettering keeps 4 px free on each side, hence the 8. At this size or below, the room
    // left would be zero or negative and so would the scale.
    if (w <= 8 || h <= 8) return true;
    TextStyleSample sample(*this, style_, text_, 18);
    sample.layOut(w - 8);
    // An empty sample has nothing to paint and would make the scale below divide by zero.
    if (sample.width() <= 0 || sample.height() <= 0) return true;
    // The 1.0 keeps small lettering at its own size instead of enlarging it. A sample of 200 by 20
    // in a tile of 108 by 48 gets min(1, 100/200, 40/20) = 0.5 and is drawn 100 by 10.
    const double scale = std::min({1.0, (w - 8) / sample.width(), (h - 8) / sample.height()});
    cr->save();
    // The offset is in tile pixels because it comes before the scaling, so it has to use the
    // scaled size. The 100 by 10 sample in the 108 by 48 tile starts at 4, 19.
    cr->translate((w - sample.width() * scale) / 2, (h - sample.height() * scale) / 2);
    cr->scale(scale, scale);
    sample.paint(cr, 0, 0);
    cr->restore();
    return true;
  }

 private:
  CaptionStyle style_;
  std::string text_;
};

// An effect's icon at 30 px in white at 70 %; "_outlined" names draw the
// plain glyph's outline.
class EffectIconPreview : public Gtk::DrawingArea {
 public:
  explicit EffectIconPreview(std::string icon) : icon_(std::move(icon)) {}

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    std::string name = icon_;
    const std::string suffix = "_outlined";
    // The name must be longer than the suffix, so a name made of the suffix alone is kept rather
    // than cut to nothing. "star_outlined" becomes "star" with the outline flag set.
    const bool outlined = name.size() > suffix.size() &&
                          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (outlined) name.resize(name.size() - suffix.size());
    drawMaterialIcon(cr, *this, name, 30, (w - 30) / 2, (h - 30) / 2, kWhite.withOpacity(0.7),
                     outlined);
    return true;
  }

 private:
  std::string icon_;
};

// The sample scene seen through a filter preset's colour matrix, made once
// per size.
class FilterPreview : public Gtk::DrawingArea {
 public:
  // Settings other than the filter keep their defaults, so the matrix depends on the preset alone
  // and can be computed once for the widget's life.
  explicit FilterPreview(FilterPreset preset) {
    SegmentSettings settings;
    settings.filter = preset;
    matrix_ = buildClipColorMatrix(settings);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
    const int w = get_allocated_width();
    const int h = get_allocated_height();
    if (w <= 0 || h <= 0) return true;
    // The pass over all pixels in render() runs for the first draw and after a change of size;
    // other draws reuse the picture.
    if (!picture_ || picture_->get_width() != w || picture_->get_height() != h) render(w, h);
    cr->save();
    roundedRectPathFor(cr, w, h);
    cr->clip();
    cr->set_source(picture_, 0, 0);
    cr->paint();
    cr->restore();
    return true;
  }

 private:
  static void roundedRectPathFor(const Cairo::RefPtr<Cairo::Context>& cr, int w, int h) {
    const double r = 8;
    // Without a new sub-path cairo would draw a line from a current point, if there is one, to the
    // first arc. The arcs then go clockwise from the top right corner, and cairo joins them with
    // the straight edges.
    cr->begin_new_sub_path();
    cr->arc(w - r, r, r, -M_PI / 2, 0);
    cr->arc(w - r, h - r, r, 0, M_PI / 2);
    cr->arc(r, h - r, r, M_PI / 2, M_PI);
    cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
    cr->close_path();
  }

  // Draws the plain scene and then rewrites its pixels in place through the matrix, so on_draw has
  // just to paint the result.
  void render(int w, int h) {
    picture_ = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
    {
      // The inner block lets go of the drawing context before the raw pixels are touched.
      auto pcr = Cairo::Context::create(picture_);
      drawFilterSampleScene(pcr, *this, w, h);
    }
    // Cairo must finish pending drawing before the pixels are read directly, and mark_dirty() must
    // follow the writing so that it drops what it may have cached of the old ones.
    picture_->flush();
    unsigned char* data = picture_->get_data();
    const int stride = picture_->get_stride();
    const auto& m = matrix_;
    for (int y = 0; y < h; ++y) {
      // Rows lie stride bytes apart, which may be more than w * 4, so the step is made in bytes.
      // An RGB24 pixel is a native 32-bit word with red in bits 16 to 23, green in 8 to 15 and
      // blue in 0 to 7.
      auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      for (int x = 0; x < w; ++x) {
        // The pixel is read whole before it is written, since each output channel mixes the three
        // inputs.
        const uint32_t px = row[x];
        const double r = ((px >> 16) & 0xFF) / 255.0;
        const double g = ((px >> 8) & 0xFF) / 255.0;
        const double b = (px & 0xFF) / 255.0;
        // Each channel has five entries in a row: weights for red, green, blue and alpha, then an
        // offset. Alpha counts as 1, so its weight is added as it is; the offset is on the 0 to
        // 255 scale. With a row of 1, 0, 0, 0, 51, a red of 102 gives 0.4 + 0.2 = 0.6 and is
        // written as 153.
        const auto channel = [&](int i) {
          const std::size_t row = std::size_t{5} * std::size_t(i);
          const double v =
              m[row] * r + m[row + 1] * g + m[row + 2] * b + m[row + 3] + m[row + 4] / 255.0;
          // The clamp keeps the value within its eight bits: one above 255 would spill into the
          // next channel when shifted, and a negative one would wrap when made unsigned.
          return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        };
        row[x] = (channel(0) << 16) | (channel(1) << 8) | channel(2);
      }
    }
    picture_->mark_dirty();
  }

  ClipColorMatrix matrix_{};
  Cairo::RefPtr<Cairo::ImageSurface> picture_;
};

void addHint(LibraryTileList& list, const std::string& text) {
  auto* hint = Gtk::make_managed<InspectorHint>(text);
  hint->set_margin_top(6);
  list.column().pack_start(*hint, Gtk::PACK_SHRINK);
}

// The column holds the grid once it is packed; the caller gets a reference just to fill it.
AutoTileGrid& addGrid(LibraryTileList& list) {
  auto* grid = Gtk::make_managed<AutoTileGrid>();
  list.column().pack_start(*grid, Gtk::PACK_SHRINK);
  return *grid;
}

void addTitle(LibraryTileList& list, const std::string& title) {
  list.column().pack_start(*Gtk::make_managed<GroupTitle>(title), Gtk::PACK_SHRINK);
}

}  // namespace

LibraryTileList::LibraryTileList(LibraryPanel& panel, bool previews)
    : panel_(panel), previews_(previews) {
  // There is no sideways scrolling, so the column has to fit the list's width while its height
  // scrolls.
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  column_->set_border_width(8);
  add(*column_);
  if (previews_) {
    // The list has no window yet while it is being built, so the watch waits until it is placed in
    // one. The signal can come again on later moves, which watchOutsideClicks() sorts out.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { watchOutsideClicks(); });
  }
}

// Defined where the full gesture type is included: the header merely declares it, and releasing
// outside_ needs more than that.
LibraryTileList::~LibraryTileList() = default;

void LibraryTileList::watchOutsideClicks() {
  Gtk::Widget* top = get_toplevel();
  auto* window = dynamic_cast<Gtk::Window*>(top);
  // Outside a window get_toplevel() gives some other widget, which the cast turns to null. The
  // same window again keeps its gesture; a different one gets a new gesture that takes the old
  // one's place in outside_.
  if (window == nullptr || window == watchedWindow_) return;
  watchedWindow_ = window;
  // The window's presses are seen first, wherever they land; only those
  // outside this list while it shows clear the preview.
  outside_ = Gtk::GestureMultiPress::create(*window);
  outside_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  // Button 0 stands for any mouse button; by default the gesture would react to the primary one
  // alone.
  outside_->set_button(0);
  outside_->signal_pressed().connect([this](int, double x, double y) {
    // A list that isn't mapped, such as one in a hidden tab, leaves the preview alone.
    if (!get_mapped() || !panel_.controller().previewOverride()) return;
    int lx = 0;
    int ly = 0;
    // The press arrives in window coordinates and is compared in the list's own. If they can't be
    // translated, the press is ignored.
    if (!watchedWindow_->translate_coordinates(*this, static_cast<int>(x), static_cast<int>(y), lx,
                                               ly)) {
      return;
    }
    // The far edges are exclusive: at a width of 300, x 299 is inside and x 300 is outside.
    const bool inside =
        lx >= 0 && ly >= 0 && lx < get_allocated_width() && ly < get_allocated_height();
    if (!inside) panel_.controller().clearPreviewOverride();
  });
}

void LibraryTileList::addTile(Gtk::Container& grid, LibraryTile& tile, const LibraryDropItem& item,
                              const std::string& chipLabel, const std::string& chipIcon,
                              std::function<bool()> selected) {
  // The drag callbacks run after this call has returned, so they hold their own copies of the
  // item, label and icon.
  LibraryDragSource::attach(
      tile, [item] { return std::optional<LibraryDropItem>(item); },
      [chipLabel, chipIcon] {
        return LibraryDragIcon{chipLabel, chipIcon, {}};
      });
  grid.add(tile);
  // The entry's tile pointer owns nothing and relies on the tile staying in its grid.
  entries_.push_back({&tile, item, std::move(selected)});
  // The test was moved into the entry, so it must be called from there. Running it now marks a
  // tile correctly from the start, without waiting for refresh().
  if (entries_.back().selected) tile.setSelected(entries_.back().selected());
}

void LibraryTileList::refresh() {
  for (const Entry& entry : entries_) {
    if (entry.selected) entry.tile->setSelected(entry.selected());
  }
}

// Compares items by value, so an equal item made elsewhere finds the tile too. The first match
// wins, and null means that no tile has it.
LibraryTile* LibraryTileList::tileOf(const LibraryDropItem& item) const {
  for (const Entry& entry : entries_) {
    if (entry.item == item) return entry.tile;
  }
  return nullptr;
}

// These tiles have no preview: the list is built without the window watch, and addTile gets no
// selection test. The returned list is managed, so the caller must put it in a container.
LibraryTileList* buildTextTab(LibraryPanel& panel) {
  auto* list = Gtk::make_managed<LibraryTileList>(panel, false);
  list->set_name("library-text-tab");
  const auto& texts = currentTexts();
  addTitle(*list, texts.text());
  AutoTileGrid& grid = addGrid(*list);
  {
    // The inserted text is the fixed literal with no style of its own, while the tile and its
    // lettering show the translated words.
    const LibraryDropItem item = TextDropItem{kNewTextLiteral, std::nullopt};
    auto* preview = Gtk::make_managed<LetteringPreview>(CaptionStyle{}, texts.text());
    // The actions are tap, add and hover, in that order; the text tiles fill in just add.
    auto* tile = Gtk::make_managed<LibraryTile>(
        *preview, texts.libraryPlainText(),
        LibraryTile::Actions{{}, [&panel, item] { panel.insert(item); }, {}});
    tile->set_name("library-text-plain");
    list->addTile(grid, *tile, item, texts.libraryPlainText(), "title");
  }
  for (const auto& [preset, name] : captionPresetNames()) {
    const std::string label = captionPresetLabel(preset);
    const CaptionStyle style = captionPresetStyle(preset);
    // The preset's translated label is also the text that gets inserted, together with the
    // preset's style.
    const LibraryDropItem item = TextDropItem{label, style};
    auto* preview = Gtk::make_managed<LetteringPreview>(style, label);
    auto* tile = Gtk::make_managed<LibraryTile>(
        *preview, label, LibraryTile::Actions{{}, [&panel, item] { panel.insert(item); }, {}});
    tile->set_name("library-text-" + std::string(name));
    list->addTile(grid, *tile, item, label, "text_fields");
  }
  addTitle(*list, texts.libraryCaptionsTitle());
  const auto& autoCaptions = panel.autoCaptions();
  // The card keeps a copy of the callback as it is now, so one set on the panel later wouldn't
  // reach it. Without one the card stays visible but insensitive, and its tooltip says why.
  auto* captions = Gtk::make_managed<CaptionsLibraryCard>([autoCaptions] {
    if (autoCaptions) autoCaptions();
  });
  captions->set_sensitive(static_cast<bool>(autoCaptions));
  if (!autoCaptions) captions->set_tooltip_text(texts.featureNotAvailableYet());
  list->column().pack_start(*captions, Gtk::PACK_SHRINK);
  return list;
}

LibraryTileList* buildEffectsTab(LibraryPanel& panel) {
  auto* list = Gtk::make_managed<LibraryTileList>(panel, true);
  list->set_name("library-effect-tab");
  const auto& texts = currentTexts();
  addTitle(*list, texts.videoEffects());
  AutoTileGrid& grid = addGrid(*list);
  for (const auto& [type, name] : enumNames(EffectType{})) {
    const LibraryDropItem item = EffectDropItem{type};
    const std::string label = effectTypeLabel(type);
    const std::string icon = effectTileIcon(type);
    auto* tile = Gtk::make_managed<LibraryTile>(
        *Gtk::make_managed<EffectIconPreview>(icon), label,
        LibraryTile::Actions{[&panel, item] { panel.togglePreview(item); },
                             [&panel, item] { panel.insert(item); },
                             {}});
    tile->set_name("library-effect-" + std::string(name));
    std::string chipIcon = icon;
    // The tile's preview strips the suffix itself, but the drag chip gets a bare glyph name, so it
    // is cut here. A name without the suffix passes unchanged.
    if (const auto at = chipIcon.rfind("_outlined"); at != std::string::npos) chipIcon.resize(at);
    // Tapping toggles the preview in the panel, and this test asks the panel whether its preview
    // is this item, so the mark also goes when the preview is cleared elsewhere and refresh()
    // runs.
    list->addTile(grid, *tile, item, label, chipIcon,
                  [&panel, item] { return panel.matchesPreview(item); });
  }
  addHint(*list, texts.libraryLookPreviewHint());
  addHint(*list, texts.effectDropHint());
  return list;
}

LibraryTileList* buildTransitionsTab(LibraryPanel& panel) {
  auto* list = Gtk::make_managed<LibraryTileList>(panel, true);
  list->set_name("library-transition-tab");
  const auto& texts = currentTexts();
  addTitle(*list, texts.transitions());
  AutoTileGrid& grid = addGrid(*list);
  for (TransitionType type : libraryTransitionTypes()) {
    const LibraryDropItem item = TransitionDropItem{type};
    // The tile makes its own animated picture and label from the type, so no preview widget is
    // passed in.
    auto* tile = Gtk::make_managed<TransitionTile>(
        type, LibraryTile::Actions{[&panel, item] { panel.togglePreview(item); },
                                   [&panel, item] { panel.insert(item); },
                                   {}});
    tile->set_name("library-transition-" + std::string(nameOf(type)));
    list->addTile(grid, *tile, item, transitionTypeLabel(type), "compare_arrows",
                  [&panel, item] { return panel.matchesPreview(item); });
  }
  addHint(*list, texts.libraryLookPreviewHint());
  addHint(*list, texts.transitionDropHint());
  return list;
}

LibraryTileList* buildFiltersTab(LibraryPanel& panel, LutCard** lutCard) {
  auto* list = Gtk::make_managed<LibraryTileList>(panel, true);
  list->set_name("library-filter-tab");
  const auto& texts = currentTexts();
  addTitle(*list, texts.colorFilters());
  AutoTileGrid& grid = addGrid(*list);
  for (const auto& [preset, name] : filterPresetNames()) {
    const LibraryDropItem item = LookDropItem{preset};
    const std::string label = filterPresetLabel(preset);
    auto* tile = Gtk::make_managed<LibraryTile>(
        *Gtk::make_managed<FilterPreview>(preset), label,
        LibraryTile::Actions{[&panel, item] { panel.togglePreview(item); },
                             [&panel, item] { panel.insert(item); },
                             {}});
    tile->set_name("library-filter-" + std::string(name));
    // Unlike effects and transitions, a filter's mark depends on the adjust target as well as the
    // controller. The target is read at each call, so the mark follows a change of target at the
    // next refresh().
    list->addTile(grid, *tile, item, label, "filter_vintage", [&panel, p = preset] {
      return filterTileSelected(panel.controller(), p, panel.adjustTarget());
    });
  }
  addHint(*list, texts.libraryLookPreviewHint());
  addHint(*list, texts.filterAppliesHint());
  addTitle(*list, "LUT");
  auto* card = Gtk::make_managed<LutCard>(panel.container(), panel.controller());
  list->column().pack_start(*card, Gtk::PACK_SHRINK);
  // The column holds the card; the caller gets a plain pointer, or passes null if it doesn't need
  // one.
  if (lutCard != nullptr) *lutCard = card;
  return list;
}

}  // namespace tandrel
