/*
 * Converts table records between C++ structs, SQL column values, JSON and printable text, and
 * hashes them. One walk over a record's member pointers, paired by position with the table's
 * columns, drives most of the templates; overloads for single values then pick the conversion from
 * the field's C++ type. An empty optional is left out or becomes null, while a missing required
 * value throws. Companions, which hold a value or nothing per column, get their column and text
 * forms here too. The template bodies live in this unit, so the instantiations at the end decide
 * which records other units can link against.
 */
#include "core/db/record_forms.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "core/db/companion.h"
#include "core/db/table_descriptor.h"
#include "core/formatting.h"

namespace tandrel {
namespace {

using Json = nlohmann::ordered_json;

// Calls fn(column, member pointer) for each field. The comma fold runs left to right, so i++ pairs
// member n with column n; fields() must list members in column order and must not be longer than
// the column list, or the index runs past its end.
template <class Row, class Fn>
void forEachField(Fn&& fn) {
  const auto& columns = RecordInfo<Row>::table().columns();
  size_t i = 0;
  std::apply([&](auto... members) { (fn(columns[i++], members), ...); }, RecordInfo<Row>::fields());
}

// Tells nullable fields from required ones by C++ type alone. The column's own nullable flag is
// not consulted, so the two have to agree.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A count of `Unit` since the epoch as a date-time. A count whose
// microseconds do not fit in 64 bits is refused instead of overflowing.
template <class Unit>
DateTime dateTimeOf(int64_t count) {
  constexpr int64_t perUnit =
      std::chrono::duration_cast<std::chrono::microseconds>(Unit(1)).count();
  // For seconds perUnit is 1000000, so the largest accepted count is 9223372036854. The check must
  // precede the cast, which multiplies by perUnit, because signed overflow is undefined.
  if (count > INT64_MAX / perUnit || count < INT64_MIN / perUnit) {
    throw std::invalid_argument(fmt::format("date-time out of range: {}", count));
  }
  return {std::chrono::duration_cast<std::chrono::microseconds>(Unit(count))};
}

// A stored text read as a number: the whole text, in decimal, with an
// optional sign and nothing else ("12abc", "" and " 12" fail; an integer also
// refuses "1e3" and "1.5"). A partial parse is a failed read.
template <class T>
T parseWhole(const std::string& text, const char* what) {
  // std::from_chars refuses a leading '+', so it is skipped by hand and "+5" reads as 5. The test
  // on text[1] keeps "+-5" from passing as -5; a lone "+" is left for from_chars to refuse.
  const bool plus = text.size() > 1 && text[0] == '+' && text[1] != '-';
  const char* const last = text.data() + text.size();
  T value{};
  const auto [end, ec] = std::from_chars(text.data() + (plus ? 1 : 0), last, value);
  // ec also reports a number too large for T, while end != last catches trailing characters: in
  // "12abc" parsing stops at 'a'.
  if (ec != std::errc() || end != last)
    throw std::invalid_argument(fmt::format("not {}: {}", what, text));
  return value;
}

// Stored value to field value, by the field's type.
void readSql(const SqlValue& v, std::string& out) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    out = *s;
  } else if (const auto* i = std::get_if<int64_t>(&v)) {
    out = std::to_string(*i);
  } else {
    // std::get throws std::bad_variant_access if v holds no double, so NULL has to be ruled out
    // before the call, as mapRow does.
    out = fmt::format("{}", std::get<double>(v));
  }
}
void readSql(const SqlValue& v, int64_t& out) {
  if (const auto* i = std::get_if<int64_t>(&v)) {
    out = *i;
  } else if (const auto* d = std::get_if<double>(&v)) {
    // Drops the fraction: a stored 2.9 gives 2, whereas the text "2.9" is refused below.
    out = int64_t(*d);
  } else {
    out = parseWhole<int64_t>(std::get<std::string>(v), "an integer");
  }
}
void readSql(const SqlValue& v, double& out) {
  if (const auto* d = std::get_if<double>(&v)) {
    out = *d;
  } else if (const auto* i = std::get_if<int64_t>(&v)) {
    out = double(*i);
  } else {
    out = parseWhole<double>(std::get<std::string>(v), "a number");
  }
}
// Goes through the integer reader, so a nonzero integer is true and the text "1" works, but the
// text "true" throws.
void readSql(const SqlValue& v, bool& out) {
  int64_t i = 0;
  readSql(v, i);
  out = i != 0;
}
// The table holds whole seconds, as toSqlValue writes them, while the JSON form counts
// milliseconds; the two units must not be mixed.
void readSql(const SqlValue& v, DateTime& out) {
  int64_t seconds = 0;
  readSql(v, seconds);
  out = dateTimeOf<std::chrono::seconds>(seconds);
}

