/*
 * Formats instants by an ICU skeleton and decides between the 12 and 24 hour clock. A skeleton is
 * first turned into the locale's own pattern, then a formatter opened with that pattern writes the
 * text, which is converted from UTF-16 to UTF-8. ICU is loaded on the first use, and one
 * process-wide cache keeps its objects behind a single mutex. Failures on the ICU path surface as
 * std::runtime_error.
 */
#include "l10n/date_format.h"

#include <dlfcn.h>
#include <gio/gio.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <tuple>
#include <utility>

// ICU's C functions carry its major version in their names (udat_open is
// udat_open_72); the headers' renaming macros give the exact symbol names.
#define TANDREL_ICU_TEXT2(x) #x
// The extra step lets the argument expand before it is quoted. Quoting directly would give
// "udat_open" where the library exports a name like "udat_open_72".
#define TANDREL_ICU_TEXT(x) TANDREL_ICU_TEXT2(x)

namespace tandrel {
namespace {

// The few ICU functions the formatter uses, from a library loaded at first
// use: linking ICU would load it (and map its data) at every start.
struct IcuFunctions {
  decltype(&udatpg_open) generatorOpen = nullptr;
  decltype(&udatpg_getBestPattern) bestPattern = nullptr;
  decltype(&udat_open) formatOpen = nullptr;
  decltype(&udat_format) format = nullptr;
};

// F comes from the header's declaration, so the cast keeps the right signature. A missing symbol
// throws here and is not left as a null pointer to be called later.
template <class F>
void bind(void* library, F& function, const char* name) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (!function) throw std::runtime_error(std::string("ICU lacks ") + name);
}

const IcuFunctions& icu() {
  // Initialised once, also with several threads. If loading throws, the static stays uninitialised
  // and the next call tries again. The library is not closed, because the pointers lead into it.
  static const IcuFunctions functions = [] {
    // The file name carries the major version of the headers, so the loaded functions fit their
    // declarations: version 72 asks for libicui18n.so.72.
    const char* file = "libicui18n.so." TANDREL_ICU_TEXT(U_ICU_VERSION_MAJOR_NUM);
    void* library = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (!library) throw std::runtime_error(std::string("cannot load ") + file);
    IcuFunctions f;
    bind(library, f.generatorOpen, TANDREL_ICU_TEXT(udatpg_open));
    bind(library, f.bestPattern, TANDREL_ICU_TEXT(udatpg_getBestPattern));
    bind(library, f.formatOpen, TANDREL_ICU_TEXT(udat_open));
    bind(library, f.format, TANDREL_ICU_TEXT(udat_format));
    return f;
  }();
  return functions;
}

std::u16string toUtf16(std::string_view text) {
  glong length = 0;
  gunichar2* units = g_utf8_to_utf16(text.data(), glong(text.size()), nullptr, &length, nullptr);
  if (!units) throw std::runtime_error("text is not UTF-8");
  // length counts 16-bit units without the terminator. GLib allocated the buffer, so it is copied
  // and released with g_free.
  std::u16string result(reinterpret_cast<const char16_t*>(units), size_t(length));
  g_free(units);
  return result;
}

std::string toUtf8(const std::u16string& text) {
  gchar* bytes = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(text.data()),
                                 glong(text.size()), nullptr, nullptr, nullptr);
  if (!bytes) throw std::runtime_error("ICU answered malformed UTF-16");
  std::string result(bytes);
  g_free(bytes);
  return result;
}

// ICU's warnings are negative and pass; only positive codes are failures. A locale that falls back
// to default data therefore still formats.
void check(UErrorCode status, const char* what) {
  if (U_FAILURE(status))
    throw std::runtime_error(std::string(what) + " failed: " + std::to_string(status));
}

// ICU's generators and formatters, never closed: one per locale and one per
// (locale, skeleton) in a run is a handful. mutex guards both maps and every
// use of their objects (neither is safe for concurrent use).
class FormatterCache {
 public:
  std::u16string bestPattern(const std::string& locale, std::string_view skeleton) {
    std::lock_guard lock(mutex_);
    return bestPatternLocked(locale, skeleton);
  }

