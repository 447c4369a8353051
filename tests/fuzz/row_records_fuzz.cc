#include <stdexcept>
#include <tuple>

#include "core/db/record_forms.h"
#include "fuzz_support.h"

namespace tandrel {
namespace {

// The JSON form of every record: a wrong type (std::invalid_argument) or a
// missing value (NullValueError) rejects the input. An accepted record, after
// one write and read (date-times keep milliseconds), is a fixed point.
template <RowRecord Row>
void checkRecord(const Json& json) {
  std::optional<Row> row;
  try {
    row = fromJson<Row>(json);
  } catch (const std::invalid_argument&) {
    return;
  } catch (const NullValueError&) {
    return;
  }
  const Row once = fromJson<Row>(parseJsonDocument(toJson(*row).dump()));
  fuzz::require(toJson(once) == toJson(*row), "the record writes the same after a read");
  const Row twice = fromJson<Row>(parseJsonDocument(toJson(once).dump()));
  fuzz::require(twice == once, "the record reads back equal");
}

template <class... Rows>
void checkRecords(const Json& json) {
  (checkRecord<Rows>(json), ...);
}

}  // namespace
}  // namespace tandrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tandrel;
  Json json;
  if (!fuzz::readsWithoutError([&] { json = parseJsonDocument(fuzz::inputText(data, size)); }))
    return 0;
  checkRecords<SettingRow, Project, MediaAsset, TranscriptRow, ReelRow, ReelSegmentRow, TemplateRow,
               AudioLibraryRow, GenerationRow, ExportRow, ScheduleRow>(json);
  return 0;
}