Json jsonOf(const std::string& v) { return v; }
Json jsonOf(int64_t v) { return v; }
Json jsonOf(double v) { return v; }
Json jsonOf(bool v) { return v; }
Json jsonOf(const DateTime& v) { return v.millis(); }
template <class T>
Json jsonOf(const std::optional<T>& v) {
  return v ? jsonOf(*v) : Json(nullptr);
}

// Being noreturn, it serves the readers below as a guard: the line after the call runs only when
// the type fits.
[[noreturn]] void wrongType(const std::string& field, const Json& j, const char* expected) {
  throw std::invalid_argument(fmt::format("type '{}' is not a subtype of type '{}' in field {}",
                                          j.type_name(), expected, field));
}
void readJson(const std::string& field, const Json& j, std::string& out) {
  if (!j.is_string()) wrongType(field, j, "String");
  out = j.get<std::string>();
}
// A float such as 5.0 is refused although it is whole, because nlohmann::json keeps integers and
// floats as separate number types.
void readJson(const std::string& field, const Json& j, int64_t& out) {
  if (!j.is_number_integer()) wrongType(field, j, "int");
  out = j.get<int64_t>();
}
void readJson(const std::string& field, const Json& j, double& out) {
  if (!j.is_number()) wrongType(field, j, "double");
  out = j.get<double>();
}
void readJson(const std::string& field, const Json& j, bool& out) {
  if (!j.is_boolean()) wrongType(field, j, "bool");
  out = j.get<bool>();
}
// An integer passes through the range check of dateTimeOf; a float matches neither branch and ends
// in the type error.
void readJson(const std::string& field, const Json& j, DateTime& out) {
  if (j.is_number_integer()) {
    out = dateTimeOf<std::chrono::milliseconds>(j.get<int64_t>());
  } else if (j.is_string()) {
    out = DateTime::parseIso8601(j.get<std::string>());
  } else {
    wrongType(field, j, "DateTime");
  }
}

// An empty optional hashes to 0 and a filled one like its plain value. A date-time feeds both its
// instant and its UTC flag into the hash.
template <class T>
size_t hashField(const T& v) {
  if constexpr (IsOptional<T>::value) {
    return v ? hashField(*v) : 0;
  } else if constexpr (std::is_same_v<T, DateTime>) {
    return hashValues(v.sinceEpoch.count(), v.isUtc);
  } else {
    return std::hash<T>{}(v);
  }
}

}  // namespace

std::string valueText(const std::string& v) { return v; }
std::string valueText(int64_t v) { return std::to_string(v); }
// Whole numbers below 1e21 keep one decimal, so 2 prints as "2.0" and stays distinct from an
// integer. From 1e21 on the general format takes over and gives "1e+21"; 0.5 stays "0.5".
std::string valueText(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e21)
    return fmt::format("{:.1f}", v);
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  return fmt::format("{}", v);
}
// Pass a std::string for text, not a literal: a const char* converts to bool in preference to
// std::string and would print "true".
std::string valueText(bool v) { return v ? "true" : "false"; }
std::string valueText(const DateTime& v) { return v.toText(); }

template <RowRecord Row>
ColumnMap toColumns(const Row& row) {
  ColumnMap out;
  forEachField<Row>([&](const ColumnDescriptor& column, auto member) {
    const auto& v = row.*member;
    if constexpr (IsOptional<std::decay_t<decltype(v)>>::value) {
      // Leaves the lambda, not toColumns, so the walk continues with the next field.
      if (!v) return;
    }
    out.emplace_back(column.name, toSqlValue(v));
  });
  return out;
}

