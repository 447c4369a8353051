/*
 * Shows playback controls in a row that adapts to its width, and shrinks both drawing and click
 * areas when the row no longer fits. Each allocation runs applyWidth() to choose the compact and
 * narrow forms, then measures the row and sets scale_ and rowTop_. on_draw() and
 * placeButtonInput() share these two values, so buttons react where they are seen. The setters
 * store into fields_ and refresh the widgets through showFields() or showTimes(), while
 * builtCompact_ records the form the caller's controls were built for.
 */
#include "controls/ui/transport_bar.h"

#include <gtkmm.h>

#include <cmath>

#include "controls/transport_bar_layout.h"
#include "controls/ui/material_icon.h"
#include "controls/ui/text_style.h"
#include "core/main_loop.h"
#include "l10n/app_localizations.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// A scaled row is drawn elsewhere than its widgets' allocations say, so any
// change inside it repaints the whole bar.
void repaintWholeWhenScaled(GdkWindow* window, cairo_region_t* region) {
  // GTK keeps the widget that owns a window in the window's user data; without one there is
  // nothing to scale.
  gpointer data = nullptr;
  gdk_window_get_user_data(window, &data);
  auto* bar = data ? dynamic_cast<TransportBar*>(Glib::wrap(GTK_WIDGET(data))) : nullptr;
  if (!bar || bar->rowScale() >= 1) return;
  const cairo_rectangle_int_t whole{0, 0, gdk_window_get_width(window),
                                    gdk_window_get_height(window)};
  cairo_region_union_rectangle(region, &whole);
}

// Moves the input windows of the buttons inside the widget to where the
// row draws them: scaled by `scale` from the row's origin, `top` lower.
void placeButtonInput(Gtk::Widget& widget, double scale, double top) {
  // A button is a container too, so its content is visited before the button itself.
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (auto* child : container->get_children()) placeButtonInput(*child, scale, top);
  }
  auto* button = dynamic_cast<Gtk::Button*>(&widget);
  // The input window exists only while the button is realized; before that there is nothing to
  // move.
  GdkWindow* input = button ? gtk_button_get_event_window(button->gobj()) : nullptr;
  if (!input) return;
  const auto a = button->get_allocation();
  // At scale 0.5 and top 4, a button at (100, 6) sized 36 × 36 gets its input at (50, 7), sized 18
  // × 18. The size never drops below 1, the smallest a window can have.
  gdk_window_move_resize(input, static_cast<int>(std::lround(a.get_x() * scale)),
                         static_cast<int>(std::lround(top + a.get_y() * scale)),
                         std::max(1, static_cast<int>(std::lround(a.get_width() * scale))),
                         std::max(1, static_cast<int>(std::lround(a.get_height() * scale))));
}

}  // namespace

std::pair<Gtk::Button*, MaterialIcon*> makeTransportButton(const char* icon,
                                                           const std::string& tooltip,
                                                           bool filled) {
  auto* button = Gtk::manage(new Gtk::Button());
  auto style = button->get_style_context();
  style->add_class("transport-button");
  style->add_class(filled ? "filled" : "flat");
  auto* iconView = Gtk::manage(new MaterialIcon(icon, 22));
  button->add(*iconView);
  nameIconButton(*button, tooltip);
  // Centred, the button keeps its own height instead of stretching with the row.
  button->set_valign(Gtk::ALIGN_CENTER);
  return {button, iconView};
}

