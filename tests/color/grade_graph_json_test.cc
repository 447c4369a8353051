/*
 * Pins the stored JSON form of grade graphs in both directions: text is parsed and read into a
 * graph, and graphs, nodes and single operations are written back and compared as text. Comparing
 * the dumped text also catches changes in key names, key order and number format that a comparison
 * of graphs would miss. Bad input has two outcomes here: a node that cannot be identified or whose
 * kind is unknown is dropped, while a value of a wrong type inside a usable node makes the whole
 * read throw. The tests share just the fixture text and the reading helper, so they can run in any
 * order.
 */
#include <string>

#include <gtest/gtest.h>

#include "color/grade_graph.h"
#include "core/json_read.h"

namespace tandrel {
namespace {

// Lets exceptions through untouched, which the tests that expect a JsonReadError rely on.
GradeGraph readGraph(const std::string& text) { return gradeGraphFromJson(Json::parse(text)); }

// All thirteen kinds with every parameter away from its default, masks with
// a window, a qualifier and keyframes, a label, a bypassed node and an opacity.
constexpr const char* kRichGraph = R"([
  {"id": "n1", "op": {"t": "primary", "lift": [0.1, -0.2, 0.05], "gamma": [0.0, 0.1, 0.0],
     "gain": [-0.1, 0.0, 0.2], "ev": 0.5, "ct": 1.2, "pv": 0.5, "sat": 0.8, "temp": 10.0,
     "tint": -5.0}, "label": "Base", "op%": 0.75},
  {"id": "n2", "op": {"t": "curves", "curves": {"master": [[0.0, 0.0], [0.5, 0.6], [1.0, 1.0]],
     "blue": []}, "hh": [[0.2, 0.55]], "hs": [[0.3, 0.4]], "ls": [[0.9, 0.45]]}, "off": true},
  {"id": "n3", "op": {"t": "hsl", "hsl": {"red": [5.0, 0.1, -0.1], "cyan": [0.0, -0.2, 0.0]}},
   "mask": {"win": {"s": "ellipse", "x": 0.4, "y": 0.45, "w": 0.3, "h": 0.5, "a": 15.0,
                    "f": 0.1, "inv": true},
            "q": {"h": 200.0, "hw": 40.0, "s": [0.2, 0.9], "l": [0.1, 0.8], "soft": 0.2,
                  "blur": 0.3, "inv": true},
            "wk": [[0, 0.4, 0.45, 0.3, 0.5], [1500, 0.6, 0.5, 0.3, 0.5]]}},
  {"id": "n4", "op": {"t": "cst", "from": "appleLog", "ev": 1.0, "roll": 0.6}},
  {"id": "n5", "op": {"t": "lut", "path": "/luts/film.cube", "k": 0.6}},
  {"id": "n6", "op": {"t": "match", "m": {"photo": "/p/ref.jpg",
     "src": {"m": [0.1, 0.2, 0.3], "s": [0.4, 0.5, 0.6], "q": [0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8]},
     "dst": {"m": [0.3, 0.2, 0.1], "s": [0.6, 0.5, 0.4], "q": [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9]},
     "k": 0.5}}},
  {"id": "n7", "op": {"t": "film", "stock": "bleachBypass", "k": 0.7, "fade": 0.1, "sh": 190.0,
     "ss": 0.2, "hh": 40.0, "hs": 0.3}},
  {"id": "n8", "op": {"t": "glow", "th": 0.6, "r": 0.03, "k": 0.4}},
  {"id": "n9", "op": {"t": "halation", "th": 0.8, "r": 0.01, "k": 0.6, "hue": 20.0}},
  {"id": "n10", "op": {"t": "grain", "k": 0.3, "size": 2.0}},
  {"id": "n11", "op": {"t": "blur", "r": 0.01}},
  {"id": "n12", "op": {"t": "sharpen", "k": 0.7}},
  {"id": "n13", "op": {"t": "denoise", "k": 0.5, "temp": false}}
])";

// The fixture is compared through its own parsed and dumped form, so its line breaks and spacing
// do not matter, but its keys, their order in the dump and its numbers do. A parameter set to its
// default in the fixture could vanish on writing and fail the text comparison.
TEST(GradeGraphJson, RichGraphRoundTripsToTheIdenticalText) {
  const Json stored = Json::parse(kRichGraph);
  const GradeGraph graph = gradeGraphFromJson(stored);
  // Stops the test here on a wrong count, because the lines below index up to node 12.
  ASSERT_EQ(graph.nodes.size(), 13u);
  EXPECT_EQ(gradeGraphToJson(graph).dump(), stored.dump());
  EXPECT_EQ(gradeGraphFromJson(gradeGraphToJson(graph)), graph);
  // The fixture lists its nodes in the order of the GradeNodeKind values, so node i must have kind
  // i. A new or moved enumerator needs the same change in the fixture.
  for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
    EXPECT_EQ(kindOf(graph.nodes[i].op), GradeNodeKind(i));
  }
  // Node n3 has keys at 0 and 1500, so the last one shows that both survived in time order.
  EXPECT_EQ(graph.nodes[2].mask->keyframes.back().t, 1500);
  // The key "temp" is a flag in a denoise operation but a number in a primary one. A false flag
  // has to be written out, since a denoise text without the key reads as the default operation.
  EXPECT_FALSE(std::get<DenoiseEffect>(graph.nodes[12].op).temporal);
}