// Each field is either assigned or the call throws, so initializers in the record, such as kind =
// "reel", do not stand in for a NULL column.
template <RowRecord Row>
Row mapRow(const RowData& data, const std::optional<std::string>& tablePrefix) {
  const std::string prefix = tablePrefix ? *tablePrefix + "." : std::string();
  Row row;
  forEachField<Row>([&](const ColumnDescriptor& column, auto member) {
    auto& field = row.*member;
    const SqlValue& raw = data[prefix + column.name];
    using T = std::decay_t<decltype(field)>;
    if constexpr (IsOptional<T>::value) {
      if (isNull(raw)) {
        field.reset();
      } else {
        // emplace() first makes the optional hold a fresh value, which readSql then fills in
        // place. If the read throws, the half-filled row is discarded.
        readSql(raw, field.emplace());
      }
    } else {
      if (isNull(raw)) {
        throw NullValueError(fmt::format("Null check operator used on a null value: {}.{}",
                                         RecordInfo<Row>::table().tableName(), column.name));
      }
      readSql(raw, field);
    }
  });
  return row;
}

template <RowRecord Row>
nlohmann::ordered_json toJson(const Row& row) {
  Json out = Json::object();
  forEachField<Row>([&](const ColumnDescriptor& column, auto member) {
    out[column.fieldName] = jsonOf(row.*member);
  });
  return out;
}

// Keys that match no field are ignored.
template <RowRecord Row>
Row fromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) wrongType(RecordInfo<Row>::kName, json, "Map<String, dynamic>");
  Row row;
  forEachField<Row>([&](const ColumnDescriptor& column, auto member) {
    auto& field = row.*member;
    const auto it = json.find(column.fieldName);
    // The end test must come first, since end() cannot be dereferenced. An absent key and an
    // explicit null count as the same.
    const bool missing = it == json.end() || it->is_null();
    using T = std::decay_t<decltype(field)>;
    if constexpr (IsOptional<T>::value) {
      if (missing) {
        field.reset();
      } else {
        readJson(column.fieldName, *it, field.emplace());
      }
    } else {
      if (missing) {
        throw NullValueError(
            fmt::format("{}: missing value for {}", RecordInfo<Row>::kName, column.fieldName));
      }
      readJson(column.fieldName, *it, field);
    }
  });
  return row;
}

// A SettingRow with key a and value b gives "SettingRow(key: a, value: b)".
template <RowRecord Row>
std::string toText(const Row& row) {
  std::string out = std::string(RecordInfo<Row>::kName) + "(";
  bool first = true;
  forEachField<Row>([&](const ColumnDescriptor& column, auto member) {
    if (!first) out += ", ";
    first = false;
    out += column.fieldName + ": " + valueText(row.*member);
  });
  return out + ")";
}

// Covers the members listed in fields(), which must not include anything operator== ignores, or
// equal rows could hash differently. The table is not needed.
template <RowRecord Row>
size_t hashOf(const Row& row) {
  size_t seed = 0;
  std::apply([&](auto... members) { ((seed = hashCombine(seed, hashField(row.*members))), ...); },
             RecordInfo<Row>::fields());
  return seed;
}

// Slot i of values_ belongs to columns[i]. A slot that is set is written with whatever value it
// holds, without the check for emptiness that the record form makes.
template <RowRecord Row>
ColumnMap Companion<Row>::toColumns() const {
  ColumnMap out;
  const auto& columns = RecordInfo<Row>::table().columns();
  for (size_t i = 0; i < kFieldCount; ++i) {
    if (values_[i]) out.emplace_back(columns[i].name, values_[i]->value);
  }
  return out;
}

// Each field adds its own separator because the fixed rowid entry follows. With only key set to a,
// the result is "SettingsCompanion(key: Value(a), value: Value.absent(), rowid: Value.absent())".
template <RowRecord Row>
std::string Companion<Row>::toText() const {
  std::string out = std::string(RecordInfo<Row>::kCompanionName) + "(";
  const auto& columns = RecordInfo<Row>::table().columns();
  for (size_t i = 0; i < kFieldCount; ++i) {
    out += columns[i].fieldName + ": ";
    out += values_[i] ? "Value(" + values_[i]->text + ")" : std::string("Value.absent()");
    out += ", ";
  }
  return out + "rowid: Value.absent())";
}

