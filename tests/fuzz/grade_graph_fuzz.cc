/*
 * Requires a grade graph accepted from arbitrary text to read back equal after being written as
 * JSON.
 */
#include "color/grade_graph.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  fuzz::checkDocumentReader(
      fuzz::inputText(data, size), [](const GradeGraph& g) { return gradeGraphToJson(g); },
      [](const Json& json) { return gradeGraphFromJson(json); });
  return 0;
}
