/*
 * Checks the conversions of row records in memory, without opening a database: to display text, to
 * SQL columns, from result rows, and to and from JSON. The forms differ on purpose. Columns hold
 * times as whole seconds and leave out a record's empty fields, while JSON holds milliseconds and
 * writes an explicit null. Reading a database row accepts numbers stored as text, whereas the JSON
 * reader refuses them. Both readers throw when a required value is missing or a time does not fit
 * into microseconds.
 */
#include "core/db/row_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/db/companion.h"
#include "core/db/record_forms.h"
#include "db_test_support.h"

namespace tandrel {
namespace {

using Json = nlohmann::ordered_json;

TEST(RowRecords, TextFormsOfRecordsAndCompanions) {
  EXPECT_EQ(toText(SettingRow{"locale", "en"}), "SettingRow(key: locale, value: en)");

  // `fromMillis` sets only the instant; the UTC flag is separate and is what adds the "Z" to the
  // text.
  DateTime utc = DateTime::fromMillis(1'700'000'000'750);
  utc.isUtc = true;
  ReelSegmentRow segment = testing::sampleSegment("s1", "r1", "a1", 0, 0, 4000);
  // A whole-numbered real must print as "1.0", not "1". The label is empty, so nothing stands
  // between its colon and the next comma.
  segment.cropX = 1.0;
  EXPECT_EQ(toText(segment),
            "ReelSegmentRow(id: s1, reelId: r1, assetId: a1, type: hook, position: 0, startMs: 0, "
            "endMs: 4000, label: , cropX: 1.0, cropY: 0.5, manualCrop: false)");
  EXPECT_EQ(utc.toText(), "2023-11-14 22:13:20.750Z");
  // The fraction grows from three digits to six only when the microseconds are not whole
  // milliseconds: .750 above, .750001 here.
  const DateTime withMicros{std::chrono::microseconds(1'700'000'000'750'001), true};
  EXPECT_EQ(withMicros.toText(), "2023-11-14 22:13:20.750001Z");

  const std::string asset = toText(testing::sampleAsset("a1", "p1"));
  EXPECT_TRUE(asset.starts_with("MediaAsset(id: a1, projectId: p1, sourceType: local, "));
  EXPECT_NE(asset.find(", linked: false, durationMs: 0, width: null, height: null, fps: null, "),
            std::string::npos);
  // Each field adds one colon, so 23 in total minus the two in the time leaves 21 fields, the same
  // number the JSON form has.
  EXPECT_EQ(std::count(asset.begin(), asset.end(), ':') - 2, 21);  // two in the time of day

  // A companion field has three states: absent (column untouched), present with null (column set
  // to NULL) and present with a value. Setting an empty optional gives the second state, not the
  // first.
  ExportsCompanion exportValues;
  exportValues.set(&ExportRow::status, std::string("uploaded"))
      .set(&ExportRow::localPath, std::optional<std::string>());
  EXPECT_EQ(exportValues.toText(),
            "ExportsCompanion(id: Value.absent(), reelId: Value.absent(), preset: Value.absent(), "
            "localPath: Value(null), driveFileId: Value.absent(), driveLink: Value.absent(), "
            "status: Value(uploaded), createdAt: Value.absent(), rowid: Value.absent())");
  // Absent fields are left out but the explicit null stays. The order is that of the columns, not
  // of the `set` calls, since status was set first.
  EXPECT_EQ(exportValues.toColumns(),
            (ColumnMap{{"local_path", SqlValue{}}, {"status", std::string("uploaded")}}));
}

TEST(RowRecords, ColumnsLeaveOutFieldsWithoutValueAndStoreBooleansAndTimesAsIntegers) {
  ReelRow reel = testing::sampleReel("r1", "p1");
  reel.facePan = true;
  // The 999 milliseconds are dropped, not rounded up: the column below holds 1'700'000'000.
  reel.createdAt = DateTime::fromMillis(1'700'000'000'999);
  const ColumnMap columns = toColumns(reel);
  // Unlike a companion, a record cannot tell "unset" from "null", so its empty fields are left out
  // altogether. The indexes below follow the column order of the table.
  ASSERT_EQ(columns.size(), 10u);  // five nullable texts left out
  EXPECT_EQ(columns[5], (std::pair<std::string, SqlValue>{"face_pan", int64_t(1)}));
  EXPECT_EQ(columns[8], (std::pair<std::string, SqlValue>{"created_at", int64_t(1'700'000'000)}));
  for (const auto& [name, value] : columns) EXPECT_NE(name, "composition");
}

TEST(RowRecords, MapRowConvertsByColumnAndReadsUnderThePrefix) {
  // Looks like a joined result: a bare "id" of another table next to the prefixed columns. Reading
  // it in place of "reels.id" would give "wrong".
  const RowData data({{"id", std::string("wrong")},
                      {"reels.id", std::string("r1")},
                      {"reels.project_id", std::string("p1")},
                      {"reels.title", std::string("T")},
                      {"reels.aspect_ratio", std::string("square1x1")},
                      {"reels.reframe", std::string("center")},
                      {"reels.face_pan", int64_t(1)},
                      {"reels.kind", std::string("video")},
                      {"reels.status", std::string("draft")},
                      {"reels.composition", SqlValue{}},
                      {"reels.created_at", int64_t(0)},
                      {"reels.updated_at", 12.9}});
  const ReelRow reel = mapRow<ReelRow>(data, "reels");
  EXPECT_EQ(reel.id, "r1");
  EXPECT_TRUE(reel.facePan);
  EXPECT_FALSE(reel.composition.has_value());
  EXPECT_FALSE(reel.hashtags.has_value());  // missing entry reads as null
  EXPECT_EQ(reel.createdAt, DateTime::fromSeconds(0));
  // A real number in a time column is cut to whole seconds: 12.9 becomes 12.
  EXPECT_EQ(reel.updatedAt, DateTime::fromSeconds(12));

  EXPECT_THROW(mapRow<ReelRow>(data), NullValueError);  // unprefixed title is missing
  // An explicit NULL in a required column fails just like a missing entry. The empty data text is
  // a value and is not the cause.
  const RowData noTitle({{"id", std::string("t")},
                         {"name", SqlValue{}},
                         {"data", std::string()},
                         {"created_at", int64_t(1)}});
  EXPECT_THROW(mapRow<TemplateRow>(noTitle), NullValueError);
}

TEST(RowRecords, NumberTextsReadOnlyWhenTheWholeTextIsTheNumber) {
  // Builds a row that is valid apart from the two number columns under test, so a throw can only
  // come from the one a case varies.
  const auto segmentWith = [](SqlValue position, SqlValue cropX) {
    return RowData({{"id", std::string("s1")},
                    {"reel_id", std::string("r1")},
                    {"asset_id", std::string("a1")},
                    {"type", std::string("clip")},
                    {"position", std::move(position)},
                    {"start_ms", int64_t(0)},
                    {"end_ms", int64_t(1000)},
                    {"label", std::string()},
                    {"crop_x", std::move(cropX)},
                    {"crop_y", 0.5},
                    {"manual_crop", int64_t(0)}});
  };
  // Only an optional sign and decimal digits count. Leading zeros do not mean octal ("0012" is
  // 12), and twenty nines exceed the 64-bit range and fail instead of being clamped. `std::stoll`
  // alone would not do: it skips leading spaces and reads "12abc" as 12.
  struct IntegerCase {
    const char* text;
    std::optional<int64_t> read;  // none: the read fails
  } integers[] = {
      {"12", 12},
      {"-12", -12},
      {"+12", 12},
      {"0012", 12},
      {"12abc", {}},
      {"1e3", {}},
      {"1.5", {}},
      {"", {}},
      {" 12", {}},
      {"12 ", {}},
      {"+-1", {}},
      {"-", {}},
      {"99999999999999999999", {}},
  };
  for (const auto& c : integers) {
    const RowData row = segmentWith(std::string(c.text), 0.5);
    if (c.read) {
      EXPECT_EQ(mapRow<ReelSegmentRow>(row).position, *c.read) << '"' << c.text << '"';
    } else {
      EXPECT_THROW(mapRow<ReelSegmentRow>(row), std::invalid_argument) << '"' << c.text << '"';
    }
  }
  // Reals also take an exponent and a bare fraction, so "1e3" is 1000 here though it is refused as
  // an integer. The rule on stray characters and spaces is the same.
  struct RealCase {
    const char* text;
    std::optional<double> read;
  } reals[] = {
      {"0.25", 0.25}, {"-2", -2.0}, {"1e3", 1000.0}, {"+.5", 0.5},
      {"0.25x", {}},  {"", {}},     {" 0.25", {}},   {"0.25 ", {}},
  };
  for (const auto& c : reals) {
    const RowData row = segmentWith(int64_t(0), std::string(c.text));
    if (c.read) {
      EXPECT_EQ(mapRow<ReelSegmentRow>(row).cropX, *c.read) << '"' << c.text << '"';
    } else {
      EXPECT_THROW(mapRow<ReelSegmentRow>(row), std::invalid_argument) << '"' << c.text << '"';
    }
  }
}

TEST(RowRecords, JsonFormRoundTripsWithKeysInFieldOrder) {
  MediaAsset asset = testing::sampleAsset("a1", "p1");
  asset.width = 1920;
  asset.fps = 29.97;
  const Json json = toJson(asset);
  // Holds because `Json` is the ordered variant. The default `nlohmann::json` sorts its keys,
  // which would put "createdAt" before "id".
  EXPECT_EQ(json.begin().key(), "id");
  EXPECT_EQ(json.size(), 21u);
  // An empty field keeps its key with a null, so the object has all 21 keys whatever the row
  // holds.
  EXPECT_TRUE(json["height"].is_null());
  // Milliseconds, where the database column holds seconds: mixing up the two is off by a factor of
  // 1000.
  EXPECT_EQ(json["createdAt"], 1'700'000'000'000);
  EXPECT_EQ(fromJson<MediaAsset>(json), asset);

  const ReelSegmentRow segment = testing::sampleSegment("s1", "r1", "a1", 1, 10, 20);
  EXPECT_EQ(fromJson<ReelSegmentRow>(toJson(segment)), segment);
  const ReelRow reel = testing::sampleReel("r1", "p1");
  EXPECT_EQ(fromJson<ReelRow>(toJson(reel)), reel);
  // The empty optional must come back empty after its trip through a JSON null.
  const TranscriptRow transcript{"a1", "whisper", std::nullopt, "{}", DateTime::fromSeconds(5)};
  EXPECT_EQ(fromJson<TranscriptRow>(toJson(transcript)), transcript);
}

TEST(RowRecords, JsonReaderIsStrictButWidensIntegersAndReadsIsoTimes) {
  const Json segment = toJson(testing::sampleSegment("s1", "r1", "a1", 0, 0, 10));
  struct Case {
    const char* key;
    Json value;
    bool ok;
  };
  // Only an integer for a real field is converted, as it loses nothing. Text for a number, a
  // fraction for an integer and a number for a text are refused, as is null in a required field.
  const std::vector<Case> cases = {
      {"cropX", 1, true},           {"cropX", 0.5, true},     {"cropX", "0.5", false},
      {"position", nullptr, false}, {"position", 1.5, false}, {"label", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value.dump());
    // Each case changes a fresh copy, so one bad value does not carry over into the next.
    Json j = segment;
    j[c.key] = c.value;
    if (c.ok) {
      EXPECT_NO_THROW(fromJson<ReelSegmentRow>(j));
    } else {
      EXPECT_ANY_THROW(fromJson<ReelSegmentRow>(j));
    }
  }
  Json withoutPosition = segment;
  withoutPosition.erase("position");
  // A missing key is treated as null, and a required field cannot be null.
  EXPECT_THROW(fromJson<ReelSegmentRow>(withoutPosition), NullValueError);

  Json reel = toJson(testing::sampleReel("r1", "p1"));
  // Times may also arrive as ISO text. The "Z" sets the UTC flag, and the 250 milliseconds are
  // kept.
  reel["createdAt"] = "2023-11-14T22:13:20.250Z";
  const DateTime created = fromJson<ReelRow>(reel).createdAt;
  EXPECT_EQ(created.millis(), 1'700'000'000'250);
  EXPECT_TRUE(created.isUtc);
  reel["createdAt"] = "yesterday";
  EXPECT_ANY_THROW(fromJson<ReelRow>(reel));
}

TEST(RowRecords, DateTimesWhoseMicrosecondsOverflowAreRefused) {
  Json reel = toJson(testing::sampleReel("r1", "p1"));
  // Times are held as 64-bit microseconds. The last millisecond value that fits is
  // 9'223'372'036'854'775; times 1000 it stays 807 below the maximum, and one more would overflow.
  // The reader has to refuse such a value before multiplying, because signed overflow is
  // undefined.
  const int64_t lastMillis = INT64_MAX / 1000;
  for (const int64_t ms : {lastMillis, -lastMillis}) {
    reel["createdAt"] = ms;
    EXPECT_EQ(fromJson<ReelRow>(reel).createdAt.millis(), ms);
  }
  for (const int64_t ms : {lastMillis + 1, -lastMillis - 1, INT64_MAX, INT64_MIN}) {
    reel["createdAt"] = ms;
    EXPECT_THROW(fromJson<ReelRow>(reel), std::invalid_argument) << ms;
  }
  // The same limit for seconds from the database: 9'223'372'036'855 times a million is just beyond
  // the 64-bit range.
  const RowData stored({{"id", std::string("t")},
                        {"name", std::string("n")},
                        {"data", std::string()},
                        {"created_at", int64_t(INT64_MAX / 1000000 + 1)}});
  EXPECT_THROW(mapRow<TemplateRow>(stored), std::invalid_argument);
}

TEST(RowRecords, EqualityAndHash) {
  const MediaAsset a = testing::sampleAsset("a1", "p1");
  MediaAsset b = a;
  EXPECT_EQ(a, b);
  // Equal rows must hash alike or unordered containers would lose them. Different rows may
  // collide, so nothing is asserted about their hashes below.
  EXPECT_EQ(std::hash<MediaAsset>{}(a), std::hash<MediaAsset>{}(b));
  b.thumbnailPath = "/t.jpg";
  EXPECT_NE(a, b);

  ReelSegmentRow nan1 = testing::sampleSegment("s1", "r1", "a1", 0, 0, 1);
  // Fields compare as plain doubles, so a row holding NaN differs even from its own copy.
  nan1.cropX = std::nan("");
  const ReelSegmentRow nan2 = nan1;
  EXPECT_FALSE(nan1 == nan2);

  DateTime local = DateTime::fromSeconds(10);
  DateTime utc = local;
  utc.isUtc = true;
  // The UTC flag is part of equality. To ask whether two times are the same instant, compare their
  // seconds or milliseconds.
  EXPECT_NE(local, utc);
}

}  // namespace
}  // namespace tandrel