// How much is left out depends on the kind. Primary, curves, hsl, lut and match shrink to their
// "t" alone, cst and film keep their "from" and "stock", and the effects from glow to denoise
// write their numbers even at the defaults.
TEST(GradeGraphJson, DefaultParametersAreLeftOut) {
  struct Case {
    GradeNodeKind kind;
    const char* json;
  };
  for (const auto& c : {
           Case{GradeNodeKind::primary, R"({"t":"primary"})"},
           Case{GradeNodeKind::curves, R"({"t":"curves"})"},
           Case{GradeNodeKind::hsl, R"({"t":"hsl"})"},
           Case{GradeNodeKind::cst, R"({"t":"cst","from":"slog3"})"},
           Case{GradeNodeKind::lut, R"({"t":"lut"})"},
           Case{GradeNodeKind::match, R"({"t":"match"})"},
           Case{GradeNodeKind::film, R"({"t":"film","stock":"print2383"})"},
           Case{GradeNodeKind::glow, R"({"t":"glow","th":0.7,"r":0.02,"k":0.5})"},
           Case{GradeNodeKind::halation,
                R"({"t":"halation","th":0.75,"r":0.012,"k":0.5,"hue":12.0})"},
           Case{GradeNodeKind::grain, R"({"t":"grain","k":0.25,"size":1.0})"},
           Case{GradeNodeKind::blur, R"({"t":"blur","r":0.004})"},
           Case{GradeNodeKind::sharpen, R"({"t":"sharpen","k":0.5})"},
           Case{GradeNodeKind::denoise, R"({"t":"denoise","k":0.4})"},
       }) {
    const GradeOperation op = defaultOperation(c.kind);
    EXPECT_EQ(toJson(op).dump(), c.json);
    // The reader returns an optional, so an unrecognised kind would show up here as an empty value
    // unequal to the default operation.
    EXPECT_EQ(gradeOperationFromJson(Json::parse(c.json)), op) << c.json;
  }
  // Label, opacity, the enabled flag and the mask are at their defaults and leave no keys behind;
  // id and op are written regardless.
  GradeNode node;
  node.id = "n1";
  EXPECT_EQ(toJson(node).dump(), R"({"id":"n1","op":{"t":"primary"}})");
}

// Of the nine entries five are dropped: an unknown kind, a numeric id, a missing id, an op that is
// not an object, and a bare string. The nodes c, d, e and f remain in their order.
TEST(GradeGraphJson, IrregularNodesAreDroppedOrClampedAndTheRestKept) {
  const GradeGraph graph = readGraph(R"([
    {"id": "a", "op": {"t": "vignette"}},
    {"id": 7, "op": {"t": "blur"}},
    {"op": {"t": "blur"}},
    {"id": "b", "op": "blur"},
    "node",
    {"id": "c", "op": {"t": "blur"}, "op%": 1.7, "off": "yes"},
    {"id": "d", "op": {"t": "sharpen"}, "op%": -2, "mask": {"wk": [[0, 0.5, 0.5, 0.6, 0.6]]}},
    {"id": "e", "op": {"t": "hsl"}, "mask": {"win": {"s": "star"},
      "q": {"s": [0.2, 0.8, 1], "l": "low"},
      "wk": [[500, 0.5, 0.5, 0.6, 0.6], [100, 0.4, 0.5, 0.6, 0.6], [200, 0.1],
             [1234.9, 0.5, 0.5, 0.6, 0.6]]}},
    {"id": "f", "op": {"t": "match", "m": {"photo": "x.jpg"}}}
  ])");
  ASSERT_EQ(graph.nodes.size(), 4u);
  const GradeNode& c = graph.nodes[0];
  EXPECT_EQ(c.id, "c");
  // "off" holds a string instead of true, which leaves the node enabled rather than failing the
  // read.
  EXPECT_TRUE(c.enabled);
  // The opacity 1.7 is clamped to 1, and the -2 of the next node to 0, which makes that node
  // inactive.
  EXPECT_EQ(c.opacity, 1);
  const GradeNode& d = graph.nodes[1];
  EXPECT_EQ(d.opacity, 0);
  EXPECT_FALSE(d.isActive());
  EXPECT_FALSE(d.mask);  // keyframes alone are no mask
  const NodeMask& mask = *graph.nodes[2].mask;
  // An unknown shape falls back to the default window. In the qualifier a range of three numbers
  // and a range given as text are both ignored, so it equals the default too.
  EXPECT_EQ(mask.window, PowerWindow{});
  EXPECT_EQ(mask.qualifier, ColorQualifier{});
  // The entry [200, 0.1] is too short and is skipped. The others are sorted by time, and 1234.9 is
  // cut to 1234, not rounded up.
  ASSERT_EQ(mask.keyframes.size(), 3u);
  EXPECT_EQ(mask.keyframes[0].t, 100);
  EXPECT_EQ(mask.keyframes[1].t, 500);
  EXPECT_EQ(mask.keyframes[2].t, 1234);
  // A match with a photo but no statistics is read as no match, while its node stays in the graph.
  EXPECT_EQ(std::get<PhotoMatchGrade>(graph.nodes[3].op).match, std::nullopt);
}

