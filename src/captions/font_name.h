#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel {

// One record of an OpenType name table: ids and the raw string bytes.
struct FontNameRecord {
  int platformId = 0;
  int nameId = 0;
  std::string_view bytes;
};

// The font family (name id 1) among the records: the first Windows record
// (platform 3) wins, else the first record of any other platform; strings
// are UTF-16 big-endian for platforms 0 and 3 and Latin-1 otherwise,
// control characters dropped; a string that is blank after trimming white
// space does not count. None when
// no record qualifies. Throws ValidationFailure (invalidFontFile) for
// UTF-16 of odd length.
std::optional<std::string> chooseFamilyName(const std::vector<FontNameRecord>& records);

// The family name of a TrueType or OpenType file from its name table, or
// none when it has no name table or no family record. Every read is
// bounds-checked: data too short for a count, offset or length it holds,
// or a table tag that is not ASCII, throws ValidationFailure
// (invalidFontFile). The bytes are outside input.
std::optional<std::string> fontFamilyName(std::string_view bytes);

// fontFamilyName of the file's bytes, reading only the tables it needs.
// Throws what fontFamilyName throws, and std::system_error when the file
// cannot be read.
std::optional<std::string> fontFileFamilyName(const std::filesystem::path& file);

}  // namespace tandrel
