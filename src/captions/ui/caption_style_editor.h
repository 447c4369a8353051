#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "captions/caption_style.h"
#include "core/subscription.h"

namespace Gtk {
class Button;
}

namespace tandrel {

class ColorSwatchField;
class Container;
class DropdownBox;
class FontLibrary;
class InspectorSection;
class LabeledSlider;
class StyleToggleButton;
template <class T>
class LabeledDropdown;

// The form over one caption style, in two sections: lettering (font with
// its import button, size, bold, italic, capitals) and colours and effects
// (text, highlight, outline and box colours, outline width, shadow
// distance). Each change is reported as the shown style with one field
// replaced, with the field's key: "font", "size", "bold", "italic",
// "upper", "color", "hl", "outline", "box", "outlineW", "shadow". The
// shadow colour is never changed. A size, outline width or shadow distance
// outside its slider's range shows the slider at the nearest end and is
// stored only when the user moves it. The font list follows the font
// library; the style's own font is offered last when the library lacks it.
// The owner shows each new style through setValue, which updates the rows
// in place.
class CaptionStyleEditor : public Gtk::Box {
 public:
  using OnChanged = std::function<void(const CaptionStyle& style, const std::string& key)>;

  // Reads the font library and (when importing) the messenger from the
  // container.
  CaptionStyleEditor(tandrel::Container& container, CaptionStyle style, OnChanged onChanged);
  ~CaptionStyleEditor() override;
  CaptionStyleEditor(const CaptionStyleEditor&) = delete;
  CaptionStyleEditor& operator=(const CaptionStyleEditor&) = delete;

  void setValue(const CaptionStyle& style);
  const CaptionStyle& value() const { return style_; }
  void setOnChanged(OnChanged onChanged) { onChanged_ = std::move(onChanged); }
  // Call first when the editor starts showing another item's style (see
  // ValueEntry::switchOwner).
  void setOwner(const std::string& owner);

  // The offered fonts, in order.
  const std::vector<std::string>& fontChoices() const { return fonts_; }
  LabeledDropdown<std::string>& fontDropdown() { return *font_; }
  Gtk::Button& importButton() { return *import_; }
  LabeledSlider& sizeSlider() { return *size_; }
  StyleToggleButton& boldButton() { return *bold_; }
  StyleToggleButton& italicButton() { return *italic_; }
  StyleToggleButton& upperButton() { return *upper_; }
  ColorSwatchField& colorField() { return *color_; }
  ColorSwatchField& highlightField() { return *highlight_; }
  ColorSwatchField& outlineField() { return *outline_; }
  ColorSwatchField& boxField() { return *box_; }
  LabeledSlider& outlineWidthSlider() { return *outlineWidth_; }
  LabeledSlider& shadowSlider() { return *shadow_; }

 private:
  void report(const CaptionStyle& next, const char* key);
  void showFonts();
  void importFont();

  tandrel::Container& container_;
  std::shared_ptr<FontLibrary> library_;
  CaptionStyle style_;
  OnChanged onChanged_;
  std::vector<std::string> fonts_;
  LabeledDropdown<std::string>* font_;
  Gtk::Button* import_;
  LabeledSlider* size_;
  StyleToggleButton* bold_;
  StyleToggleButton* italic_;
  StyleToggleButton* upper_;
  ColorSwatchField* color_;
  ColorSwatchField* highlight_;
  ColorSwatchField* outline_;
  ColorSwatchField* box_;
  LabeledSlider* outlineWidth_;
  LabeledSlider* shadow_;
  Subscription fontsChanged_;
};

}  // namespace tandrel
