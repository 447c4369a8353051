/*
 * Builds the node chains of the built-in looks from fixed numbers and keeps the user's saved looks
 * as a JSON text. Saved looks are read leniently, so one damaged entry does not take the others
 * with it. The list edits take a list by value and return the new one; storing it is up to the
 * caller, with savedLooksSetting giving the value to store.
 */
#include "color/grade_looks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "core/json_read.h"
#include "l10n/current_texts.h"

namespace tandrel {

namespace {

// Enabled flag, opacity and mask keep the defaults of GradeNode: on, 1 and none.
GradeNode nodeOf(std::string id, GradeOperation op) {
  GradeNode node;
  node.id = std::move(id);
  node.op = std::move(op);
  return node;
}

// The wheels and the pivot are not parameters and keep the defaults of PrimaryGrade.
PrimaryGrade primary(double contrast, double saturation, double temperature = 0, double tint = 0,
                     double exposure = 0) {
  PrimaryGrade grade;
  grade.contrast = contrast;
  grade.saturation = saturation;
  grade.temperature = temperature;
  grade.tint = tint;
  grade.exposure = exposure;
  return grade;
}

// The values are filled in by position, so they must follow the field order of FilmLook. Both tint
// saturations default to 0, which leaves the two hues without effect unless a look sets an amount.
FilmLook film(FilmStock stock, double strength = 1, double fade = 0, double shadowHue = 200,
              double shadowSat = 0, double highlightHue = 35, double highlightSat = 0) {
  return FilmLook{stock, strength, fade, shadowHue, shadowSat, highlightHue, highlightSat};
}

// Clean skin's second node: a lift of the skin tones only.
GradeNode skinNode() {
  // Exposure 0.1 multiplies by 2^0.1, about 7 percent brighter, with saturation slightly reduced.
  GradeNode node = nodeOf("n2", primary(1, 0.92, 0, 0, 0.1));
  node.label = "Skin";
  // Sets the qualifier's values here, so the look does not depend on their defaults.
  ColorQualifier qualifier;
  qualifier.hue = 22;
  qualifier.hueWidth = 40;
  qualifier.satLow = 0.12;
  qualifier.satHigh = 1;
  qualifier.lumLow = 0.05;
  qualifier.lumHigh = 0.95;
  qualifier.softness = 0.1;
  qualifier.blur = 0;
  qualifier.inverted = false;
  node.mask = NodeMask{std::nullopt, qualifier, {}};
  return node;
}

}  // namespace

GradeGraph builtInLookGraph(BuiltInLook look) {
  switch (look) {
    case BuiltInLook::warm:
      // Temperature 0.25 scales red by 1.03 and blue by 0.97.
      return {{nodeOf("n1", primary(1.05, 1.08, 0.25))}};
    case BuiltInLook::cool:
      // The small tint takes a little green away: the factors are about 0.973 for red, 0.996 for
      // green and 1.033 for blue.
      return {{nodeOf("n1", primary(1.05, 1, -0.25, 0.05))}};
    case BuiltInLook::punchy: {
      CurvesGrade curves;
      // Two points make an S: 0.25 drops to 0.2 and 0.75 rises to 0.8, while the curve's ends stay
      // anchored at 0 and 1.
      curves.curves = ToneCurves{{{CurveChannel::master, CurvePoints{{0.25, 0.2}, {0.75, 0.8}}}}};
      return {{nodeOf("n1", primary(1.18, 1.2)), nodeOf("n2", curves)}};
    }
    case BuiltInLook::tealOrange:
      return {{nodeOf("n1", primary(1.08, 1.05)), nodeOf("n2", film(FilmStock::tealOrange))}};
    case BuiltInLook::kodak:
      // Grain comes last, so that neither the film response nor the halation alters it. The
      // halation values are threshold, radius, strength and hue.
      return {{nodeOf("n1", film(FilmStock::print2383)),
               nodeOf("n2", HalationEffect{0.75, 0.012, 0.35, 12}),
               nodeOf("n3", GrainEffect{0.18, 1})}};
    case BuiltInLook::moody:
      // Exposure -0.3 scales by about 0.81 before the print look is mixed in at 60 percent; fade
      // 0.15 then lifts black by 0.027.
      return {{nodeOf("n1", primary(1.1, 0.82, 0, 0, -0.3)),
               nodeOf("n2", film(FilmStock::print2383, 0.6, 0.15, 195, 0.45, 38, 0.25))}};
    case BuiltInLook::cleanSkin:
      return {{nodeOf("n1", primary(1.04, 1, 0.08)), skinNode(),
               nodeOf("n3", DenoiseEffect{0.2, false})}};
    case BuiltInLook::bwFilm:
      return {{nodeOf("n1", film(FilmStock::mono)), nodeOf("n2", GrainEffect{0.3, 1.5})}};
  }
  // A value outside the enum gives an empty graph, which changes nothing.
  return {};
}

std::string builtInLookLabel(BuiltInLook look) {
  const auto& texts = currentTexts();
  switch (look) {
    case BuiltInLook::warm:
      return texts.builtInLookWarm();
    case BuiltInLook::cool:
      return texts.builtInLookCool();
    case BuiltInLook::punchy:
      return texts.builtInLookPunchy();
    case BuiltInLook::tealOrange:
      // Fixed text, not taken from the translations.
      return "Teal & Orange";
    case BuiltInLook::kodak:
      return texts.builtInLookKodak();
    case BuiltInLook::moody:
      return "Moody";
    case BuiltInLook::cleanSkin:
      return texts.builtInLookCleanSkin();
    case BuiltInLook::bwFilm:
      return texts.builtInLookBwFilm();
  }
  return {};
}

std::vector<SavedLook> readSavedLooks(const std::optional<std::string>& text) {
  if (!text || text->empty()) return {};
  // The false turns off parse exceptions; broken text comes back as a discarded value, tested
  // next.
  const Json json = Json::parse(*text, nullptr, false);
  if (json.is_discarded() || !json.is_array()) return {};
  std::vector<SavedLook> looks;
  for (const Json& element : json) {
    if (!element.is_object()) continue;
    const auto name = element.find("name");
    if (name == element.end() || !name->is_string() ||
        name->get_ref<const std::string&>().empty()) {
      continue;
    }
    // The try sits inside the loop so that a failing graph costs one look and reading goes on.
    try {
      const auto graph = element.find("graph");
      // A look without a "graph" key is kept with an empty graph.
      looks.push_back({name->get<std::string>(),
                       graph == element.end() ? GradeGraph{} : gradeGraphFromJson(*graph)});
    } catch (const JsonReadError&) {
      // A graph that does not read skips only its look.
    } catch (const nlohmann::json::exception&) {
    }
  }
  return looks;
}

std::string savedLooksToJson(const std::vector<SavedLook>& looks) {
  Json array = Json::array();
  for (const SavedLook& look : looks) {
    Json object = Json::object();
    object["name"] = look.name;
    object["graph"] = gradeGraphToJson(look.graph);
    array.push_back(std::move(object));
  }
  // The JSON library throws here if a name is not valid UTF-8.
  return array.dump();
}

std::optional<std::string> savedLooksSetting(const std::vector<SavedLook>& looks) {
  // An empty list is stored as no setting at all, which readSavedLooks reads back as an empty
  // list.
  if (looks.empty()) return std::nullopt;
  return savedLooksToJson(looks);
}

std::vector<SavedLook> withSavedLook(std::vector<SavedLook> looks, const std::string& name,
                                     const GradeGraph& graph) {
  // Removing first means that saving under a known name replaces the look and moves it to the end
  // of the list.
  looks = withoutSavedLook(std::move(looks), name);
  looks.push_back({name, graph});
  return looks;
}

std::vector<SavedLook> withoutSavedLook(std::vector<SavedLook> looks, const std::string& name) {
  std::erase_if(looks, [&](const SavedLook& look) { return look.name == name; });
  return looks;
}

}  // namespace tandrel
