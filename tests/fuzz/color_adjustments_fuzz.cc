/*
 * Gives fuzzer input to the shared document check, together with the functions that read and write
 * color adjustments as JSON.
 */
#include "color/color_adjustments.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  fuzz::checkDocumentReader(
      fuzz::inputText(data, size), [](const ColorAdjustments& a) { return toJson(a); },
      [](const Json& json) { return colorAdjustmentsFromJson(json); });
  return 0;
}