// The insert helpers ask for exactly the columns that are neither nullable nor given a default in
// the schema; here that is both of them.
SettingsCompanion settingsInsert(std::string key, std::string value) {
  SettingsCompanion c;
  c.set(&SettingRow::key, std::move(key)).set(&SettingRow::value, std::move(value));
  return c;
}

// language stays absent because its column is nullable. The first three parameters share one type,
// so a swapped call still compiles.
TranscriptsCompanion transcriptsInsert(std::string assetId, std::string source, std::string data,
                                       DateTime updatedAt) {
  TranscriptsCompanion c;
  c.set(&TranscriptRow::assetId, std::move(assetId))
      .set(&TranscriptRow::source, std::move(source))
      .set(&TranscriptRow::data, std::move(data))
      .set(&TranscriptRow::updatedAt, updatedAt);
  return c;
}

// face_pan, kind and status stay absent, so an insert that omits them gets the table defaults 0,
// 'reel' and 'draft'; the omitted nullable columns become NULL.
ReelsCompanion reelsInsert(std::string id, std::string projectId, std::string title,
                           std::string aspectRatio, std::string reframe, DateTime createdAt,
                           DateTime updatedAt) {
  ReelsCompanion c;
  c.set(&ReelRow::id, std::move(id))
      .set(&ReelRow::projectId, std::move(projectId))
      .set(&ReelRow::title, std::move(title))
      .set(&ReelRow::aspectRatio, std::move(aspectRatio))
      .set(&ReelRow::reframe, std::move(reframe))
      .set(&ReelRow::createdAt, createdAt)
      .set(&ReelRow::updatedAt, updatedAt);
  return c;
}

// label, cropX, cropY and manualCrop stay absent and fall to their table defaults. position,
// startMs and endMs are neighbouring integers, so their order at the call matters.
ReelSegmentsCompanion reelSegmentsInsert(std::string id, std::string reelId, std::string assetId,
                                         std::string type, int64_t position, int64_t startMs,
                                         int64_t endMs) {
  ReelSegmentsCompanion c;
  c.set(&ReelSegmentRow::id, std::move(id))
      .set(&ReelSegmentRow::reelId, std::move(reelId))
      .set(&ReelSegmentRow::assetId, std::move(assetId))
      .set(&ReelSegmentRow::type, std::move(type))
      .set(&ReelSegmentRow::position, position)
      .set(&ReelSegmentRow::startMs, startMs)
      .set(&ReelSegmentRow::endMs, endMs);
  return c;
}

// Other units see only the declarations of these function templates, so linking fails for a record
// whose code is not generated here. The macro has to be used after the definitions, because
// "template class" emits just the members defined by that point.
#define TANDREL_INSTANTIATE(Row)                                               \
  template ColumnMap toColumns<Row>(const Row&);                               \
  template Row mapRow<Row>(const RowData&, const std::optional<std::string>&); \
  template nlohmann::ordered_json toJson<Row>(const Row&);                     \
  template Row fromJson<Row>(const nlohmann::ordered_json&);                   \
  template std::string toText<Row>(const Row&);                                \
  template size_t hashOf<Row>(const Row&);                                     \
  template class Companion<Row>;

// A new record needs a line here as well as a RecordInfo entry and a table function.
TANDREL_INSTANTIATE(SettingRow)
TANDREL_INSTANTIATE(Project)
TANDREL_INSTANTIATE(MediaAsset)
TANDREL_INSTANTIATE(TranscriptRow)
TANDREL_INSTANTIATE(ReelRow)
TANDREL_INSTANTIATE(ReelSegmentRow)
TANDREL_INSTANTIATE(TemplateRow)
TANDREL_INSTANTIATE(AudioLibraryRow)
TANDREL_INSTANTIATE(GenerationRow)
TANDREL_INSTANTIATE(ExportRow)
TANDREL_INSTANTIATE(ScheduleRow)

}  // namespace tandrel
