/*
 * Builds a form over one caption style and turns a control's change into a full copy of that style
 * with one field replaced. Changes only go out through report; the shown style stays as it was
 * until the owner passes the new one back through setValue, which brings the controls in line. If
 * the owner skips that step, the next edit starts from the old style and loses the previous
 * change. The font list is worked out again when the font library reports a change or the style's
 * font changes.
 */
#include "captions/ui/caption_style_editor.h"

#include <gtkmm/button.h>

#include <algorithm>
#include <cmath>

#include "captions/caption_font_choices.h"
#include "captions/font_library.h"
#include "captions/font_providers.h"
#include "captions/ui/font_import.h"
#include "captions/ui/style_toggle_button.h"
#include "color/ui/color_swatch_view.h"
#include "controls/ui/inspector_section.h"
#include "controls/ui/labeled_dropdown.h"
#include "controls/ui/labeled_field_row.h"
#include "controls/ui/labeled_slider.h"
#include "controls/ui/material_icon.h"
#include "core/app_providers.h"
#include "core/container.h"
#include "core/main_loop.h"
#include "l10n/current_texts.h"

namespace tandrel {
namespace {

// The text of a slider's value; halves round away from zero, so 36.5 reads 37.
std::string wholeNumber(double value) { return std::to_string(std::lround(value)); }

// Wrapped as an optional because a colour field can also hold none.
std::optional<ArgbColor> argbOf(int64_t color) { return static_cast<ArgbColor>(color); }

// A picked colour, or the fallback when the field reports none.
int64_t colorOr(std::optional<ArgbColor> picked, int64_t fallback) {
  return picked ? static_cast<int64_t>(*picked) : fallback;
}

void showColor(ColorSwatchField& field, std::optional<ArgbColor> color) {
  // Only a new colour costs a relabel and a repaint.
  if (field.picker().value() != color) field.picker().setValue(color);
}

}  // namespace

CaptionStyleEditor::CaptionStyleEditor(tandrel::Container& container, CaptionStyle style,
                                       OnChanged onChanged)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0),
      container_(container),
      library_(container.read(fontLibraryProvider)),
      style_(std::move(style)),
      onChanged_(std::move(onChanged)) {
  get_style_context()->add_class("caption-style-editor");
  const auto& texts = currentTexts();
  // A control's report: the shown style with the control's field set.
  auto edit = [this](const char* key, auto set) {
    // The handler captures this, the key and the setter by value, so it can outlive the
    // constructor's locals. It reads style_ when the control reports, not when it is built, and so
    // starts from the style shown at that time. The generic value lets one helper serve numbers,
    // switches and picked colours.
    return [this, key, set](auto value) {
      CaptionStyle next = style_;
      set(next, value);
      report(next, key);
    };
  };
  auto slider = [&](const std::string& label, double value, double min, double max,
                    std::function<void(double)> onChanged) {
    return Gtk::make_managed<LabeledSlider>(label,
                                            NumberFieldConfig{.value = value,
                                                              .min = min,
                                                              .max = max,
                                                              .onChanged = std::move(onChanged),
                                                              .format = wholeNumber,
                                                              .divisions = std::nullopt});
  };
  auto colorField = [&](const std::string& label, std::optional<ArgbColor> value, bool allowNone,
                        std::function<void(std::optional<ArgbColor>)> onChanged) {
    return Gtk::make_managed<ColorSwatchField>(label, value, std::move(onChanged), allowNone);
  };

  auto* lettering = Gtk::make_managed<InspectorSection>(container, texts.textFontStyle());
  // Starts with no options; showFonts fills them at the end of the constructor.
  font_ = Gtk::make_managed<LabeledDropdown<std::string>>(
      "", style_.font, LabeledDropdown<std::string>::Options{}, [this](const std::string& family) {
        if (family == style_.font) return;
        CaptionStyle next = style_;
        next.font = family;
        report(next, "font");
      });
  font_->set_hexpand(true);
  import_ = Gtk::make_managed<Gtk::Button>();
  import_->set_relief(Gtk::RELIEF_NONE);
  import_->get_style_context()->add_class("compact-icon-button");
  import_->add(*Gtk::make_managed<MaterialIcon>("font_download", 18));
  nameIconButton(*import_, texts.importFont());
  import_->set_valign(Gtk::ALIGN_CENTER);
  import_->signal_clicked().connect([this] { runGuarded([this] { importFont(); }); });
  lettering->addChild(*Gtk::make_managed<LabeledFieldRow>(texts.font(), font_, import_));
  size_ = slider(texts.textSize(), style_.size, 24, 180,
                 edit("size", [](CaptionStyle& s, double v) { s.size = v; }));
  lettering->addChild(*size_);
  auto* toggles = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
  bold_ = Gtk::make_managed<StyleToggleButton>(
      "format_bold", texts.textBold(), style_.bold,
      edit("bold", [](CaptionStyle& s, bool on) { s.bold = on; }));
  italic_ = Gtk::make_managed<StyleToggleButton>(
      "format_italic", texts.textItalic(), style_.italic,
      edit("italic", [](CaptionStyle& s, bool on) { s.italic = on; }));
  upper_ = Gtk::make_managed<StyleToggleButton>(
      "text_fields", texts.textCaps(), style_.upperCase,
      edit("upper", [](CaptionStyle& s, bool on) { s.upperCase = on; }));
  for (auto* button : {bold_, italic_, upper_}) toggles->pack_start(*button, Gtk::PACK_SHRINK);
  lettering->addChild(*Gtk::make_managed<LabeledFieldRow>(texts.style(), toggles));
  pack_start(*lettering, Gtk::PACK_SHRINK);

  // The three colours a field cannot clear fall back to the defaults; the
  // box alone may be none.
  using Picked = std::optional<ArgbColor>;
  auto* effects = Gtk::make_managed<InspectorSection>(container, texts.textColorOutline());
  color_ = colorField(
      texts.color(), argbOf(style_.color), false,
      edit("color", [](CaptionStyle& s, Picked c) { s.color = colorOr(c, 0xFFFFFFFF); }));
  highlight_ = colorField(
      texts.highlight(), argbOf(style_.highlightColor), false,
      edit("hl", [](CaptionStyle& s, Picked c) { s.highlightColor = colorOr(c, 0xFFFFD60A); }));
  outline_ = colorField(
      texts.textOutline(), argbOf(style_.outlineColor), false,
      edit("outline", [](CaptionStyle& s, Picked c) { s.outlineColor = colorOr(c, 0xFF000000); }));
  box_ = colorField(texts.textBox(), style_.boxColor ? argbOf(*style_.boxColor) : std::nullopt,
                    true, edit("box", [](CaptionStyle& s, Picked c) {
                      // No picked colour is stored as no box, not as a fallback colour.
                      s.boxColor = c ? std::optional<int64_t>(*c) : std::nullopt;
                    }));
  outlineWidth_ = slider(texts.textOutlineWidth(), style_.outlineWidth, 0, 20,
                         edit("outlineW", [](CaptionStyle& s, double v) { s.outlineWidth = v; }));
  shadow_ = slider(texts.textShadow(), style_.shadowDistance, 0, 12,
                   edit("shadow", [](CaptionStyle& s, double v) { s.shadowDistance = v; }));
  for (Gtk::Widget* row : std::initializer_list<Gtk::Widget*>{color_, highlight_, outline_, box_,
                                                              outlineWidth_, shadow_}) {
    effects->addChild(*row);
  }
  pack_start(*effects, Gtk::PACK_SHRINK);

  // fonts_ is still empty here and the new list holds at least the style's own font, so this first
  // call does fill the dropdown.
  showFonts();
  // A font imported anywhere shows up in the list at once.
  fontsChanged_ = library_->onChanged([this] { showFonts(); });
}

