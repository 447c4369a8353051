/*
 * Holds the names and labels of the caption enums and hands them out. Names are paired with their
 * enumerator in a table, which nameOf gives to enumName and textOf builds on together with the
 * type's name. Labels carry no enumerator and are found by position alone, so the label arrays
 * depend on the numeric values of the enums. The translation mode has a name table but no labels.
 */
#include "captions/caption_enums.h"

#include <array>
#include <cstddef>

#include "core/enum_text.h"
#include "core/json_read.h"

namespace tandrel {

namespace {

using H = CaptionHighlight;
using A = TextAnimation;
using P = CaptionPreset;

constexpr std::pair<H, std::string_view> kHighlightNames[] = {{H::karaoke, "karaoke"},
                                                              {H::activeWord, "activeWord"},
                                                              {H::popWord, "popWord"},
                                                              {H::none, "none"}};
// Entry i belongs to the enumerator of value i, so reordering the enum means reordering this
// array. A missing entry would still compile and leave an empty label at the end, while a surplus
// one is a compile error.
constexpr std::array<std::string_view, 4> kHighlightLabels = {
    "Karaoke (isi bertahap)", "Kata aktif saja", "Kata aktif + pop", "Tanpa highlight"};
constexpr std::pair<A, std::string_view> kAnimationNames[] = {{A::none, "none"},
                                                              {A::fade, "fade"},
                                                              {A::pop, "pop"},
                                                              {A::slideUp, "slideUp"},
                                                              {A::typewriter, "typewriter"},
                                                              {A::wordPop, "wordPop"}};
// Follows the enum's values as well: value 3 reads "Naik".
constexpr std::array<std::string_view, 6> kAnimationLabels = {
    "Tidak ada", "Fade", "Pop", "Naik", "Ketik per kata", "Pop per kata"};
constexpr std::pair<CaptionTranslationMode, std::string_view> kModeNames[] = {
    {CaptionTranslationMode::replace, "replace"}, {CaptionTranslationMode::bilingual, "bilingual"}};
// Each pair carries its own enumerator, so the order of this table does not decide which name
// belongs to which preset.
constexpr std::pair<P, std::string_view> kPresetNames[] = {
    {P::clean, "clean"},   {P::kervosh, "kervosh"},     {P::greenPop, "greenPop"},
    {P::boxed, "boxed"},   {P::neon, "neon"},           {P::impact, "impact"},
    {P::pastel, "pastel"}, {P::yellowBox, "yellowBox"}, {P::minimal, "minimal"},
    {P::purple, "purple"}};
// Positions run along the rows: value 5 is "Impact", the first of the second row.
constexpr std::array<std::string_view, 10> kPresetLabels = {
    "Clean",  "Bold kuning", "Hijau pop",    "Kotak hitam",   "Neon",
    "Impact", "Pastel",      "Kotak kuning", "Minimal kecil", "Ungu tebal"};

}  // namespace

EnumNames<H> captionHighlightNames() { return kHighlightNames; }
EnumNames<A> textAnimationNames() { return kAnimationNames; }
EnumNames<CaptionTranslationMode> captionTranslationModeNames() { return kModeNames; }
EnumNames<P> captionPresetNames() { return kPresetNames; }

std::string_view nameOf(H value) { return enumName(captionHighlightNames(), value); }
std::string_view nameOf(A value) { return enumName(textAnimationNames(), value); }
std::string_view nameOf(CaptionTranslationMode value) {
  return enumName(captionTranslationModeNames(), value);
}
std::string_view nameOf(P value) { return enumName(captionPresetNames(), value); }

std::string textOf(H value) { return enumText("CaptionHighlight", nameOf(value)); }
std::string textOf(A value) { return enumText("TextAnimation", nameOf(value)); }
std::string textOf(CaptionTranslationMode value) {
  return enumText("CaptionTranslationMode", nameOf(value));
}
std::string textOf(P value) { return enumText("CaptionPreset", nameOf(value)); }

// The cast turns the enumerator into an index that operator[] does not check, so a value added to
// the enum needs a label before it is passed here.
std::string_view defaultLabelOf(H value) { return kHighlightLabels[std::size_t(value)]; }
std::string_view defaultLabelOf(A value) { return kAnimationLabels[std::size_t(value)]; }
std::string_view defaultLabelOf(P value) { return kPresetLabels[std::size_t(value)]; }

}  // namespace tandrel