// A single wrong value fails the whole read, not just its node. This holds at every depth tried
// here: the top level, node fields, parameters, curve points and mask parts. Compare the irregular
// nodes above, where an unfitting "off" or a short key is simply passed over.
TEST(GradeGraphJson, WrongTypesFailTheRead) {
  for (const char* json : {
           R"({"id": "a"})",
           R"([{"id": "a", "op": {"t": "blur"}, "label": 5}])",
           R"([{"id": "a", "op": {"t": "blur"}, "op%": "half"}])",
           R"([{"id": "a", "op": {"t": "primary", "ev": "1"}}])",
           R"([{"id": "a", "op": {"t": "primary", "lift": 0.1}}])",
           R"([{"id": "a", "op": {"t": "primary", "lift": [0.1, "x", 0]}}])",
           R"([{"id": "a", "op": {"t": "denoise", "temp": "no"}}])",
           R"([{"id": "a", "op": {"t": "lut", "path": 5}}])",
           R"([{"id": "a", "op": {"t": "curves", "hh": {"x": 1}}}])",
           R"([{"id": "a", "op": {"t": "curves", "curves": {"red": [[0.1]]}}}])",
           R"([{"id": "a", "op": {"t": "hsl", "hsl": {"sepia": 1}}}])",
           R"([{"id": "a", "op": {"t": "hsl", "hsl": {"red": [1, 2, "x"]}}}])",
           R"([{"id": "a", "op": {"t": "blur"}, "mask": {"win": {"x": "mid"}}}])",
           R"([{"id": "a", "op": {"t": "blur"}, "mask": {"q": {"s": [0.1, "x"]}}}])",
           R"([{"id": "a", "op": {"t": "blur"}, "mask": {"q": {}, "wk": {}}}])",
           R"([{"id": "a", "op": {"t": "match", "m": {"photo": "p", "src": {"m": 1}}}}])",
       }) {
    EXPECT_THROW(readGraph(json), JsonReadError) << json;
  }
  // A JSON null counts as an empty graph, whereas an object at the top level throws.
  EXPECT_EQ(readGraph("null"), GradeGraph{});
}

// Changing the hue alone writes both "sh" and "ss", so the chosen 120 is not lost while the amount
// is 0. The other hue pair, still at its defaults, stays out of the text.
TEST(GradeGraphJson, FilmTintHueSurvivesWhileItsAmountIsZero) {
  FilmLook film;
  film.shadowHue = 120;
  const Json json = toJson(GradeOperation{film});
  EXPECT_EQ(json.dump(), R"({"t":"film","stock":"print2383","sh":120.0,"ss":0.0})");
  EXPECT_EQ(gradeOperationFromJson(json), GradeOperation{film});
}

// Both the tone curve of a channel and a hue curve are given out of order, because the two are
// stored under different keys and must each come back sorted. Red arrives as x = 1, 0.25, 0 and is
// read as 0, 0.25, 1, with the y values moving along with their x.
TEST(GradeGraphJson, CurvePointsAreSortedByXOnRead) {
  const auto op = gradeOperationFromJson(Json::parse(
      R"({"t":"curves","curves":{"red":[[1,1],[0.25,0.3],[0,0]]},"hh":[[0.9,0.5],[0.1,0.6]]})"));
  const auto& curves = std::get<CurvesGrade>(*op);
  const CurvePoints red = *curves.curves.find(CurveChannel::red);
  EXPECT_EQ(red, (CurvePoints{{0, 0}, {0.25, 0.3}, {1, 1}}));
  EXPECT_EQ(curves.hueVsHue, (CurvePoints{{0.1, 0.6}, {0.9, 0.5}}));
}

}  // namespace
}  // namespace tandrel