CaptionStyleEditor::~CaptionStyleEditor() = default;

// Keeps the style's own font among the options even when the choices lack it. With choices A and B
// and a style in C the list is A, B, C; once the style moves to A, C is gone again.
void CaptionStyleEditor::showFonts() {
  auto fonts = captionFontChoices(*library_);
  if (std::find(fonts.begin(), fonts.end(), style_.font) == fonts.end()) {
    fonts.push_back(style_.font);
  }
  if (fonts == fonts_) return;
  fonts_ = std::move(fonts);
  LabeledDropdown<std::string>::Options options;
  options.reserve(fonts_.size());
  for (const auto& family : fonts_) options.emplace_back(family, family);
  font_->setOptions(std::move(options));
}

// Passes the owner to the three sliders only; the toggles, colour fields and font list take none.
void CaptionStyleEditor::setOwner(const std::string& owner) {
  for (auto* slider : {size_, outlineWidth_, shadow_}) slider->setOwner(owner);
}

void CaptionStyleEditor::setValue(const CaptionStyle& style) {
  // Kept to tell which fields differ. style_ is replaced before the controls are updated, so
  // showFonts, and a handler that fires meanwhile, already see the new style.
  const CaptionStyle before = style_;
  style_ = style;
  if (style.font != before.font) {
    // The options come first, so the new font is in the list when it is selected.
    showFonts();
    font_->setValue(style.font);
  }
  // A slider is set only when its own number changed: a stored size of 200 shows at the slider's
  // end, 180, and is not set again when just a colour changes.
  if (style.size != before.size) size_->setValue(style.size);
  bold_->setValue(style.bold);
  italic_->setValue(style.italic);
  upper_->setValue(style.upperCase);
  showColor(*color_, argbOf(style.color));
  showColor(*highlight_, argbOf(style.highlightColor));
  showColor(*outline_, argbOf(style.outlineColor));
  showColor(*box_, style.boxColor ? argbOf(*style.boxColor) : std::nullopt);
  if (style.outlineWidth != before.outlineWidth) outlineWidth_->setValue(style.outlineWidth);
  if (style.shadowDistance != before.shadowDistance) shadow_->setValue(style.shadowDistance);
}

// With no callback set, the edit is dropped and the form keeps its style.
void CaptionStyleEditor::report(const CaptionStyle& next, const char* key) {
  if (onChanged_) onChanged_(next, key);
}

void CaptionStyleEditor::importFont() {
  Messenger* messenger = container_.read(messengerProvider);
  // The style is handed over as a function, not a copy, so the import gets the one shown at the
  // moment it asks, with edits made meanwhile. Its result goes out through report like the other
  // edits.
  pickAndImportFont(
      *this, *messenger, *library_, [this] { return style_; },
      [this](const CaptionStyle& style, const std::string& key) { report(style, key.c_str()); });
}

}  // namespace tandrel