  std::string format(std::chrono::system_clock::time_point instant, std::string_view skeleton,
                     const std::string& locale, bool utc) {
    std::lock_guard lock(mutex_);
    // The zone is fixed when a formatter is opened, so utc belongs to the key; otherwise local and
    // UTC callers would share one formatter.
    auto key = std::make_tuple(locale, std::string(skeleton), utc);
    auto found = formats_.find(key);
    if (found == formats_.end()) {
      // The mutex is already held and is not recursive, so the public bestPattern would deadlock
      // here.
      const auto pattern = bestPatternLocked(locale, skeleton);
      UErrorCode status = U_ZERO_ERROR;
      // Null zone: ICU's default, the local one; UTC for wall-clock fields.
      static constexpr UChar kUtc[] = {u'U', u'T', u'C', 0};
      UDateFormat* format =
          icu().formatOpen(UDAT_PATTERN, UDAT_PATTERN, locale.c_str(), utc ? kUtc : nullptr, -1,
                           pattern.data(), int32_t(pattern.size()), &status);
      // Checked before the insertion, so a failed open leaves no entry and the next call tries
      // again.
      check(status, "udat_open");
      found = formats_.emplace(std::move(key), format).first;
    }
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    // 64 units is a first guess. On overflow ICU returns the length it needs, so a text of 80
    // units fails once, the buffer grows to 80 and the second attempt fits. An exact fit without a
    // terminator is only a warning, which check lets through.
    std::u16string text(64, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode status = U_ZERO_ERROR;
      const int32_t length = icu().format(found->second, UDate(millis), text.data(),
                                          int32_t(text.size()), nullptr, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        text.resize(size_t(length));
        continue;
      }
      check(status, "udat_format");
      text.resize(size_t(length));
      return toUtf8(text);
    }
    throw std::runtime_error("udat_format kept overflowing");
  }

 private:
  // The caller must hold mutex_: this fills generators_ and uses a generator that other calls
  // share.
  std::u16string bestPatternLocked(const std::string& locale, std::string_view skeleton) {
    auto generator = generators_.find(locale);
    if (generator == generators_.end()) {
      UErrorCode status = U_ZERO_ERROR;
      UDateTimePatternGenerator* created = icu().generatorOpen(locale.c_str(), &status);
      check(status, "udatpg_open");
      generator = generators_.emplace(locale, created).first;
    }
    const auto skeleton16 = toUtf16(skeleton);
    std::u16string pattern(64, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode status = U_ZERO_ERROR;
      const int32_t length =
          icu().bestPattern(generator->second, skeleton16.data(), int32_t(skeleton16.size()),
                            pattern.data(), int32_t(pattern.size()), &status);
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        pattern.resize(size_t(length));
        continue;
      }
      check(status, "udatpg_getBestPattern");
      pattern.resize(size_t(length));
      return pattern;
    }
    throw std::runtime_error("udatpg_getBestPattern kept overflowing");
  }

  // Held through the whole formatting call and not just the lookup, since the cached objects
  // themselves are shared.
  std::mutex mutex_;
  std::map<std::string, UDateTimePatternGenerator*> generators_;
  std::map<std::tuple<std::string, std::string, bool>, UDateFormat*> formats_;
};

// Never destroyed, so formatting still works while other statics are torn down at exit.
FormatterCache& cache() {
  static auto* instance = new FormatterCache();
  return *instance;
}

}  // namespace

std::string formatDateSkeleton(std::chrono::system_clock::time_point instant,
                               std::string_view skeleton, const std::string& dateLocale) {
  return cache().format(instant, skeleton, dateLocale, false);
}

std::string formatDateSkeletonUtc(std::chrono::system_clock::time_point instant,
                                  std::string_view skeleton, const std::string& dateLocale) {
  return cache().format(instant, skeleton, dateLocale, true);
}

// Empty when the desktop has no such setting. The schema and the key are looked up first because
// GSettings aborts the program when asked for one that is not installed. The source is borrowed,
// while the schema reference, the string and the settings object are released here.
std::optional<bool> desktopClockIs24Hour() {
  static constexpr const char* kSchema = "org.gnome.desktop.interface";
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return std::nullopt;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
  if (!schema) return std::nullopt;
  const bool hasKey = g_settings_schema_has_key(schema, "clock-format");
  g_settings_schema_unref(schema);
  if (!hasKey) return std::nullopt;
  GSettings* settings = g_settings_new(kSchema);
  gchar* value = g_settings_get_string(settings, "clock-format");
  // Any value other than "12h" counts as the 24 hour clock.
  const bool is24 = std::string_view(value) != "12h";
  g_free(value);
  g_object_unref(settings);
  return is24;
}

// The skeleton "j" asks for the locale's preferred hour format. H (0 to 23) and k (1 to 24) are
// the 24 hour letters, so "HH" gives true and "h a" gives false.
bool localePrefers24HourClock(const std::string& dateLocale) {
  const auto pattern = cache().bestPattern(dateLocale, "j");
  return pattern.find(u'H') != std::u16string::npos || pattern.find(u'k') != std::u16string::npos;
}

// The desktop's setting outranks the locale's habit, which is asked only when there is no setting.
bool use24HourClock(const std::string& dateLocale) {
  if (const auto desktop = desktopClockIs24Hour()) return *desktop;
  return localePrefers24HourClock(dateLocale);
}

}  // namespace tandrel
