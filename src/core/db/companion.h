#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/db/record_forms.h"

namespace tandrel {

// The values of one write to a table: each column either absent or present
// with a value (a present empty optional writes NULL). Only present columns
// are written.
template <RowRecord Row>
class Companion {
 public:
  static constexpr size_t kFieldCount = std::tuple_size_v<decltype(RecordInfo<Row>::fields())>;

  Companion() : values_(kFieldCount) {}

  // Makes the column of that field present with the value.
  template <class T, class V>
  Companion& set(T Row::*field, V&& value) {
    const T typed(std::forward<V>(value));
    values_[indexOf(field)] = Present{toSqlValue(typed), valueText(typed)};
    return *this;
  }
  template <class T>
  bool isPresent(T Row::*field) const {
    return values_[indexOf(field)].has_value();
  }

  // Present columns in declared order.
  ColumnMap toColumns() const;
  // "<Companion>(field: Value(v) | Value.absent(), ..., rowid: Value.absent())".
  std::string toText() const;

 private:
  struct Present {
    SqlValue value;
    std::string text;
  };
  template <class M, class T>
  static bool sameField(M member, T Row::*field) {
    if constexpr (std::is_same_v<M, T Row::*>) {
      return member == field;
    } else {
      return false;
    }
  }
  template <class T>
  static size_t indexOf(T Row::*field) {
    return std::apply(
        [&](auto... members) {
          size_t i = 0;
          size_t found = kFieldCount;
          ((sameField(members, field) ? found = i++ : i++), ...);
          return found;
        },
        RecordInfo<Row>::fields());
  }

  std::vector<std::optional<Present>> values_;
};

using SettingsCompanion = Companion<SettingRow>;
using ProjectsCompanion = Companion<Project>;
using MediaAssetsCompanion = Companion<MediaAsset>;
using TranscriptsCompanion = Companion<TranscriptRow>;
using ReelsCompanion = Companion<ReelRow>;
using ReelSegmentsCompanion = Companion<ReelSegmentRow>;
using AudioLibraryCompanion = Companion<AudioLibraryRow>;
using GenerationsCompanion = Companion<GenerationRow>;
using ExportsCompanion = Companion<ExportRow>;
using SchedulesCompanion = Companion<ScheduleRow>;

// The insert constructors: the columns required on insert as plain values.
SettingsCompanion settingsInsert(std::string key, std::string value);
TranscriptsCompanion transcriptsInsert(std::string assetId, std::string source, std::string data,
                                       DateTime updatedAt);
ReelsCompanion reelsInsert(std::string id, std::string projectId, std::string title,
                           std::string aspectRatio, std::string reframe, DateTime createdAt,
                           DateTime updatedAt);
ReelSegmentsCompanion reelSegmentsInsert(std::string id, std::string reelId, std::string assetId,
                                         std::string type, int64_t position, int64_t startMs,
                                         int64_t endMs);

}  // namespace tandrel