TransportBar::TransportBar(TransportBarFields fields) : fields_(std::move(fields)) {
  set_name("transport-bar");
  // The controls keep their order in right-to-left languages.
  set_direction(Gtk::TEXT_DIR_LTR);
  row_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  row_->get_style_context()->add_class("transport-bar");
  row_->set_direction(Gtk::TEXT_DIR_LTR);
  time_ = Gtk::manage(new Gtk::Label());
  styleLabel(*time_, {.size = 12, .tabularDigits = true});
  // An ellipsized label has a small minimum width, so a long time text does not force the row
  // wide.
  time_->set_ellipsize(Pango::ELLIPSIZE_END);
  time_->set_single_line_mode(true);
  time_->set_xalign(0);
  // "position / duration" in that order in right-to-left languages too: the
  // digits alone give the text no direction of its own.
  time_->set_direction(Gtk::TEXT_DIR_LTR);
  row_->pack_start(*time_, Gtk::PACK_EXPAND_WIDGET);
  const auto& texts = currentTexts();
  std::tie(skip_, std::ignore) = makeTransportButton("skip_previous", texts.previewGoToStart());
  skip_->signal_clicked().connect([this] {
    // The callback is looked up at the click, so setFields() can replace it without connecting
    // again.
    if (fields_.onSkipToStart) runGuarded(fields_.onSkipToStart);
  });
  row_->pack_start(*skip_, Gtk::PACK_SHRINK);
  std::tie(play_, playIcon_) = makeTransportButton("play_arrow", texts.playWithSpace(), true);
  play_->signal_clicked().connect([this] {
    if (fields_.onPlayPause) runGuarded(fields_.onPlayPause);
  });
  row_->pack_start(*play_, Gtk::PACK_SHRINK);
  end_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
  std::tie(fullScreenButton_, fullScreenIcon_) =
      makeTransportButton("fullscreen", texts.fullScreen());
  fullScreenButton_->signal_clicked().connect([this] {
    if (fields_.onFullScreen) runGuarded(fields_.onFullScreen);
  });
  // Packed from the end first, the full-screen button stays outermost; the caller's controls,
  // packed later, land to its left.
  end_->pack_end(*fullScreenButton_, Gtk::PACK_SHRINK);
  row_->pack_start(*end_, Gtk::PACK_EXPAND_WIDGET);
  add(*row_);
  // compact_ is still false here, so the caller's controls are first built in the full form; an
  // allocation that turns out compact builds them again.
  showFields();
}

TransportBar::~TransportBar() = default;

void TransportBar::setFields(TransportBarFields fields) {
  fields_ = std::move(fields);
  // Without this, showFields() would keep the controls built by the previous middleContent.
  builtCompact_.reset();
  showFields();
  queue_draw();
}

void TransportBar::setTimes(std::string currentTimeText, std::string totalTimeText) {
  if (currentTimeText == fields_.currentTimeText && totalTimeText == fields_.totalTimeText) return;
  fields_.currentTimeText = std::move(currentTimeText);
  fields_.totalTimeText = std::move(totalTimeText);
  showTimes();
}

void TransportBar::setPlayState(bool playing, bool fullScreen) {
  if (playing == fields_.playing && fullScreen == fields_.fullScreen) return;
  fields_.playing = playing;
  fields_.fullScreen = fullScreen;
  // builtCompact_ still matches compact_, so this refreshes icons and names without rebuilding the
  // caller's controls.
  showFields();
  queue_draw();
}

void TransportBar::showTimes() {
  const std::string text =
      narrow_ ? fields_.currentTimeText : fields_.currentTimeText + " / " + fields_.totalTimeText;
  // Unchanged, it is left alone: a label's text set again lays the bar out again.
  if (time_->get_text().raw() != text) time_->set_text(text);
}

void TransportBar::showFields() {
  const auto& texts = currentTexts();
  showTimes();
  playIcon_->setName(fields_.playing ? "pause" : "play_arrow");
  nameIconButton(*play_, fields_.playing ? texts.pauseWithSpace() : texts.playWithSpace());
  fullScreenIcon_->setName(fields_.fullScreen ? "fullscreen_exit" : "fullscreen");
  nameIconButton(*fullScreenButton_,
                 fields_.fullScreen ? texts.exitFullScreen() : texts.fullScreen());
  if (builtCompact_ == compact_) return;
  // Recorded before the callback runs, so a middleContent that gives null is not asked again until
  // the form changes or new fields arrive.
  builtCompact_ = compact_;
  // Deleting a child takes it out of its container.
  delete middle_;
  // Cleared at once, so middleContent() does not return the deleted widget if nothing replaces it.
  middle_ = nullptr;
  if (fields_.middleContent) {
    middle_ = fields_.middleContent(compact_);
    if (middle_) {
      end_->pack_end(*middle_, Gtk::PACK_SHRINK);
      middle_->show_all();
    }
  }
}

Gtk::SizeRequestMode TransportBar::get_request_mode_vfunc() const {
  return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void TransportBar::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int rowMinimum = 0;
  row_->get_preferred_width(rowMinimum, natural);
  // Below the row's own minimum the row is scaled down.
  minimum = 1;
}

void TransportBar::get_preferred_height_vfunc(int& minimum, int& natural) const {
  row_->get_preferred_height(minimum, natural);
}

void TransportBar::get_preferred_height_for_width_vfunc(int width, int& minimum,
                                                        int& natural) const {
  const auto layout = transportBarLayout(width);
  int rowMinimum = 0;
  int rowNatural = 0;
  row_->get_preferred_width(rowMinimum, rowNatural);
  row_->get_preferred_height_for_width(std::max(static_cast<int>(layout.rowWidth), rowMinimum),
                                       minimum, natural);
  // Rounded up so the scaled row is not cut: a height of 41 at scale 0.5 asks for 21.
  minimum = static_cast<int>(std::ceil(minimum * layout.scale));
  natural = static_cast<int>(std::ceil(natural * layout.scale));
}

void TransportBar::applyWidth(int width) {
  const auto layout = transportBarLayout(width);
  const bool changed = layout.compact != compact_ || layout.narrow != narrow_;
  compact_ = layout.compact;
  narrow_ = layout.narrow;
  // Widths that stay within the same form rebuild nothing, so a resize by a few pixels is cheap.
  if (changed || !builtCompact_) showFields();
}

void TransportBar::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  if (get_realized()) {
    get_window()->move_resize(allocation.get_x(), allocation.get_y(), allocation.get_width(),
                              allocation.get_height());
  }
  // Runs before the row is measured, because a change of form alters the row's minimum width.
  runGuarded([&] { applyWidth(allocation.get_width()); });
  const auto layout = transportBarLayout(allocation.get_width());
  int rowMinimum = 0;
  int rowNatural = 0;
  row_->get_preferred_width(rowMinimum, rowNatural);
  // The row is laid out at least at its own minimum; narrower bars scale it.
  const int rowWidth = std::max(static_cast<int>(layout.rowWidth), rowMinimum);
  // A bar 240 wide with a row of 300 gives 0.8. If the row is 40 high and the bar too, it is drawn
  // 32 high and rowTop_ becomes 4.
  scale_ = std::min(1.0, allocation.get_width() / static_cast<double>(rowWidth));
  int heightMinimum = 0;
  int heightNatural = 0;
  row_->get_preferred_height_for_width(rowWidth, heightMinimum, heightNatural);
  const int rowHeight =
      scale_ < 1 ? heightNatural : std::max(heightMinimum, allocation.get_height());
  rowTop_ = scale_ < 1 ? (allocation.get_height() - rowHeight * scale_) / 2 : 0;
  // Children of a widget with its own window are placed in that window.
  Gtk::Allocation rowAllocation(0, 0, rowWidth, rowHeight);
  row_->size_allocate(rowAllocation);
  set_clip(allocation);
  // A button keeps its input window where it was last allocated; place them
  // all, also when only the scale changed.
  if (get_realized()) placeButtonInput(*row_, scale_, rowTop_);
}

void TransportBar::on_map() {
  Gtk::EventBox::on_map();
  // Buttons realized after the last allocation create their input windows at unscaled positions.
  // The base call has mapped the children by now, so these windows exist and can be moved.
  placeButtonInput(*row_, scale_, rowTop_);
}

bool TransportBar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // At full size the default drawing fits; below it, that would paint the row unscaled.
  if (scale_ >= 1) return Gtk::EventBox::on_draw(cr);
  cr->save();
  // The shift comes before the scaling because rowTop_ is in the bar's own pixels; the other way
  // round, 4 at scale 0.8 would move the row by only 3.2.
  cr->translate(0, rowTop_);
  cr->scale(scale_, scale_);
  propagate_draw(*row_, cr);
  cr->restore();
  return false;
}

void TransportBar::on_realize() {
  Gtk::EventBox::on_realize();
  // The window exists only once the base class has realized the widget.
  gdk_window_set_invalidate_handler(get_window()->gobj(), &repaintWholeWhenScaled);
}

}  // namespace tandrel
